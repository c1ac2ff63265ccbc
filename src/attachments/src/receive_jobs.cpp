/*
 * Takes in sealed blobs, manifests and chunks from peers, checks them and stores them in the
 * vault's blob store. A whole blob is checked against its own hash; a chunk is checked against the
 * manifest, and once the chunks are all held, their joined content is checked against the blob's
 * hash. Chunks may come before their manifest, in which case they are stored under their own hash
 * and counted when the manifest arrives. Refusals are logged and returned as a ReceiveOutcome;
 * AttachStoredReport is sent only for content that was stored and can be placed in its blob.
 */
#include "qorvat/attachments/receive_jobs.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/attachments/attach_kind.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {

namespace {

// The largest sealed manifest a peer may send: 1,024 chunk hashes.
constexpr std::size_t kMaxSealedManifest = 16 + 32 * (kMaxBlobTotal / kChunkSize) + kSealOverhead;

// Copies only what identifies the blob and its sender. The caller adds size, state and kind, and
// the chunk or held counts where they apply.
AttachStoredReport report_of(const ReceiveJob& job) {
  AttachStoredReport r;
  r.tok = job.tok;
  r.hash = job.hash;
  r.sender = job.sender;
  r.from = job.from;
  return r;
}

std::uint8_t kind_byte(base::ByteView bytes, std::string_view name) {
  return static_cast<std::uint8_t>(detect_attach_kind(bytes, name));
}

// Whether the chunks of a complete chunked blob put together are the blob its
// hash names; read one chunk at a time.
bool chunks_make_the_blob(services::Services& services, const BlobManifest& manifest, const Key32& hash) {
  // The chunks must be fed in manifest order: two swapped ones would each match their own hash and
  // still give a different whole.
  primitives::Blake3 whole;
  for (const Hash32& chunk : manifest.chunk_hashes) {
    auto bytes = storage::read_whole_blob(services, chunk);
    if (!bytes) return false;
    whole.update(*bytes);
  }
  return whole.finalize() == hash;
}

// A chunked blob is complete only when its chunks make the blob; one whose
// every chunk matches a manifest that does not add up to its hash is removed,
// so that it is fetched again.
enum class Wholeness : std::uint8_t { incomplete, complete, dropped };
// Asks first whether the chunks are all held, so the costly read and hash of the whole blob waits
// for the last one: of 5 chunks, the first four arrivals stop at `incomplete`. A chunk's own check
// only ties it to the manifest; this step ties the manifest's chunks to job.hash.
Wholeness check_wholeness(ReceiveJob& job, const BlobManifest& manifest) {
  if (!storage::blob_fully_held(*job.services, job.hash)) return Wholeness::incomplete;
  if (chunks_make_the_blob(*job.services, manifest, job.hash)) return Wholeness::complete;
  storage::delete_blob(*job.services, job.hash);
  logging::log_info("ATTACH: chunked blob does not hash to its name \xE2\x80\x94 dropped, to be fetched again");
  return Wholeness::dropped;
}

// Without a manifest there is no expected hash or count to check against, so only the request
// flag, the sizes and the seal decide. No report is sent, as the chunk's place in the blob is not
// yet confirmed.
ReceiveOutcome receive_early_chunk(ReceiveJob& job) {
  if (!job.solicited) {
    logging::log_info("ATTACH: early chunk for a blob nobody here asked for \xE2\x80\x94 dropped");
    return ReceiveOutcome::unsolicited;
  }
  constexpr std::string_view kTooLarge = "ATTACH: early chunk larger than a chunk \xE2\x80\x94 dropped";
  // Checked on the sealed size first, so an oversized payload costs no decryption.
  if (job.data.size() > kChunkSize + kSealOverhead) {
    logging::log_info(kTooLarge);
    return ReceiveOutcome::too_large;
  }
  auto plain = aead_open(job.seal_key.span(), job.data);
  if (!plain) {
    logging::log_info(base::format("ATTACH: early chunk seal open failed: {}", plain.error()));
    return ReceiveOutcome::open_failed;
  }
  // Needed although the sealed size passed: a legacy payload has a shorter nonce, so within the
  // same sealed limit it can hold a few bytes more than a chunk.
  if (plain->size() > kChunkSize) {
    logging::log_info(kTooLarge);
    return ReceiveOutcome::too_large;
  }
  // Stored under the hash of its own content, the same key the manifest will list. If the manifest
  // never lists it, it simply does not count towards this blob.
  auto saved = storage::save_blob_chunk(*job.services, job.vault_seed.span(), primitives::blake3(*plain), *plain);
  if (!saved) {
    logging::log_info(base::format("ATTACH: early chunk store failed: {}", saved.error()));
    return ReceiveOutcome::store_failed;
  }
  logging::log_info(base::format(
      "ATTACH: chunk {} before its manifest \xE2\x80\x94 stored at its own hash, the manifest will find it", job.idx));
  return ReceiveOutcome::stored_early;
}

}  // namespace

