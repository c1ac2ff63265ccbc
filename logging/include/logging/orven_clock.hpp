#pragma once
// Orven tick spans the log works with, and overflow-free arithmetic on ticks.

#include <cstdint>

namespace logging {

inline constexpr std::int64_t kTicksPerSecond = 1'420'407'826;
inline constexpr std::int64_t kTicks30s = 42'612'234'780;
inline constexpr std::int64_t kTicks24h = 122'723'236'166'400;
inline constexpr std::int64_t kTicks48h = 245'446'472'332'800;

// a - b, clamped to the signed 64-bit range instead of overflowing.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b);

}  // namespace logging
