#pragma once
// Helpers shared by the qxd tests.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/encoding.hpp"
#include "qxd/value.hpp"
#include "qxd/value_view.hpp"

namespace qxd::testing {

// Hex with spaces allowed: "75 33 10".
inline base::Bytes hex(std::string_view spaced) {
  std::string s;
  for (char c : spaced) {
    if (c != ' ') s.push_back(c);
  }
  auto r = base::from_hex(s);
  if (!r) return {};
  return *r;
}

inline std::string to_hex(const base::Bytes& b) { return base::to_hex(b); }

inline base::Bytes enc(const QxdType& v) { return v.encode(); }

// A public key as a ke value.
inline QxdType ke_of(const std::array<std::uint8_t, 32>& k) {
  return QxdType::bytes(Kind::ke, base::Bytes(k.begin(), k.end()));
}

// Appends `b`, or the encoding of `v`, to `out`.
inline void add(base::Bytes& out, const base::Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
inline void add(base::Bytes& out, const QxdType& v) { add(out, v.encode()); }

}  // namespace qxd::testing

namespace qxd {
// A value read in place equals the value it stands for.
inline bool operator==(const ValueView& v, const QxdType& t) { return v.to_value() == t; }
}  // namespace qxd
