#pragma once
// EWE numbers: an ASCII size marker '3'..'7' (1, 2, 4, 8, 16 bytes) and the
// number big-endian, always at the narrowest width; and the inclusive lengths
// (length minus one) of the byte-array kinds.

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "qxd/numbers.hpp"

namespace qxd {

// Encoders into a caller's buffer, which must have room for the bytes (ewe_size,
// signed_ewe_size); each returns how many it wrote.
std::size_t encode_ewe(std::uint8_t* out, std::uint64_t v);
std::size_t encode_signed_ewe(std::uint8_t* out, std::int64_t v);

// Appenders (the hot path): add the bytes to `out`.
void append_ewe(base::Bytes& out, std::uint64_t v);
void append_signed_ewe(base::Bytes& out, std::int64_t v);
// Marker '4', '5', '6' or '7' and exactly `width` (2, 4, 8, 16) bytes.
void append_fixed_unsigned(base::Bytes& out, std::size_t width, u128 v);
// "u", marker and v + 8 + 8 * width; stops the process for v >= 18446744073709551544.
void append_inclusive_ewe(base::Bytes& out, std::uint64_t v);
// Inclusive length of a byte array: EWE(len - 1), the empty array wrapping to 2^64 - 1.
inline void append_inclusive_length(base::Bytes& out, std::size_t len) {
  append_ewe(out, static_cast<std::uint64_t>(len) - 1);
}

// The same as new byte arrays.
base::Bytes write_ewe(std::uint64_t v);
base::Bytes write_signed_ewe(std::int64_t v);
base::Bytes write_fixed_unsigned(std::size_t width, u128 v);
base::Bytes write_inclusive_ewe(std::uint64_t v);

// Bytes of an unsigned EWE (2, 3, 5 or 9).
constexpr std::size_t ewe_size(std::uint64_t v) {
  return v < 0x100 ? 2 : v < 0x10000 ? 3 : (v >> 32) == 0 ? 5 : 9;
}
// Bytes of a signed EWE (2, 3, 5 or 9).
constexpr std::size_t signed_ewe_size(std::int64_t v) {
  return v == static_cast<std::int8_t>(v)    ? 2
         : v == static_cast<std::int16_t>(v) ? 3
         : v == static_cast<std::int32_t>(v) ? 5
                                             : 9;
}

}  // namespace qxd
