#pragma once
// The blob store: immutable byte strings in the device vault, addressed by the
// BLAKE3 of their bytes. Up to 262,144 bytes a blob is one value; a longer one
// is cut into 262,144-byte chunks, each stored as a value of its own under its
// own hash, plus a manifest that lists them. Every read checks the hash again
// and drops a value that does not match.
//
// Chunks are shared: two blobs with a chunk in common, or a chunk that is also a
// blob of its own, use one stored value. The store keeps, per shared value, the
// list of blobs that use it, and deleting a blob removes a value only when no
// other blob still uses it.
//
// Every call works on the device vault and under the blob key of the services
// value it is given; `secret` (the identity's blob-name secret) derives that key
// when the value holds none yet.

#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/types/blob_manifest.hpp"

namespace qorvat::storage {

using types::BlobManifest;

// Stored form of a manifest (little-endian): total size u64, chunk size u32,
// chunk count u32, then the chunk hashes.
base::Bytes encode_blob_manifest(const BlobManifest& manifest);
// None unless: length >= 16, chunk size != 0, length = 16 + 32 x count and
// ceil(total / chunk size) = count.
std::optional<BlobManifest> decode_blob_manifest(base::ByteView stored);

// Stores whole (no manifest) or chunked (the manifest). Errors: "blob: no
// session name key", "blob: vault unavailable" or the vault's error text.
std::expected<std::optional<BlobManifest>, std::string> save_blob(Services& services, BlobSecret secret,
                                                                  const Hash32& hash, base::ByteView bytes);
// `bytes` as one value under the whole-value key of the caller's `hash`.
std::expected<void, std::string> save_blob_single(Services& services, BlobSecret secret, const Hash32& hash,
                                                  base::ByteView bytes);
// One chunk of a chunked blob under its own hash, ahead of the manifest that
// will name it (no blob holds it until then). Errors as save_blob.
std::expected<void, std::string> save_blob_chunk(Services& services, BlobSecret secret, const Hash32& chunk,
                                                 base::ByteView bytes);
// Removes the stored value of `hash` when no blob holds it (a chunk whose
// manifest never came); a value some blob holds, or its own, stays.
void discard_unheld_value(Services& services, const Hash32& hash);
// The manifest under the manifest key of `hash` (chunks are not stored here).
std::expected<void, std::string> save_blob_chunked(Services& services, BlobSecret secret, const Hash32& hash,
                                                   const BlobManifest& manifest);

// The blob's bytes when they hash to `hash`; a mismatch is logged and dropped.
std::optional<base::Bytes> load_blob_verified(Services& services, BlobSecret secret, const Hash32& hash);
// A whole value that hashes to `hash`, silently nothing otherwise.
std::optional<base::Bytes> read_whole_blob(Services& services, const Hash32& hash);
// The checked manifest of a chunked blob.
std::optional<BlobManifest> load_blob_manifest(Services& services, const Hash32& hash);
// One flag per chunk of the manifest, set when a value is stored under that
// chunk's key (presence only, no hash check); none without a readable manifest.
std::optional<std::vector<bool>> held_chunks_of_manifest(Services& services, const Hash32& hash);

// Removes the blob: its whole value and each of its chunks unless another blob
// still uses them, then its manifest; forgets its census entry and chunked
// mark and those of every value removed. Storage errors are ignored.
void delete_blob(Services& services, const Hash32& hash);

}  // namespace qorvat::storage
