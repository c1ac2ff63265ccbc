#pragma once
// Notices as the service writes them, for the listener tests.

#include <array>
#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "qxd/builder.hpp"

namespace qorvat::network::zemk::testing {

inline std::array<std::uint8_t, 32> handle_hash(std::uint8_t b) {
  std::array<std::uint8_t, 32> h;
  h.fill(b);
  return h;
}

// A "pair_evt" document: `k` as an x text, `hp` as an hP of `hp_len` bytes of `b`.
inline base::Bytes pair_evt(const std::string& k, std::uint8_t b, std::size_t hp_len = 32,
                            const std::string& section = "pair_evt") {
  qxd::QxdSection s(section);
  s.add_value("k", qxd::QxdType::text(qxd::Kind::x, k));
  s.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp_len, b)));
  qxd::QxdBuilder builder;
  builder.add_section(std::move(s));
  return builder.build().value();
}

}  // namespace qorvat::network::zemk::testing
