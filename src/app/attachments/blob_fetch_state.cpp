/*
 * Notes an ask for a blob in the fetch table, overwriting the time and contact of the ask before.
 */
#include "qorvat/app/attachments/blob_fetch_state.hpp"

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void note_attachment_ask(AppState& app, const Hash32& blob, const Hash32& contact_id) {
  BlobFetch& fetch = app.blob_fetches[blob];
  fetch.last_ask = app.clock().monotonic_now();
  fetch.contact_id = contact_id;
  // The count stops at 255.
  if (fetch.asks < 255) ++fetch.asks;
}

}  // namespace qorvat::app
