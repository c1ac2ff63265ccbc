// Previews for the rows that show attachments: decoded previews are
// installed, and the render's wants decode a blob that is here or ask a
// contact for one that is not (each blob once).

#include "qorvat/app/attachments/preview_drains.hpp"

#include <utility>

#include "qorvat/types/contact_lookup.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"

namespace qorvat::app {

void take_decoded_previews(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  AttachQueues& q = app.attach_queues;
  while (auto got = app.worker_channels->previews.rx.try_recv()) {
    q.previews_in_flight.erase(got->hash);
    if (q.preview_documents_under_way.erase(got->hash) != 0) q.preview_documents_done.insert(got->hash);
    q.images.insert_or_assign(got->hash, std::move(got->preview));
    redraw_attachment_rows(app);
  }
}

void serve_image_wants(AppState& app, StatusCall&) {
  AttachQueues& q = app.attach_queues;
  std::vector<PreviewRequest> wants = std::exchange(q.preview_requests, {});
  const std::optional<AttachKey> own = own_device_key(app);
  if (!own || !app.worker_channels) return;
  for (const PreviewRequest& want : wants) {
    if (q.images.contains(want.hash) || q.previews_in_flight.contains(want.hash)) continue;
    if (want.local) {
      q.previews_in_flight.insert(want.hash);
      (void)post_boxed_job(app.seal_worker,
                           [body = app.attach_jobs.decode_preview,
                            job = PreviewDecodeJob{app.worker_channels->previews.tx, *own, want.hash,
                                                   want.source_is_file}]() mutable {
                             if (body) body(std::move(job));
                           });
      continue;
    }
    if (want.source_is_file) continue;
    // The render names the conversation by its token; its contact is asked.
    fetch_blob_once(app, want.hash, [&] {
      const std::optional<std::size_t> by_id = types::contact_index_by_id(app.contacts, want.conversation);
      return by_id ? by_id : contact_index_for_token(app, want.conversation);
    });
  }
}

}  // namespace qorvat::app
