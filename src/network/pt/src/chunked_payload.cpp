/*
 * Holds one payload of total_ bytes as separately allocated chunks, so that memory is taken only
 * for parts that were written. write creates chunks on demand, blake3 reads an absent chunk as
 * zeros, and take joins everything into one buffer and leaves the object without chunks.
 */
#include "qorvat/network/pt/chunked_payload.hpp"

#include <algorithm>
#include <cstring>

#include "primitives/blake3.hpp"

namespace qorvat::network::pt {

// The last chunk may be short: a total of two and a half chunks gives chunk 2 half of kChunkBytes.
// The chunk must begin before total_, or the unsigned subtraction wraps.
std::size_t ChunkedPayload::chunk_size(std::size_t i) const {
  return std::min(kChunkBytes, std::size_t{total_} - i * kChunkBytes);
}

void ChunkedPayload::write(std::uint64_t at, base::ByteView bytes) {
  // Bytes past the end are dropped: with total_ 10, five bytes at 8 store two.
  if (at >= total_) return;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), total_ - at));
  if (chunks_.empty()) chunks_.resize((std::size_t{total_} + kChunkBytes - 1) / kChunkBytes);
  std::size_t pos = static_cast<std::size_t>(at);
  const std::uint8_t* src = bytes.data();
  while (n > 0) {
    const std::size_t i = pos / kChunkBytes;
    const std::size_t off = pos % kChunkBytes;
    auto& chunk = chunks_[i];
    if (!chunk) {
      chunk = std::make_unique<std::uint8_t[]>(chunk_size(i));  // value-initialised: zeros
      allocated_ += chunk_size(i);
    }
    const std::size_t m = std::min(n, chunk_size(i) - off);
    std::memcpy(chunk.get() + off, src, m);
    src += m;
    pos += m;
    n -= m;
  }
}

std::array<std::uint8_t, 32> ChunkedPayload::blake3() const {
  primitives::Blake3 h;
  static const std::array<std::uint8_t, kChunkBytes> zeros{};
  const std::size_t chunks = (std::size_t{total_} + kChunkBytes - 1) / kChunkBytes;
  for (std::size_t i = 0; i < chunks; ++i) {
    // Substituting zeros gives the same digest that take's zero-filled result would have.
    const std::uint8_t* p = i < chunks_.size() && chunks_[i] ? chunks_[i].get() : zeros.data();
    h.update(base::ByteView(p, chunk_size(i)));
  }
  return h.finalize();
}

base::Bytes ChunkedPayload::take() {
  base::Bytes out(total_, 0);
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    if (!chunks_[i]) continue;
    std::memcpy(out.data() + i * kChunkBytes, chunks_[i].get(), chunk_size(i));
    chunks_[i].reset();
  }
  chunks_.clear();
  allocated_ = 0;
  return out;
}

}  // namespace qorvat::network::pt
