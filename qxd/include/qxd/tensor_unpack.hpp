#pragma once
// Bit-packed samples read back: element i holds the `depth` bits starting at bit
// i x depth, most significant first. The shape, depth and data come from files, so
// each is checked before anything is allocated: the element count must fit, the
// depth be 1 to 16 (8 for bytes), and the data hold every element's bits.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "qxd/payloads.hpp"

namespace qxd {

// On the data-parallel pool; "Cannot unpack {}-bit data into u16 (would truncate)"
// for a deeper tensor.
std::expected<std::vector<std::uint16_t>, std::string> unpack_u16(const BitPackedTensor& t);
// Sequential; "Cannot unpack {}-bit data into u8 (would truncate)".
std::expected<std::vector<std::uint8_t>, std::string> unpack_u8(const BitPackedTensor& t);

}  // namespace qxd
