#include "qorvat/app/attachments/blob_fetch_state.hpp"

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void request_attachment(AppState& app, std::size_t contact, const AttachRequest& request) {
  if (app.attachment_requester) app.attachment_requester(app, contact, request);
  // A file replication is asking for: this ask is its last, to this contact.
  auto fetch = app.blob_fetches.find(request.blob);
  if (fetch == app.blob_fetches.end() || contact >= app.contacts.size()) return;
  fetch->second = BlobFetch{app.clock().monotonic_now(), app.contacts[contact].id,
                            static_cast<std::uint8_t>(request.asks == 255 ? 255 : request.asks + 1)};
}

}  // namespace qorvat::app
