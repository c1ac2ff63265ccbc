#pragma once
// Sleeping on a clock until a monotonic deadline: a sleep that ends early (a
// signal, a short sleep of the clock) is followed by one for the rest, and a
// stop request ends the wait within one slice.

#include <chrono>
#include <stop_token>

#include "base/clock.hpp"

namespace qorvat::network::traverse {

inline constexpr std::chrono::milliseconds kSleepSlice{200};

// False when `stop` was requested before the deadline.
inline bool sleep_until(base::Clock& clock, base::Clock::Monotonic deadline, const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    const auto now = clock.monotonic_now();
    if (now >= deadline) return true;
    const auto rest = deadline - now;
    clock.sleep_for(stop.stop_possible() ? std::min<std::chrono::nanoseconds>(rest, kSleepSlice) : rest);
  }
  return false;
}

}  // namespace qorvat::network::traverse
