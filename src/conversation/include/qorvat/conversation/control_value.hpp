#pragma once
// ControlValue: the typed control value a conversation row may carry instead of
// a message body. A tag 0 to 4 and, for tags 2 to 4, a sub-kind; which payload
// parts a value carries depends on both:
//   tag 1: ts
//   tag 2: id; sub-kinds 0 and 1 also nonce and an optional dev
//   tag 3: ctl_tag; sub-kinds 0 and 1 also num and nonce; sub-kind 0 also set
//   tags 0 and 4: nothing

#include <array>
#include <cstdint>
#include <optional>

namespace qorvat::conversation {

using Id32 = std::array<std::uint8_t, 32>;

struct ControlValue {
  std::uint8_t tag = 0;
  std::uint8_t sub_kind = 0;
  std::uint64_t ts = 0;
  std::array<std::uint8_t, 16> id{};
  Id32 nonce{};
  std::optional<Id32> dev;
  std::uint64_t num = 0;
  std::uint32_t ctl_tag = 0;
  std::uint8_t set = 0;

  friend bool operator==(const ControlValue&, const ControlValue&) = default;
};

}  // namespace qorvat::conversation
