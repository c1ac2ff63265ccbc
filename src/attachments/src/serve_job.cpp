/*
 * Answers one request for an attachment blob, as a single sealed frame or as a run of sealed chunk
 * frames. The grant is checked first. Then the store is asked for a manifest, and a large blob
 * that has none is split on the spot, so the manifest is asked for a second time before the path
 * is chosen. Both paths seal with the job's seal key, build a frame signed by the job's signer and
 * pass it on with the job's send state. The returned report says how it ended.
 */
#include "qorvat/attachments/serve_job.hpp"

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {

namespace {

// A large blob stored whole goes out in chunks: it is stored again, in chunks
// with a manifest. Returns the bytes when the blob stays whole.
std::optional<base::Bytes> chunk_if_large(ServeJob& job) {
  // An empty result has two meanings: the blob did not load, or it has just been stored in chunks.
  // The caller tells them apart by asking for the manifest again. A blob of exactly kChunkSize
  // bytes stays whole.
  auto whole = storage::load_blob_verified(*job.services, job.vault_seed.span(), job.hash);
  if (!whole || whole->size() <= kChunkSize) return whole;
  auto saved = storage::save_blob(*job.services, job.vault_seed.span(), job.hash, *whole);
  if (saved) {
    logging::log_info(base::format("ATTACH: chunked a {} byte whole blob for serving", whole->size()));
    return std::nullopt;
  }
  logging::log_info(base::format("ATTACH: could not chunk the whole blob: {}", saved.error()));
  return whole;
}

// The relay key is added only on demand; the primary target and the device are set either way.
DeviceRoute reply_route(const ServeJob& job, bool with_relay) {
  DeviceRoute route;
  route.primary = job.reply_to;
  route.device = job.requester;
  if (with_relay) route.relay_keys.push_back(job.requester);
  return route;
}

ServeReport serve_whole(ServeJob& job, std::optional<base::Bytes> whole) {
  // Bytes already read by chunk_if_large are used as they are; the store is read again only when
  // none were handed over.
  if (!whole) whole = storage::load_blob_verified(*job.services, job.vault_seed.span(), job.hash);
  if (!whole) {
    logging::log_info("ATTACH: requested blob not held here");
    return {ServeOutcome::not_held};
  }
  auto sealed = aead_seal(job.seal_key.span(), *whole);
  // A sealing error is carried into the same expected as a frame error, so the one check below
  // handles both.
  std::expected<base::Bytes, std::string> frame =
      sealed ? network::wire::build_attach_blob_frame(job.tok, job.hash, std::move(*sealed), job.now, job.signer)
             : std::unexpected(sealed.error());
  if (!frame) {
    logging::log_info(base::format("ATTACH: serve frame build failed: {}", frame.error()));
    return {ServeOutcome::build_failed};
  }
  send_pt_frame(job.sends, reply_route(job, job.relay_copy), std::move(*frame), std::nullopt);
  logging::log_info("ATTACH: served blob request");
  return {ServeOutcome::served_whole};
}

ServeReport serve_chunks(ServeJob& job, const BlobManifest& manifest) {
  const auto n = static_cast<std::uint32_t>(manifest.chunk_hashes.size());
  // No want list means a first request: manifest and all chunks. With a list, only the listed
  // chunks go out and the manifest is left out.
  if (!job.want) {
    // The manifest always names the requester for the relay: without it the
    // chunks cannot be put together.
    auto sealed = aead_seal(job.seal_key.span(), manifest_bytes(manifest));
    if (sealed) {
      auto frame = network::wire::build_attach_manifest_frame(job.tok, job.hash, std::move(*sealed), job.now, job.signer);
      if (frame) send_pt_frame(job.sends, reply_route(job, true), std::move(*frame), std::nullopt);
    }
  }
  std::uint32_t sent = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (job.want && !chunk_wanted(*job.want, i)) continue;
    // A chunk is read by its own hash, but its frame carries the blob's hash and the index i. One
    // that cannot be read, sealed or framed is skipped and not counted: with 5 chunks and one
    // unreadable, the report says 4 of 5.
    auto chunk = storage::read_whole_blob(*job.services, manifest.chunk_hashes[i]);
    if (!chunk) continue;
    auto sealed = aead_seal(job.seal_key.span(), *chunk);
    if (!sealed) continue;
    auto frame = network::wire::build_attach_chunk_frame(job.tok, job.hash, i, std::move(*sealed), job.now, job.signer);
    if (!frame) continue;
    send_pt_frame(job.sends, reply_route(job, job.relay_copy), std::move(*frame), std::nullopt);
    ++sent;
  }
  logging::log_info(base::format("ATTACH: served chunked request \xE2\x80\x94 {} of {} chunk(s){}{}", sent, n,
                                 job.want ? " (resume)" : " + manifest",
                                 job.relay_copy ? " (direct + relay copy)" : " (direct only)"));
  return {ServeOutcome::served_chunks, sent, n};
}

}  // namespace

// A sibling needs nothing more. Another requester needs both facts: taking part without a row that
// names the hash is refused.
ServeGrant serve_grant(bool requester_is_sibling, bool requester_takes_part, bool row_names_hash) {
  if (requester_is_sibling) return ServeGrant::sibling;
  if (requester_takes_part && row_names_hash) return ServeGrant::conversation_row;
  return ServeGrant::refused;
}

ServeReport serve_attachment(ServeJob job) {
  // This comes before any storage call, so a refused request neither reads nor re-chunks a blob.
  if (job.grant == ServeGrant::refused) {
    logging::log_info("ATTACH: request for a blob the requester has no right to \xE2\x80\x94 refused");
    return {ServeOutcome::refused};
  }
  std::optional<base::Bytes> whole;
  if (!storage::load_blob_manifest(*job.services, job.hash)) whole = chunk_if_large(job);
  if (auto manifest = storage::load_blob_manifest(*job.services, job.hash)) return serve_chunks(job, *manifest);
  return serve_whole(job, std::move(whole));
}

}  // namespace qorvat::attachments
