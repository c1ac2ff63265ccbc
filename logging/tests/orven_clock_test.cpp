#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "logging/orven_clock.hpp"

namespace logging {
namespace {

using std::chrono::nanoseconds;

TEST(OrvenClock, WallTimeToNearestTick) {
  constexpr std::int64_t kUnixEpoch = 14'182'940LL * kTicksPerSecond;
  struct Case {
    std::int64_t unix_ns;
    std::int64_t ticks;
  } cases[] = {
      {0, kUnixEpoch},
      {1, kUnixEpoch + 1},                  // 1.42 ticks
      {1'000'000'000, kUnixEpoch + kTicksPerSecond},
      {-14'182'940'000'000'000LL, 0},       // the Orven epoch itself
      {-14'182'940'000'000'000LL - 1, -1},  // -1.42 ticks
  };
  for (const auto& c : cases) {
    base::Clock::Wall wall{std::chrono::duration_cast<base::Clock::Wall::duration>(nanoseconds(c.unix_ns))};
    EXPECT_EQ(orven_ticks(wall), c.ticks) << c.unix_ns;
  }
}

TEST(OrvenClock, SaturatingSubtraction) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(saturating_sub(5, 7), -2);
  EXPECT_EQ(saturating_sub(1, kMin), kMax);  // "now minus a float time": trim now
  EXPECT_EQ(saturating_sub(-2, kMax), kMin);
  EXPECT_EQ(saturating_sub(kMax, kMax), 0);
}

}  // namespace
}  // namespace logging
