// Unpacking bit-packed tensors. Depths 8 and 16 are byte copies; any other depth
// reads each element from the big-endian 32-bit word at its first byte (bytes past
// the end read as zero), in ranges of elements on the data-parallel pool.

#include <tbb/parallel_for.h>

#include <bit>
#include <cstring>

#include "base/format.hpp"
#include "qxd/tensor_unpack.hpp"

namespace qxd {

namespace {

// Elements per parallel task. Tasks need not start on a byte boundary, since they only read the
// packed bytes and write separate elements of the output.
constexpr std::size_t kUnpackRange = 1 << 16;

// The element count, or the reason the tensor cannot be read.
std::expected<std::size_t, std::string> unpack_count(const BitPackedTensor& t, unsigned max_depth,
                                                     const char* type_name) {
  if (t.bit_depth == 0 || t.bit_depth > max_depth) {
    // A stored 0 stands for 256 bits.
    return std::unexpected(base::format("Cannot unpack {}-bit data into {} (would truncate)",
                                        t.bit_depth == 0 ? 256u : unsigned{t.bit_depth}, type_name));
  }
  const auto count = checked_element_count(t.shape);
  std::uint64_t bits = 0;
  // The limit on the count keeps the index 2 * i + 1 in unpack_u16 and the ptrdiff_t cast in
  // unpack_u8 within range.
  if (!count || __builtin_mul_overflow(*count, std::uint64_t{t.bit_depth}, &bits) || *count > SIZE_MAX / 2) {
    return std::unexpected(base::format("bit-packed shape {} is too large", shape_text(t.shape)));
  }
  // Rounds up without adding 7 first, which could overflow. Three 12-bit samples are 36 bits and
  // need 5 bytes. Longer data is accepted and the rest ignored.
  const std::uint64_t need = bits / 8 + (bits % 8 != 0);
  if (t.data.size() < need) {
    return std::unexpected(base::format("bit-packed data of {} bytes is short of the {} that {} {}-bit samples take",
                                        t.data.size(), need, *count, unsigned{t.bit_depth}));
  }
  return static_cast<std::size_t>(*count);
}

// The slow path near the end of the data supplies zeros, so a sample in the last bytes is read
// without touching memory past the buffer.
std::uint32_t word_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (at + 4 <= size) {
    std::uint32_t w;
    std::memcpy(&w, data + at, 4);
    return std::byteswap(w);
  }
  std::uint32_t w = 0;
  for (std::size_t k = 0; k < 4; ++k) w = w << 8 | (at + k < size ? data[at + k] : 0u);
  return w;
}

// An element starts at most 7 bits into its first byte and is at most 15 bits deep here, so one
// 32-bit word always covers it. For bytes AB CD EF at depth 12, element 1 starts at bit 12: the
// word at byte 1 is CDEF0000, the shift is 32 - 4 - 12 = 16, and the mask leaves DEF.
template <class S>
void unpack_range(const BitPackedTensor& t, S* out, std::size_t first, std::size_t last) {
  const unsigned depth = t.bit_depth;
  const std::uint32_t mask = (std::uint32_t{1} << depth) - 1;
  const std::uint8_t* data = t.data.data();
  const std::size_t size = t.data.size();
  std::uint64_t bit = std::uint64_t{first} * depth;
  for (std::size_t i = first; i < last; ++i, bit += depth) {
    const std::uint32_t w = word_at(data, size, static_cast<std::size_t>(bit / 8));
    out[i] = static_cast<S>((w >> (32 - bit % 8 - depth)) & mask);
  }
}

}  // namespace

std::expected<std::vector<std::uint16_t>, std::string> unpack_u16(const BitPackedTensor& t) {
  auto count = unpack_count(t, 16, "u16");
  if (!count) return std::unexpected(std::move(count.error()));
  std::vector<std::uint16_t> out(*count);
  // unpack_count has already proved that the data holds two bytes per element, high byte first, so
  // the indexing needs no check.
  if (t.bit_depth == 16) {
    for (std::size_t i = 0; i < *count; ++i) {
      out[i] = static_cast<std::uint16_t>(t.data[2 * i] << 8 | t.data[2 * i + 1]);
    }
    return out;
  }
  if (t.bit_depth == 8) {
    for (std::size_t i = 0; i < *count; ++i) out[i] = t.data[i];
    return out;
  }
  // Rounds up, so the last range may be short; zero elements give zero ranges and an empty result.
  const std::size_t ranges = (*count + kUnpackRange - 1) / kUnpackRange;
  auto run = [&](std::size_t r) {
    unpack_range(t, out.data(), r * kUnpackRange, std::min(*count, (r + 1) * kUnpackRange));
  };
  if (ranges == 1) {
    run(0);
  } else if (ranges > 1) {
    tbb::parallel_for(std::size_t{0}, ranges, run);
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> unpack_u8(const BitPackedTensor& t) {
  auto count = unpack_count(t, 8, "u8");
  if (!count) return std::unexpected(std::move(count.error()));
  // Cuts at the count, because the data may be longer than the shape needs.
  if (t.bit_depth == 8) return std::vector<std::uint8_t>(t.data.begin(), t.data.begin() + static_cast<std::ptrdiff_t>(*count));
  std::vector<std::uint8_t> out(*count);
  unpack_range(t, out.data(), 0, *count);
  return out;
}

}  // namespace qxd
