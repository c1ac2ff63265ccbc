#pragma once
// Integers of a TIFF file in its byte order.

#include <cstdint>
#include <string_view>

#include "base/utf8.hpp"

namespace hespur::detail {

inline std::uint16_t tiff_u16(const std::uint8_t* p, bool big_endian) {
  return big_endian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

inline std::uint32_t tiff_u32(const std::uint8_t* p, bool big_endian) {
  const std::uint32_t a = p[0], b = p[1], c = p[2], d = p[3];
  return big_endian ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
}

inline std::int32_t tiff_i32(const std::uint8_t* p, bool big_endian) {
  return static_cast<std::int32_t>(tiff_u32(p, big_endian));
}

// Whether `bytes` is well-formed UTF-8 (the lossy reading leaves exactly those unchanged).
inline bool valid_utf8(std::string_view bytes) { return base::utf8_lossy(bytes) == bytes; }

// TIFF field types the reader tells apart.
inline constexpr std::uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10,
                               kIfd = 13;

}  // namespace hespur::detail
