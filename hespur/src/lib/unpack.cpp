// Unpacking runs in chunks of whole byte groups on the data-parallel pool; each
// chunk writes its own samples, so the result never depends on the thread count.

#include "hespur/unpack.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>

namespace hespur {

namespace {

constexpr std::uint64_t kChunkSamples = 1 << 16;  // a multiple of 8: chunks start on byte boundaries

// Two 12-bit samples from every three bytes.
void unpack_12(const std::uint8_t* in, std::uint16_t* out, std::uint64_t count) {
  std::uint64_t pairs = count / 2;
  for (std::uint64_t i = 0; i < pairs; ++i, in += 3, out += 2) {
    out[0] = static_cast<std::uint16_t>(in[0] << 4 | in[1] >> 4);
    out[1] = static_cast<std::uint16_t>((in[1] & 0x0F) << 8 | in[2]);
  }
  if (count & 1) *out = static_cast<std::uint16_t>(in[0] << 4 | in[1] >> 4);
}

// Any depth: up to three bytes hold a sample of 16 bits or fewer at any bit position.
void unpack_any(const std::uint8_t* in, std::uint64_t in_size, std::uint16_t* out, std::uint64_t count,
                unsigned bits) {
  const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t bit = k * bits;
    const std::uint64_t at = bit >> 3;
    std::uint32_t window = 0;
    for (std::uint64_t b = 0; b < 3; ++b) window = window << 8 | (at + b < in_size ? in[at + b] : 0u);
    const unsigned shift = 24 - static_cast<unsigned>(bit & 7) - bits;
    out[k] = static_cast<std::uint16_t>(window >> shift & mask);
  }
}

template <class F>
void for_chunks(std::uint64_t count, F&& run) {
  const std::uint64_t chunks = (count + kChunkSamples - 1) / kChunkSamples;
  if (chunks <= 1) {
    if (count > 0) run(0, count);
    return;
  }
  tbb::parallel_for(std::uint64_t{0}, chunks, [&](std::uint64_t c) {
    const std::uint64_t first = c * kChunkSamples;
    run(first, std::min(kChunkSamples, count - first));
  });
}

}  // namespace

std::vector<std::uint16_t> unpack_msb_first(base::ByteView bytes, unsigned bits, std::uint64_t count) {
  std::vector<std::uint16_t> out(count);
  if (bits == 0 || bits > 16) return out;
  for_chunks(count, [&](std::uint64_t first, std::uint64_t n) {
    const std::uint64_t byte = first * bits / 8;
    if (bits == 12 && (byte + (n * 12 + 7) / 8) <= bytes.size()) {
      unpack_12(bytes.data() + byte, out.data() + first, n);
    } else {
      unpack_any(bytes.data() + byte, bytes.size() - std::min<std::uint64_t>(byte, bytes.size()), out.data() + first,
                 n, bits);
    }
  });
  return out;
}

std::vector<std::uint16_t> unpack_u16_pairs(base::ByteView bytes, bool big_endian) {
  const std::uint64_t count = bytes.size() / 2;
  std::vector<std::uint16_t> out(count);
  for_chunks(count, [&](std::uint64_t first, std::uint64_t n) {
    const std::uint8_t* in = bytes.data() + first * 2;
    std::uint16_t* o = out.data() + first;
    if (big_endian) {
      for (std::uint64_t i = 0; i < n; ++i) o[i] = static_cast<std::uint16_t>(in[2 * i] << 8 | in[2 * i + 1]);
    } else {
      for (std::uint64_t i = 0; i < n; ++i) o[i] = static_cast<std::uint16_t>(in[2 * i + 1] << 8 | in[2 * i]);
    }
  });
  return out;
}

}  // namespace hespur
