// Packing samples into bit-packed tensors, 4096 samples per chunk on the
// data-parallel pool. Every chunk but the last starts and ends on a byte boundary,
// so chunks write disjoint bytes and the result never depends on the thread count.

#include <tbb/parallel_for.h>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/payloads.hpp"

namespace qxd {

namespace {

// A multiple of 8, so a full chunk fills whole bytes at any depth: 4096 samples of 12 bits take
// 6144 bytes.
constexpr std::size_t chunk_samples = 4096;

// Writes samples most significant bit first. Fewer than 8 bits are pending before each sample and
// depth is at most 16, so the live bits always fit in acc; older bits shifted out at the top were
// already written. At depth 12, 0xABC and 0xDEF become AB CD EF.
template <class S>
void pack_sample_chunks(std::span<const S> samples, std::uint8_t* out, unsigned depth, std::uint64_t mask) {
  std::uint64_t acc = 0;
  unsigned pending = 0;
  for (S s : samples) {
    acc = (acc << depth) | (static_cast<std::uint64_t>(s) & mask);
    pending += depth;
    while (pending >= 8) {
      pending -= 8;
      *out++ = static_cast<std::uint8_t>(acc >> pending);
    }
  }
  // The last partial byte is padded with zero bits on the right: a lone 0xABC gives AB C0. Only
  // the final chunk can get here.
  if (pending > 0) *out = static_cast<std::uint8_t>(acc << (8 - pending));
}

// A mismatch is fatal, not a returned error, so callers must check sizes that come from input
// beforehand. An empty shape has product 1 and takes one sample.
std::uint64_t checked_count(const Shape64& shape, std::size_t count) {
  std::uint64_t product = 1;
  for (auto d : shape) product *= d;  // callers pass shapes whose product fits
  if (product != count) {
    base::fatal(base::format("Sample count {} doesn't match shape {} (expected {})", count, shape_text(shape), product));
  }
  return product;
}

// The depth checks come before the mask is built, as they limit the shift to max_depth, which is
// 16 or 8 here. Sample bits above depth are masked off without a report.
template <class S>
BitPackedTensor pack(Shape64 shape, std::uint8_t bit_depth, std::span<const S> samples, unsigned max_depth,
                     const char* type_name) {
  std::size_t count = samples.size();
  checked_count(shape, count);
  if (bit_depth == 0) base::fatal("bit_depth=0 (256-bit) not yet supported - use 1-128");
  if (bit_depth > 128) base::fatal("bit_depth > 128 not yet supported (waiting for native u256 support)");
  if (bit_depth > max_depth) {
    base::fatal(base::format("Cannot pack {}-bit values into {}-bit type {}", bit_depth, max_depth, type_name));
  }
  const unsigned depth = bit_depth;
  const std::uint64_t mask = (std::uint64_t{1} << depth) - 1;
  BitPackedTensor t;
  t.bit_depth = bit_depth;
  t.shape = std::move(shape);
  t.data.assign((static_cast<std::uint64_t>(count) * depth + 7) / 8, 0);
  const std::size_t chunks = (count + chunk_samples - 1) / chunk_samples;
  std::uint8_t* out = t.data.data();
  auto run = [&](std::size_t i) {
    std::size_t first = i * chunk_samples;
    std::size_t n = std::min(chunk_samples, count - first);
    pack_sample_chunks(samples.subspan(first, n), out + i * (chunk_samples / 8) * depth, depth, mask);
  };
  // A single chunk runs on the calling thread. With no samples there are no chunks, and run must
  // not be called.
  if (chunks == 1) {
    run(0);
  } else if (chunks > 1) {
    tbb::parallel_for(std::size_t{0}, chunks, run);
  }
  return t;
}

}  // namespace

BitPackedTensor BitPackedTensor::from_u16_samples(Shape64 shape, std::uint8_t bit_depth,
                                                  std::span<const std::uint16_t> samples) {
  return pack<std::uint16_t>(std::move(shape), bit_depth, samples, 16, "u16");
}

BitPackedTensor BitPackedTensor::from_u8_samples(Shape64 shape, std::uint8_t bit_depth,
                                                 std::span<const std::uint8_t> samples) {
  return pack<std::uint8_t>(std::move(shape), bit_depth, samples, 8, "u8");
}

}  // namespace qxd
