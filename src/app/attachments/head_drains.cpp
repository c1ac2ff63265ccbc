// Heads for the rows that show attachments, loaded (or fetched) and applied to
// every row that refers to them; a preview document here decoded on the seal
// worker; a blob not here asked of a contact once. Likewise the rows'
// previews: decoded ones kept for the rows, wanted ones decoded or fetched.

#include <utility>

#include "logging/log.hpp"
#include "qorvat/avatar/image_preview.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/types/contact_lookup.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

// A row the head names takes what the head tells; a kind our sniff found for
// the row's blob is merged in when the row has a micro preview.
void apply_head(AppState& app, const AttachKey& hash, const AttachHead& head) {
  for (conversation::Conversation& c : app.conversations) {
    for (conversation::MessageRow& row : c.rows) {
      // Matched by the head's hash, not the file's, and without stopping at the first hit, since
      // rows in several conversations may name the same head.
      if (!row.file || row.file->file_head != hash) continue;
      row.file->file_name = head.name;
      row.attach_pv = head.micro;
      if (!row.attachment) row.attachment.emplace();
      row.attachment->attach_ph = head.preview;
      row.attachment->attach_kind = static_cast<std::uint8_t>(head.kind);
      // With a zero in either dimension the row keeps the size it had; 640 by 0 changes nothing.
      if (head.width && head.height) {
        row.attachment->attach_w = head.width;
        row.attachment->attach_h = head.height;
      }
      if (row.attach_pv.empty()) continue;
      // Sniffed kinds are keyed by the file's own hash, not by the head's. Without an entry the
      // head's kind written above stands.
      const auto sniffed = app.sniffed_kinds.find(row.file->file_hash);
      if (sniffed == app.sniffed_kinds.end()) continue;
      row.attachment->attach_kind = static_cast<std::uint8_t>(merge_attach_kind(head.kind, sniffed->second));
    }
  }
}

}  // namespace

// The hash enters the fetch set before the contact is looked up, so an attempt that finds no
// contact counts as well. find runs on that first attempt alone, which spares repeats the search.
// An empty line logs nothing.
void fetch_blob_once(AppState& app, const AttachKey& hash, const std::function<std::optional<std::size_t>()>& find,
                     std::string_view line) {
  if (!app.blob_fetch_set.insert(hash).second) return;
  const std::optional<std::size_t> contact = find();
  if (!contact) return;
  if (!line.empty()) logging::info(line, {hex4(hash)});
  request_attachment(app, *contact, AttachRequest{app.contacts[*contact].id, hash});
}

// Returns false without worker channels or services, else what post_boxed_job reports. The job
// captures copies of what it needs instead of app, because it runs on the seal worker.
bool start_preview_document_decode(AppState& app, const conversation::Id32&, const conversation::Id32& document) {
  if (!app.worker_channels || !app.services) return false;
  return qorvat::app::post_boxed_job(
      app.seal_worker, [services = app.services, tx = app.worker_channels->previews.tx, wake = app.event_wake,
                        document]() mutable {
        // Stays empty when the read or the decode fails. The result is sent all the same, so that
        // take_decoded_previews can clear the marks held for the document.
        std::optional<types::PreviewPixels> pixels;
        if (const std::optional<base::Bytes> bytes = storage::read_whole_blob(*services, document); !bytes) {
          logging::log_record(logging::Level::warn, "attach: preview document {}\u2026 is held but would not read",
                              {hex4(document)});
        } else if (auto got = avatar::read_image_preview(*bytes); !got) {
          logging::log_record(logging::Level::warn, "attach: preview document {}\u2026 would not decode: {}",
                              {hex4(document), LogValue::of_text(got.error())});
        } else {
          pixels = std::move(*got);
        }
        (void)tx.send(PreviewResult{document, std::move(pixels)});
        // Posted after the send, so the result is already in the channel when the event wakes its
        // reader.
        base::post_event(wake, kWakeEvent);
      });
}

