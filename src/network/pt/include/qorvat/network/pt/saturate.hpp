#pragma once
// Float-to-integer conversions that saturate instead of overflowing: NaN gives 0,
// values below the range its floor, values above it its ceiling.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qorvat::network::pt {

// Truncated toward zero into [0, 4294967295].
inline std::uint32_t saturating_u32(double x) {
  if (std::isnan(x) || x <= 0.0) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(x);
}

// Seconds to nanoseconds, truncated, within [0, the largest duration].
inline std::chrono::nanoseconds seconds_to_duration(double seconds) {
  using R = std::chrono::nanoseconds::rep;
  if (std::isnan(seconds) || seconds <= 0.0) return std::chrono::nanoseconds(0);
  const double ns = seconds * 1e9;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (ns >= 9223372036854775808.0) return std::chrono::nanoseconds(std::numeric_limits<R>::max());
  return std::chrono::nanoseconds(static_cast<R>(ns));
}

inline double duration_seconds(std::chrono::nanoseconds d) { return static_cast<double>(d.count()) / 1e9; }

}  // namespace qorvat::network::pt
