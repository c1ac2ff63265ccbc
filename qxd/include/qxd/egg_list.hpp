#pragma once
// Egg lists: one signature per signature scheme ("eggs"), carried as the gm value of a
// signed document and also used outside documents. Layout: a count byte, then per egg
// its scheme byte, its signature length as u32 little-endian and the signature.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace qxd {

struct Egg {
  std::uint8_t scheme = 0;
  base::Bytes signature;
  friend bool operator==(const Egg&, const Egg&) = default;
};
using EggList = std::vector<Egg>;

// A reserved egg: its scheme and the exact length of that scheme's signature.
struct EggSlot {
  std::uint8_t scheme = 0;
  std::size_t length = 0;
  friend bool operator==(const EggSlot&, const EggSlot&) = default;
};

// The list bytes, eggs in the given order; an empty list is the single byte 0. Adds no
// check of its own: the count is the low 8 bits of the egg count.
base::Bytes encode_egg_list(std::span<const Egg> eggs);

// The eggs in stored order, or the first problem: "egg list: empty", "egg list: no
// eggs", "egg list: truncated egg", "egg list: truncated signature", "egg list:
// duplicate scheme", "egg list: trailing bytes". Any scheme byte is accepted.
std::expected<EggList, std::string> parse_egg_list(base::ByteView bytes);

}  // namespace qxd