void take_loaded_heads(AppState& app, StatusCall&) {
  if (!app.head_results) return;
  bool any = false;
  while (auto got = app.head_results->try_recv()) {
    any = true;
    // The loading mark goes whether or not the head could be read.
    app.heads_loading.erase(got->hash);
    if (!got->head) {
      logging::info("attach: head {}\u2026 is held but would not read \u2014 its rows stay bare this session",
                    {hex4(got->hash)});
      // serve_head_wants skips the hashes in this set, so an unreadable head is not loaded again
      // for each new ask.
      app.unreadable_heads.insert(got->hash);
      continue;
    }
    apply_head(app, got->hash, *got->head);
  }
  // One redraw covers the whole batch, also when a head in it failed.
  if (any) redraw_attachment_rows(app);
}

void serve_head_wants(AppState& app, StatusCall&) {
  // The queue is emptied before the checks below, so asks that arrive while there is no own device
  // key are dropped, not kept for later.
  std::vector<HeadAsk> asks = std::exchange(app.head_asks, {});
  const std::optional<AttachKey> own = own_device_key(app);
  if (asks.empty() || !own) return;
  // The channel is made at the first need and kept; until then take_loaded_heads returns at once.
  if (!app.head_requests) {
    auto [tx, rx] = base::channel<HeadResult>();
    app.head_requests.emplace(std::move(tx));
    app.head_results.emplace(std::move(rx));
  }
  for (const HeadAsk& ask : asks) {
    if (app.heads_loading.contains(ask.hash) || app.unreadable_heads.contains(ask.hash)) continue;
    const std::uint8_t state = storage::blob_state(*app.services, ask.hash);
    // Tested before the bit below, as a blob whose state is not known yet must be neither loaded
    // nor fetched.
    if (state == storage::kBlobUnknown) continue;  // the census probe answers by a later tick
    // Bit 0 set means the blob is on this device and can be loaded; clear, it has to be fetched.
    if ((state & 1) != 0) {
      // Marked before the job is posted, so a second ask for the same hash in this batch is
      // skipped.
      app.heads_loading.insert(ask.hash);
      (void)qorvat::app::post_boxed_job(app.seal_worker, [body = app.attach_jobs.load_head,
                                             job = HeadLoadJob{*app.head_requests, *own, ask.hash,
                                                              app.identity.user_identity_seed}]() mutable {
        if (body) body(std::move(job));
      });
      continue;
    }
    fetch_blob_once(app, ask.hash, [&] { return types::contact_index_by_id(app.contacts, ask.contact); },
               "attach: head {}\u2026 not on this device \u2014 fetching it");
  }
}

void take_decoded_previews(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  AttachQueues& q = app.attach_queues;
  while (auto got = app.worker_channels->previews.rx.try_recv()) {
    q.previews_in_flight.erase(got->hash);
    // A hash moves to the done set only if it was under way as a preview document; other previews
    // pass by this line.
    if (q.preview_documents_under_way.erase(got->hash) != 0) q.preview_documents_done.insert(got->hash);
    // An empty preview is stored too. serve_image_wants tests for the key alone, so a failed
    // decode is not queued again on each render.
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
      // Keeps a repeated want from starting a second decode until take_decoded_previews removes
      // the mark.
      q.previews_in_flight.insert(want.hash);
      (void)post_boxed_job(app.seal_worker,
                           [body = app.attach_jobs.decode_preview,
                            job = PreviewDecodeJob{app.worker_channels->previews.tx, *own, want.hash,
                                                   want.source_is_file}]() mutable {
                             if (body) body(std::move(job));
                           });
      continue;
    }
    // A want whose source is the file itself does not start a download.
    if (want.source_is_file) continue;
    // The render names the conversation by its token; its contact is asked.
    fetch_blob_once(app, want.hash, [&] {
      // The value may be a contact's id or a conversation token, so the id is tried first and the
      // token second.
      const std::optional<std::size_t> by_id = types::contact_index_by_id(app.contacts, want.conversation);
      return by_id ? by_id : contact_index_for_token(app, want.conversation);
    });
  }
}

}  // namespace qorvat::app
