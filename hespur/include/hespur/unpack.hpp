#pragma once
// Sample streams to 16-bit samples, on the data-parallel pool.

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"

namespace hespur {

// Samples of `bits` (1..16) bits packed most significant bit first: sample k starts
// at bit k × bits counted from the top bit of the first byte. `count` samples are
// taken; the caller checks that `bytes` holds ceil(count × bits / 8) bytes.
std::vector<std::uint16_t> unpack_msb_first(base::ByteView bytes, unsigned bits, std::uint64_t count);

// Pairs of bytes as 16-bit samples in the given byte order (a trailing odd byte is dropped).
std::vector<std::uint16_t> unpack_u16_pairs(base::ByteView bytes, bool big_endian);

}  // namespace hespur
