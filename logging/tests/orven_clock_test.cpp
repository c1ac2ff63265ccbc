#include <gtest/gtest.h>

#include <limits>

#include "logging/orven_clock.hpp"

namespace logging {
namespace {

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
