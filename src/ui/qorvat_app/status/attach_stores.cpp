// The storage worker's answers: the progress the conversation screen draws,
// the kind our sniffing of the stored bytes found (it outranks what the sender
// claimed, with the few exceptions of merge_attach_kind), and, once the
// attachment is whole, an attach_have to its sender so that it stops sending.

#include <algorithm>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/app/messaging/frame_sends.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using logging::LogValue;
using types::AttachKind;

constexpr std::uint32_t kChunkLogStride = 16;

// Every row whose attachment is `hash` takes the merged kind.
void reconcile_kind(AppState& app, const AttachKey& hash, AttachKind sniffed) {
  // Remembered even when no row names the hash yet; the loop below only reaches rows that exist
  // now.
  app.sniffed_kinds.insert_or_assign(hash, sniffed);
  for (conversation::Conversation& c : app.conversations) {
    for (conversation::MessageRow& row : c.rows) {
      if (!row.file || row.file->file_hash != hash) continue;
      const AttachKind claimed =
          row.attachment ? types::attach_kind_from_byte(row.attachment->attach_kind) : AttachKind::File;
      const AttachKind merged = merge_attach_kind(claimed, sniffed);
      // An unchanged kind leaves the row alone, so a plain file row gets no attachment record just
      // to say File.
      if (merged == claimed) continue;
      logging::info("ATTACH: kind reconciled {} \u2192 {} (our sniff outranks the claim)",
                    {LogValue::of_text(std::string(attach_kind_log_name(claimed))),
                     LogValue::of_text(std::string(attach_kind_log_name(merged)))});
      if (!row.attachment) row.attachment.emplace();
      row.attachment->attach_kind = static_cast<std::uint8_t>(merged);
    }
  }
}

void send_attach_have(AppState& app, const BlobStoreResult& r) {
  // Each early return here drops the attach_have without a log line, and this function does not
  // try again.
  if (app.peer_port == 0 || !app.network_requests) return;
  const std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer) return;
  auto frame = network::wire::build_attach_have(r.token, r.hash, sync::sibling_frame_now(app), *signer);
  if (!frame) return;
  network::status::PtSendRequest request;
  request.frame = std::move(*frame);
  // The device named in the result is both the recipient and the only relay key; r.from is the
  // address tried.
  request.relay_keys = {r.device};
  request.addr = r.from;
  request.recipient_key = r.device;
  (void)send_frame_now(app, std::move(request));
}

// Whether the result made an attachment whole.
bool apply_stored(QorvatApp& app, const BlobStoreResult& r) {
  auto& transfers = app.attach_queues.transfers;
  if (const auto* chunk = std::get_if<ChunkStored>(&r.stored)) {
    // try_emplace keeps a count already running and starts a new one at zero. The first of 40
    // chunks gives 1 of 40, and the cap below holds the count at 40 if a chunk is reported twice.
    TransferCount& t = transfers.try_emplace(r.hash, TransferCount{0, chunk->count}).first->second;
    t.done = std::min(t.done + 1, chunk->count);
    t.total = chunk->count;
    if (chunk->completes) {
      logging::info("ATTACH: chunked blob complete \u2014 {} chunk(s)", {LogValue::of_unsigned(chunk->count)});
      // The worker's completes flag ends the transfer, not the count reaching its total. The erase
      // leaves t dangling, so t must not be used after it.
      transfers.erase(r.hash);
    } else if (chunk->index % kChunkLogStride == 0) {
      // Indexes 0, 16 and 32 are logged, as chunks 1, 17 and 33.
      logging::info("ATTACH: chunk {} of {} stored",
                    {LogValue::of_unsigned(std::uint64_t{chunk->index} + 1), LogValue::of_unsigned(chunk->count)});
    }
    app.needs_redraw = true;
    return chunk->completes;
  }
  // take_blob_stores has already handled StoreProgress; std::get throws if the result holds
  // anything but BlobStored here.
  const auto& blob = std::get<BlobStored>(r.stored);
  logging::info("ATTACH: blob received + stored ({} bytes)", {LogValue::of_unsigned(blob.size)});
  return true;
}

}  // namespace

void take_blob_stores(QorvatApp& app, StatusCall&) {
  if (!app.worker_channels) return;
  while (auto got = app.worker_channels->blob_stores.rx.try_recv()) {
    const BlobStoreResult& r = *got;
    if (const auto* progress = std::get_if<StoreProgress>(&r.stored)) {
      // A progress report replaces the count outright, whereas a stored chunk adds one to it. It
      // completes nothing, so it skips the kind and the attach_have.
      app.attach_queues.transfers.insert_or_assign(r.hash, TransferCount{progress->held, progress->expected});
      redraw_attachment_rows(app);
      continue;
    }
    const bool whole = apply_stored(app, r);
    // Done before the check for completeness, so the rows take the sniffed kind while chunks are
    // still arriving.
    if (r.sniffed) reconcile_kind(app, r.hash, *r.sniffed);
    if (!whole) continue;
    send_attach_have(app, r);
    redraw_attachment_rows(app);
  }
}

}  // namespace qorvat::ui
