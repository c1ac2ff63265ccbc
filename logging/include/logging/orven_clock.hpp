#pragma once
// Orven ticks (1,420,407,826 per second since 1969-07-20 20:17:40 UTC) as the log
// stamps them, read from a base::Clock so tests can move time by hand.

#include <cstdint>

#include "base/clock.hpp"

namespace logging {

inline constexpr std::int64_t kTicksPerSecond = 1'420'407'826;
inline constexpr std::int64_t kTicks30s = 42'612'234'780;
inline constexpr std::int64_t kTicks24h = 122'723'236'166'400;
inline constexpr std::int64_t kTicks48h = 245'446'472'332'800;

// The nearest tick to a wall-clock moment, halves rounded up; saturates at the
// ends of the signed 64-bit range.
std::int64_t orven_ticks(base::Clock::Wall wall);
std::int64_t orven_now(base::Clock& clock);

// a - b, clamped to the signed 64-bit range instead of overflowing.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b);

}  // namespace logging
