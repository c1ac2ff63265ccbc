#pragma once
// Small steps the value, tensor and header readers share.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "qxd/debug_text.hpp"

namespace qxd::detail {

// A byte as the character an error text shows for it.
inline std::string ch(std::uint8_t b) {
  std::string s;
  append_utf8(s, b);
  return s;
}

// Bytes of `d` from `pos` on (none past its end).
inline std::size_t left(base::ByteView d, std::size_t pos) { return pos < d.size() ? d.size() - pos : 0; }

// The width in bytes an EWE digit ('3' to '7') names.
inline std::size_t width_of(std::uint8_t digit) { return std::size_t{1} << (digit - '3'); }

}  // namespace qxd::detail