ReceiveOutcome receive_attach_blob(ReceiveJob job) {
  if (!job.solicited) {
    logging::log_info("ATTACH: blob nobody here asked for \xE2\x80\x94 dropped");
    return ReceiveOutcome::unsolicited;
  }
  // Larger blobs travel as a manifest and chunks; a whole one past a chunk is refused unopened.
  constexpr std::string_view kTooLarge = "ATTACH: whole blob larger than a chunk \xE2\x80\x94 dropped";
  if (job.data.size() > kChunkSize + kSealOverhead) {
    logging::log_info(kTooLarge);
    return ReceiveOutcome::too_large;
  }
  auto plain = aead_open(job.seal_key.span(), job.data);
  if (!plain) {
    logging::log_info(base::format("ATTACH: blob seal open failed: {}", plain.error()));
    return ReceiveOutcome::open_failed;
  }
  // The sealed limit allows for the longer nonce, so a legacy payload can pass it and still open
  // to slightly more than a chunk.
  if (plain->size() > kChunkSize) {
    logging::log_info(kTooLarge);
    return ReceiveOutcome::too_large;
  }
  // Compared before storing, so that bytes which are not the requested blob never land under its
  // hash.
  if (primitives::blake3(*plain) != job.hash) {
    logging::log_info("ATTACH: blob hash mismatch \xE2\x80\x94 dropped");
    return ReceiveOutcome::hash_mismatch;
  }
  auto saved = storage::save_blob_single(*job.services, job.vault_seed.span(), job.hash, *plain);
  if (!saved) {
    logging::log_info(base::format("ATTACH: blob store failed: {}", saved.error()));
    return ReceiveOutcome::store_failed;
  }
  AttachStoredReport r = report_of(job);
  r.size = plain->size();
  r.state = StoredState::whole;
  r.kind = kind_byte(*plain, job.name);
  (void)job.reports.send(std::move(r));
  return ReceiveOutcome::stored;
}

ReceiveOutcome receive_attach_manifest(ReceiveJob job) {
  if (!job.solicited) {
    logging::log_info("ATTACH: manifest for a blob nobody here asked for \xE2\x80\x94 dropped");
    return ReceiveOutcome::unsolicited;
  }
  constexpr std::string_view kRefused = "ATTACH: manifest refused \xE2\x80\x94 size or chunk geometry out of bounds";
  // Bounds the work before anything is opened or decoded.
  if (job.data.size() > kMaxSealedManifest) {
    logging::log_info(kRefused);
    return ReceiveOutcome::out_of_bounds;
  }
  auto plain = aead_open(job.seal_key.span(), job.data);
  // A failed open is folded into `malformed` so that one check covers both; `plain` still tells
  // them apart when the outcome is chosen below.
  auto manifest = plain ? read_peer_manifest(*plain) : std::unexpected(ManifestRefusal::malformed);
  if (!manifest && manifest.error() == ManifestRefusal::out_of_bounds) {
    logging::log_info(kRefused);
    return ReceiveOutcome::out_of_bounds;
  }
  if (!manifest) {
    logging::log_info("ATTACH: manifest seal open / decode failed \xE2\x80\x94 dropped");
    return plain ? ReceiveOutcome::malformed : ReceiveOutcome::open_failed;
  }
  auto saved = storage::save_blob_chunked(*job.services, job.vault_seed.span(), job.hash, *manifest);
  if (!saved) {
    logging::log_info(base::format("ATTACH: manifest store failed: {}", saved.error()));
    return ReceiveOutcome::store_failed;
  }
  const auto count = static_cast<std::uint32_t>(manifest->chunk_hashes.size());
  // Asked after the manifest is saved, since early chunks may already be there. If the lookup
  // fails, the chunks count as not held.
  const auto held = storage::held_chunks_of_manifest(*job.services, job.hash).value_or(std::vector<bool>{});
  const auto held_count = static_cast<std::uint32_t>(std::count(held.begin(), held.end(), true));
  logging::log_info(base::format("ATTACH: manifest stored \xE2\x80\x94 {} chunk(s), {} bytes, {} already held", count,
                                 manifest->total_size, held_count));
  AttachStoredReport r = report_of(job);
  // When every chunk is already here, no later arrival would trigger the final check, so it is
  // made now.
  if (held_count == count) {
    storage::note_blob_key(job.hash);
    switch (check_wholeness(job, *manifest)) {
      case Wholeness::incomplete:
        // The manifest stays stored, but the store does not yet count the blob as fully held, so
        // nothing is reported as complete.
        return ReceiveOutcome::stored_unreported;
      case Wholeness::dropped:
        // The blob has been deleted again, so no report goes out.
        return ReceiveOutcome::hash_mismatch;
      case Wholeness::complete:
        break;
    }
    // The kind is detected from the opening chunk alone; if that cannot be read, it stays unknown.
    auto first = count > 0 ? storage::read_whole_blob(*job.services, manifest->chunk_hashes[0]) : std::nullopt;
    r.size = manifest->total_size;
    r.index = count - 1;
    r.count = count;
    r.state = StoredState::complete;
    r.kind = first ? kind_byte(*first, job.name) : kKindUnknown;
  } else {
    // Here `whole` does not mean that the content is complete: the `held` pair marks a stored
    // manifest still waiting for chunks, such as {3, 8} for three of eight.
    r.state = StoredState::whole;
    r.held = std::pair{held_count, count};
  }
  (void)job.reports.send(std::move(r));
  return ReceiveOutcome::stored;
}

