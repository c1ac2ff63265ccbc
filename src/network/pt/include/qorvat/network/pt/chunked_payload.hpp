#pragma once
// A transfer's payload as its packets arrive: fixed-size chunks, each allocated
// when the first byte inside it is written, so an announcement alone costs
// nothing and the memory held follows the data received.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.hpp"

namespace qorvat::network::pt {

class ChunkedPayload {
 public:
  static constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

  ChunkedPayload() = default;
  explicit ChunkedPayload(std::uint32_t total) : total_(total) {}

  std::uint32_t size() const { return total_; }
  // Bytes of the chunks written so far.
  std::size_t allocated() const { return allocated_; }

  // Copies `bytes` to offset `at`; whatever lies past the total is dropped.
  void write(std::uint64_t at, base::ByteView bytes);
  // BLAKE3 of the whole payload; bytes never written read as zero.
  std::array<std::uint8_t, 32> blake3() const;
  // The whole payload in one buffer, freeing the chunks as it goes.
  base::Bytes take();

 private:
  std::uint32_t total_ = 0;
  std::size_t allocated_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;  // empty until the first write

  std::size_t chunk_size(std::size_t i) const;
};

}  // namespace qorvat::network::pt
