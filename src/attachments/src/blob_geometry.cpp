/*
 * Holds the arithmetic that splits a blob into fixed-size chunks, the checks on a manifest
 * received from a peer, and the bitmap that names the chunks still missing. The bitmap functions
 * agree on one layout: chunk i is bit i % 8 of byte i / 8, lowest bit first.
 */
#include "qorvat/attachments/blob_geometry.hpp"

#include <algorithm>
#include <bit>

#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {

std::uint64_t chunk_count(std::uint64_t total) { return total / kChunkSize + (total % kChunkSize != 0); }

ChunkSpan chunk_span(std::uint64_t total, std::uint64_t index) {
  // An index past the end gives an empty span at the total, and the last chunk gets only what
  // remains.
  const std::uint64_t offset = std::min<std::uint64_t>(index * kChunkSize, total);
  return {offset, static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, total - offset))};
}

base::Bytes manifest_bytes(const BlobManifest& manifest) { return storage::encode_blob_manifest(manifest); }

std::expected<BlobManifest, ManifestRefusal> read_peer_manifest(base::ByteView bytes) {
  // The fixed head is read first, so that neither a wrong length nor a huge
  // total makes anything be allocated.
  base::ByteReader head(bytes);
  const auto total = head.u64_le();
  const auto chunk_size = head.u32_le();
  const auto count = head.u32_le();
  if (!total || !chunk_size || !count || *chunk_size == 0) return std::unexpected(ManifestRefusal::malformed);
  // The head takes 16 bytes and each chunk hash 32, so a count of 3 requires exactly 112 bytes.
  if (bytes.size() != 16 + 32 * static_cast<std::uint64_t>(*count)) return std::unexpected(ManifestRefusal::malformed);
  const std::uint64_t needed = *total / *chunk_size + (*total % *chunk_size != 0);
  if (needed != *count) return std::unexpected(ManifestRefusal::malformed);
  // Judged last, so out_of_bounds is reported only for a manifest whose length and counts agree
  // with each other.
  if (*chunk_size != kChunkSize || *total > kMaxBlobTotal) return std::unexpected(ManifestRefusal::out_of_bounds);
  auto manifest = storage::decode_blob_manifest(bytes);
  if (!manifest) return std::unexpected(ManifestRefusal::malformed);
  return std::move(*manifest);
}

std::optional<base::Bytes> want_bitmap(const std::vector<bool>& held) {
  // Nothing missing yields no bitmap, and so does an empty list.
  if (std::all_of(held.begin(), held.end(), [](bool h) { return h; })) return std::nullopt;
  base::Bytes want((held.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < held.size(); ++i) {
    // With ten chunks of which 1 and 9 are missing, the result is the two bytes 0x02 0x02.
    if (!held[i]) want[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
  return want;
}

bool chunk_wanted(base::ByteView want, std::uint64_t index) {
  return index / 8 < want.size() && (want[index / 8] >> (index % 8) & 1) != 0;
}

std::size_t wanted_count(base::ByteView want) {
  std::size_t n = 0;
  for (std::uint8_t b : want) n += static_cast<std::size_t>(std::popcount(b));
  return n;
}

}  // namespace qorvat::attachments
