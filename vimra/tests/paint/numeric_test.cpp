/*
 * Pins down the numeric helpers at the inputs where plain C++ arithmetic is undefined, wraps or
 * depends on operand order. Conversions from float must saturate and turn NaN into 0, size
 * products must report overflow, and 64-bit sums must stop at the limits. The expected values are
 * written out by hand, so they do not depend on the helpers.
 */
#include "vimra/paint/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimra::paint {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Numeric, TruncationSaturatesAndTakesNaNToZero) {
  struct Case {
    float v;
    std::int64_t i64;
    std::int32_t i32;
    std::uint32_t u32;
    std::uint8_t u8;
  };
  // A plain cast of a float outside the target's range is undefined behaviour, so each width is
  // tried beyond its limits. Negative values become 0 in the unsigned types, and 256 is the first
  // whole number that trunc_u8 has to cut to 255.
  const Case cases[] = {
      {0.0f, 0, 0, 0, 0},
      {2.9f, 2, 2, 2, 2},
      {-2.9f, -2, -2, 0, 0},
      {-0.5f, 0, 0, 0, 0},
      {255.99f, 255, 255, 255, 255},
      {256.0f, 256, 256, 256, 255},
      {3e9f, 3000000000, std::numeric_limits<std::int32_t>::max(), 3000000000u, 255},
      {-3e9f, -3000000000, std::numeric_limits<std::int32_t>::min(), 0, 0},
      {1e30f, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::uint32_t>::max(), 255},
      {-1e30f, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min(), 0,
       0},
      {kInf, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::uint32_t>::max(), 255},
      {-kInf, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min(), 0, 0},
      {kNaN, 0, 0, 0, 0},
      // The largest float below 2^31 and 2^31 itself.
      {2147483520.0f, 2147483520, 2147483520, 2147483520u, 255},
      {2147483648.0f, 2147483648, std::numeric_limits<std::int32_t>::max(), 2147483648u, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(trunc_i64(c.v), c.i64);
    EXPECT_EQ(trunc_i32(c.v), c.i32);
    EXPECT_EQ(trunc_u32(c.v), c.u32);
    EXPECT_EQ(trunc_u8(c.v), c.u8);
  }
  EXPECT_EQ(trunc_size(1e30f), std::numeric_limits<std::size_t>::max());
  // This is 2^64 - 2^40, the largest float below 2^64, so it must convert exactly and not
  // saturate.
  EXPECT_EQ(trunc_size(18446742974197923840.0f), 18446742974197923840u);  // below 2^64
}

TEST(Numeric, RoundingTakesHalvesAwayFromZero) {
  // 2.5 gives 3, where rounding to even would give 2. Adding 0.5 and truncating would fail on the
  // negative side, turning -2.51 into -2.
  const std::pair<float, std::int32_t> cases[] = {{0.5f, 1},  {1.5f, 2},  {2.5f, 3},  {-0.5f, -1},
                                                  {-2.5f, -3}, {2.49f, 2}, {-2.51f, -3}, {kNaN, 0},
                                                  {1e20f, std::numeric_limits<std::int32_t>::max()}};
  for (auto [v, want] : cases) EXPECT_EQ(round_sat<std::int32_t>(v), want) << v;
}

TEST(Numeric, MinAndMaxIgnoreANaNOperand) {
  // Both orders are tried because a bare comparison with NaN is false and would return NaN for one
  // of them.
  EXPECT_EQ(max_f32(kNaN, 3.0f), 3.0f);
  EXPECT_EQ(max_f32(3.0f, kNaN), 3.0f);
  EXPECT_EQ(min_f32(kNaN, -3.0f), -3.0f);
  EXPECT_EQ(min_f32(-3.0f, kNaN), -3.0f);
  EXPECT_EQ(max_f32(1.0f, 2.0f), 2.0f);
  EXPECT_EQ(min_f32(1.0f, 2.0f), 1.0f);
  EXPECT_TRUE(std::isnan(max_f32(kNaN, kNaN)));
  // A NaN ends at the lower bound, so the clamp's result can be used as a number.
  EXPECT_EQ(clamp_f32(kNaN, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(clamp_f32(7.0f, 0.0f, 1.0f), 1.0f);
}

TEST(Numeric, SizeProductsAreChecked) {
  EXPECT_EQ(checked_mul(1u << 20, 1u << 20), std::optional<std::uint64_t>(1ull << 40));
  // The product is exactly 2^64, which would wrap to 0.
  EXPECT_EQ(checked_mul(1ull << 32, 1ull << 32), std::nullopt);
  EXPECT_TRUE(holds_area(12, 4, 3));
  EXPECT_FALSE(holds_area(11, 4, 3));
  // A stated size whose product wraps to something small must not pass.
  EXPECT_FALSE(holds_area(16, (1ull << 32) + 1, 1ull << 32));
  EXPECT_EQ(add_sat(std::numeric_limits<std::int64_t>::max(), 1), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(add_sat(std::numeric_limits<std::int64_t>::min(), -1), std::numeric_limits<std::int64_t>::min());
  // A plain cast of this value would give -1.
  EXPECT_EQ(to_i64_sat(~0ull), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace vimra::paint
