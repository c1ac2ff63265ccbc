#pragma once
// Byte helpers that tests share: keys, ids and seeds made of one repeated byte,
// byte strings from text, and byte strings joined end to end.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/bytes.hpp"

namespace base::testing {

// 32 bytes of `v`: a key, id or seed whose value only has to differ from others.
inline std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

// The bytes of `s`.
inline Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// `parts` one after another.
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace base::testing
