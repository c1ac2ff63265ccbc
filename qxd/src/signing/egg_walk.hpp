#pragma once
// The walk over an egg list, written once for the parser and the signature check:
// each egg's scheme and signature (a view inside the list) in stored order, with
// parse_egg_list's errors. It allocates nothing but an error's text.

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace qxd::detail {

template <class Visit>
std::expected<void, std::string> walk_egg_list(base::ByteView bytes, Visit&& visit) {
  if (bytes.empty()) return std::unexpected("egg list: empty");
  base::ByteReader r(bytes);
  const std::uint8_t count = *r.u8();
  if (count == 0) return std::unexpected("egg list: no eggs");
  std::array<bool, 256> seen{};
  for (unsigned i = 0; i < count; ++i) {
    if (r.remaining() < 5) return std::unexpected("egg list: truncated egg");
    const std::uint8_t scheme = *r.u8();
    const std::uint32_t length = *r.u32_le();
    const auto signature = r.take(length);
    if (!signature) return std::unexpected("egg list: truncated signature");
    if (seen[scheme]) return std::unexpected("egg list: duplicate scheme");
    seen[scheme] = true;
    visit(scheme, base::ByteView(*signature));
  }
  if (!r.at_end()) return std::unexpected("egg list: trailing bytes");
  return {};
}

}  // namespace qxd::detail
