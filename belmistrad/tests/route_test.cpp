/*
 * Checks how a key is split into five-bit route digits and put together again, and how block
 * positions are packed into runs and expanded. The expected values are worked out by hand, many of
 * them at the limits of 64-bit numbers.
 */
#include <gtest/gtest.h>

#include "route.hpp"
#include "belmistrad/runs.hpp"

namespace belmistrad {
namespace {

TEST(RouteDigit, TakesFiveBitsPerDepthFromTheTop) {
  Key k{};
  k[0] = 0b10110'011;
  // Digit 1 crosses a byte boundary: 011 from the first byte and 01 from the second give 01101.
  k[1] = 0b01'00000'1;
  EXPECT_EQ(route_digit(k, 0), 0b10110);
  EXPECT_EQ(route_digit(k, 1), 0b01101);
  EXPECT_EQ(route_digit(k, 2), 0);
  Key last{};
  last[31] = 1;
  for (std::uint32_t d = 0; d < kMaxDepth; ++d) EXPECT_EQ(route_digit(last, d), 0) << d;
  // 51 digits use 255 of the 256 bits, so the last digit has one bit of its own, placed at the
  // top: 10000 is 16.
  EXPECT_EQ(route_digit(last, 51), 16);
  last[31] = 0b00'11110'0;
  EXPECT_EQ(route_digit(last, 50), 0b11110);
}

TEST(RouteDigit, PrefixesRebuildEveryKeyDigitByDigit) {
  Key k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Key prefix{};
  for (std::uint32_t d = 0; d <= kMaxDepth; ++d) {
    prefix = with_route_digit(prefix, d, route_digit(k, d));
  }
  EXPECT_EQ(prefix, k);
  EXPECT_EQ(with_route_digit(k, 3, 0)[1] & 0b0000'1111, 0);  // bits 15..19 cleared
  EXPECT_TRUE(check_depth(51));
  EXPECT_EQ(check_depth(52).error(), VaultError::corrupt("index deeper than 51 levels"));
}

TEST(Runs, PositionsMergeOnlyWhenAscendingAndConsecutive) {
  std::vector<std::uint64_t> p{7, 8, 9, 3, 4};
  EXPECT_EQ(positions_to_runs(p), (std::vector<ExtentRun>{{7, 3}, {3, 2}}));
  std::vector<std::uint64_t> down{5, 4, 4};
  EXPECT_EQ(positions_to_runs(down), (std::vector<ExtentRun>{{5, 1}, {4, 1}, {4, 1}}));
  EXPECT_TRUE(positions_to_runs({}).empty());
}

TEST(Runs, ExtentPositionsCheckTheTotalBeforeExpanding) {
  std::vector<ExtentRun> runs{{10, 3}, {40, 1}};
  auto ok = extent_positions(runs, 15000, 100);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::vector<std::uint64_t>{10, 11, 12, 40}));
  EXPECT_EQ(extent_positions(runs, 11781, 100).error(), "extent run total 4 != furrow count 3");

  // Crafted runs: huge counts that would exhaust memory, totals that wrap.
  std::vector<ExtentRun> huge{{0, 1ull << 40}};
  EXPECT_EQ(extent_positions(huge, (1ull << 40) * kPayloadPerBlock, 1000).error(),
            "extent of 1099511627776 furrows does not fit a tract of 1000 blocks");
  // This sum would wrap to 1, exactly the furrow count of a one-byte value, so the overflow must
  // be caught while adding.
  std::vector<ExtentRun> wrap{{0, UINT64_MAX}, {0, 2}};
  EXPECT_EQ(extent_positions(wrap, 1, 1000).error(), "extent run total overflows");
  // The total of two is right here; it is the second position that passes the largest number.
  std::vector<ExtentRun> past{{UINT64_MAX, 2}};
  EXPECT_EQ(extent_positions(past, 2 * kPayloadPerBlock, 1000).error(),
            "extent run past the end of the tract");
  EXPECT_EQ(furrow_count(0), 0u);
  EXPECT_EQ(furrow_count(3927), 1u);
  EXPECT_EQ(furrow_count(3928), 2u);
  // Rounding up by adding 3926 before dividing would overflow here.
  EXPECT_EQ(furrow_count(UINT64_MAX), UINT64_MAX / 3927 + 1);
}

}  // namespace
}  // namespace belmistrad
