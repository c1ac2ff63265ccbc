#pragma once
// Little-endian numbers in the call's records: read from bytes that are known to
// be there, and appended to a buffer.

#include <cstdint>

#include "base/bytes.hpp"

namespace qorvat::wave::le {

inline std::uint64_t read(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

inline void put(base::Bytes& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace qorvat::wave::le
