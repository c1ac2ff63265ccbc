/*
 * Sends a locally held blob to a peer as sealed, signed frames. push_whole_blob handles a blob
 * kept in one piece; for a chunked one it sends nothing and returns PushOutcome::chunked, and
 * dispatch_manifest_and_chunks does that work from the manifest. Both build their frames through
 * pushed_frame, which seals the payload first, and hand them to send_pt_frame.
 */
#include "qorvat/attachments/push_jobs.hpp"

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {

namespace {

// Seals `plain` and builds a frame of it: the whole blob, the manifest or chunk `index`.
enum class PushedFrame : std::uint8_t { blob, manifest, chunk };
// `index` matters only for a chunk; the other two kinds ignore it. An error from sealing and one
// from frame building come back alike, so callers log both as a failed build.
std::expected<base::Bytes, std::string> pushed_frame(const PushTarget& t, PushedFrame kind, base::ByteView plain,
                                                     std::uint32_t index = 0) {
  auto sealed = aead_seal(t.seal_key.span(), plain);
  if (!sealed) return std::unexpected(std::move(sealed.error()));
  switch (kind) {
    case PushedFrame::blob:
      return network::wire::build_attach_blob_frame(t.tok, t.hash, std::move(*sealed), t.now, t.signer);
    case PushedFrame::manifest:
      return network::wire::build_attach_manifest_frame(t.tok, t.hash, std::move(*sealed), t.now, t.signer);
    case PushedFrame::chunk:
      // Chunks leave the switch for the return below it, which also keeps a return on every path
      // out of the function.
      break;
  }
  return network::wire::build_attach_chunk_frame(t.tok, t.hash, index, std::move(*sealed), t.now, t.signer);
}

}  // namespace

PushReport push_whole_blob(BlobPushJob job) {
  PushTarget& t = job.target;
  // A chunked blob goes as its manifest and chunks.
  if (storage::load_blob_manifest(*job.services, t.hash)) return {PushOutcome::chunked};
  // Loaded through the verifying call, and a blob that does not come back is reported as missing.
  auto whole = storage::load_blob_verified(*job.services, job.vault_seed.span(), t.hash);
  if (!whole) {
    logging::log_info("attach: blob missing locally \xE2\x80\x94 nothing to push");
    return {PushOutcome::missing};
  }
  auto frame = pushed_frame(t, PushedFrame::blob, *whole);
  if (!frame) {
    logging::log_info(base::format("attach: blob frame build failed: {}", frame.error()));
    return {PushOutcome::build_failed};
  }
  send_pt_frame(t.sends, t.route, std::move(*frame), t.hash);
  logging::log_info("attach: blob dispatched over PT");
  return {PushOutcome::sent};
}

PushReport dispatch_manifest_and_chunks(ChunkPushJob job) {
  PushTarget& t = job.target;
  auto manifest = pushed_frame(t, PushedFrame::manifest, manifest_bytes(job.manifest));
  if (!manifest) {
    logging::log_info(base::format("attach: manifest frame build failed: {}", manifest.error()));
    return {PushOutcome::build_failed};
  }
  // The manifest goes out ahead of the chunks: a receiver that has it can check a chunk against
  // its place, while a chunk that comes first has to take the early-chunk path.
  send_pt_frame(t.sends, t.route, std::move(*manifest), std::nullopt);
  const auto n = static_cast<std::uint32_t>(job.manifest.chunk_hashes.size());
  std::uint32_t sent = 0;
  // A chunk that is missing or cannot be framed is skipped and the rest still go. The outcome is
  // `sent` even then, so the count tells the difference: with one of 5 chunks missing the report
  // is {sent, 4}. The loop index, not `sent`, goes into the frame, so the later chunks keep their
  // true places.
  for (std::uint32_t i = 0; i < n; ++i) {
    auto chunk = storage::read_whole_blob(*job.services, job.manifest.chunk_hashes[i]);
    if (!chunk) {
      logging::log_info(base::format("attach: chunk {} missing locally \xE2\x80\x94 skipped", i));
      continue;
    }
    auto frame = pushed_frame(t, PushedFrame::chunk, *chunk, i);
    if (!frame) {
      logging::log_info(base::format("attach: chunk {} frame build failed: {}", i, frame.error()));
      continue;
    }
    send_pt_frame(t.sends, t.route, std::move(*frame), t.hash);
    ++sent;
  }
  logging::log_info(base::format("attach: manifest + {} of {} chunk(s) dispatched over PT", sent, n));
  return {PushOutcome::sent, sent};
}

}  // namespace qorvat::attachments
