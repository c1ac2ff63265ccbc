#pragma once
// The timer that paces the caret blink of the text widgets: after each restart
// the caret changes at a random moment up to 300 ms ahead.

#include <cstdint>
#include <optional>

#include "base/clock.hpp"

namespace vimra::widgets {

// One step of the 32-bit xorshift generator: x ^= x << 13, x ^= x >> 17, x ^= x << 5.
constexpr std::uint32_t xorshift32(std::uint32_t x) noexcept {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

class Blink {
 public:
  // 0 is the generator's fixed point (every delay 0 ms): a new Blink never
  // starts there.
  static constexpr std::uint32_t kFirstState = 0x9E3779B9u;

  explicit Blink(std::uint32_t first = kFirstState) noexcept : state(first == 0 ? kFirstState : first) {}

  // Steps the generator and sets the next toggle to now + (state mod 301) ms.
  void restart(base::Clock::Monotonic now) noexcept;
  // True when a toggle is set and has come.
  bool due(base::Clock::Monotonic now) const noexcept { return next_toggle && *next_toggle <= now; }

  // Absent while no caret blinks.
  std::optional<base::Clock::Monotonic> next_toggle;
  std::uint32_t state;
};

}  // namespace vimra::widgets
