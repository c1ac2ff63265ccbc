#pragma once
// Byte helpers that tests share: keys, ids and seeds made of one repeated byte,
// byte strings from text, byte strings joined end to end, and whole files.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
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

// The whole file at `p` (empty when it cannot be read).
inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace base::testing
