#include "logging/orven_clock.hpp"

#include <chrono>
#include <limits>

namespace logging {
namespace {

constexpr __int128 kEpochOffsetNs = static_cast<__int128>(14'182'940) * 1'000'000'000;

__int128 floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t orven_ticks(base::Clock::Wall wall) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
  __int128 scaled = (static_cast<__int128>(ns) + kEpochOffsetNs) * kTicksPerSecond;
  __int128 ticks = floor_div(scaled + 500'000'000, 1'000'000'000);
  if (ticks > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (ticks < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ticks);
}

std::int64_t orven_now(base::Clock& clock) { return orven_ticks(clock.wall_now()); }

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace logging
