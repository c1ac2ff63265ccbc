#pragma once
// BlobManifest: how a chunked blob is put together from its chunks.

#include <array>
#include <cstdint>
#include <vector>

namespace qorvat::types {

using Hash32 = std::array<std::uint8_t, 32>;

struct BlobManifest {
  std::vector<Hash32> chunk_hashes;  // in blob order
  std::uint64_t total_size = 0;      // bytes of the whole blob
  std::uint32_t chunk_size = 0;      // bytes of every chunk but the last

  friend bool operator==(const BlobManifest&, const BlobManifest&) = default;
};

}  // namespace qorvat::types
