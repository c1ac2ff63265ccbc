#pragma once
// How a blob travels in chunks: the chunk geometry, the manifest that lists a
// chunked blob (the stored form of the blob store, all numbers little-endian),
// the bounds a manifest from a peer must keep, and the bitmap of the chunks an
// ask still wants (bit i mod 8 of byte i / 8 for chunk i).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/types/blob_manifest.hpp"

namespace qorvat::attachments {

using types::BlobManifest;
using types::Hash32;

inline constexpr std::size_t kChunkSize = storage::kBlobChunkSize;
// The largest blob a peer may send (256 MiB): its manifest names at most 1,024 chunks.
inline constexpr std::uint64_t kMaxBlobTotal = 268'435'456;

// Chunks of a blob of `total` bytes cut at kChunkSize (0 for an empty blob).
std::uint64_t chunk_count(std::uint64_t total);

// Where chunk `index` of a blob of `total` bytes lies; only the last is shorter.
struct ChunkSpan {
  std::uint64_t offset = 0;
  std::size_t length = 0;
  friend bool operator==(const ChunkSpan&, const ChunkSpan&) = default;
};
ChunkSpan chunk_span(std::uint64_t total, std::uint64_t index);

// The manifest's bytes: total u64, chunk size u32, count u32, then the hashes.
base::Bytes manifest_bytes(const BlobManifest& manifest);

enum class ManifestRefusal : std::uint8_t {
  malformed,      // not 16 + 32 x count bytes, chunk size 0, or count not ceil(total / chunk size)
  out_of_bounds,  // chunk size other than kChunkSize, or total past kMaxBlobTotal
};
// A manifest a peer sent, read only when well formed and within bounds.
std::expected<BlobManifest, ManifestRefusal> read_peer_manifest(base::ByteView bytes);

// The bitmap of the chunks not held (one flag per chunk, in order); none when
// every chunk is held.
std::optional<base::Bytes> want_bitmap(const std::vector<bool>& held);
// Whether `want` asks for chunk `index`; a chunk past the bitmap is not asked for.
bool chunk_wanted(base::ByteView want, std::uint64_t index);
// The number of chunks `want` asks for.
std::size_t wanted_count(base::ByteView want);

}  // namespace qorvat::attachments