// The manifest decides the path: without one, the chunk is treated as early. With one, its index
// selects the hash it must match, so a chunk sent under the wrong index is refused unless the two
// places hold the same content.
ReceiveOutcome receive_attach_chunk(ReceiveJob job) {
  auto manifest = storage::load_blob_manifest(*job.services, job.hash);
  if (!manifest) return receive_early_chunk(job);
  const auto count = static_cast<std::uint32_t>(manifest->chunk_hashes.size());
  // Guards the lookup in chunk_hashes below: with 5 chunks, indices 0 to 4 pass and 5 is dropped.
  if (job.idx >= count) {
    logging::log_info("ATTACH: chunk index beyond the manifest \xE2\x80\x94 dropped");
    return ReceiveOutcome::index_beyond;
  }
  auto plain = aead_open(job.seal_key.span(), job.data);
  if (!plain) {
    logging::log_info(base::format("ATTACH: chunk seal open failed: {}", plain.error()));
    return ReceiveOutcome::open_failed;
  }
  const Hash32& chunk_hash = manifest->chunk_hashes[job.idx];
  if (primitives::blake3(*plain) != chunk_hash) {
    logging::log_info("ATTACH: chunk hash mismatch against the manifest \xE2\x80\x94 dropped");
    return ReceiveOutcome::hash_mismatch;
  }
  auto saved = storage::save_blob_chunk(*job.services, job.vault_seed.span(), chunk_hash, *plain);
  if (!saved) {
    logging::log_info(base::format("ATTACH: chunk store failed: {}", saved.error()));
    return ReceiveOutcome::store_failed;
  }
  storage::note_blob_key(job.hash);
  const Wholeness wholeness = check_wholeness(job, *manifest);
  // The chunk itself matched the manifest, but the finished blob did not match its name and has
  // been removed, so this arrival is not reported as stored.
  if (wholeness == Wholeness::dropped) return ReceiveOutcome::hash_mismatch;
  const bool complete = wholeness == Wholeness::complete;
  AttachStoredReport r = report_of(job);
  // The size is this chunk's alone, even when it completes the blob; the manifest path reports the
  // total instead.
  r.size = plain->size();
  r.index = job.idx;
  r.count = count;
  r.state = complete ? StoredState::complete : StoredState::chunk;
  // Only the first chunk holds the start of the file, from which the kind is detected. A
  // completing report therefore carries kKindUnknown when some other chunk arrives last.
  r.kind = job.idx == 0 ? kind_byte(*plain, job.name) : kKindUnknown;
  (void)job.reports.send(std::move(r));
  return ReceiveOutcome::stored;
}

}  // namespace qorvat::attachments
