/*
 * Picks the next toggle 0 to 300 milliseconds ahead with xorshift, first replacing a zero state,
 * which it could never leave.
 */
#include "vimra/widgets/blink.hpp"

#include <chrono>

namespace vimra::widgets {

void Blink::restart(base::Clock::Monotonic now) noexcept {
  if (state == 0) state = kFirstState;
  state = xorshift32(state);
  next_toggle = now + std::chrono::milliseconds(state % 301);
}

}  // namespace vimra::widgets
