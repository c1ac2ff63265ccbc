/*
 * Checks how numbers become text in the three display bases: 10, 16 and dozenal, which is also
 * used for other base values. Integer, count and permille formatting read the base set by a
 * BaseScope, while the functions named for dozenal are called without one. Counts and real numbers
 * in dozenal are shown as base-two logarithms, plain integers digit by digit. Many cases sit at
 * the limits of the integer types or at NaN, infinity and zero, where a result is clamped or
 * replaced.
 */
#include "qorvat/text/number_format.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;

using testing::kU64Max;
// Its magnitude, 2^31, does not fit in an int32_t, so formatting it cannot rely on negating the
// value in 32 bits.
constexpr std::int32_t kI32Min = std::numeric_limits<std::int32_t>::min();

struct BaseCase {
  std::uint8_t base;
  std::uint64_t n;
  std::string want;
};

TEST(NumberFormat, IntegersFollowTheDisplayBase) {
  const BaseCase cases[] = {
      {10, 25, "25"},
      {16, 25, "19"},
      {12, 25, glyphs("21")},
      {12, 0, glyphs("0")},
      {16, 0, "0"},
      {16, 0xABCDEF, "ABCDEF"},
      {11, 25, glyphs("21")},  // anything but 10 and 16 is dozenal
      {0, 25, glyphs("21")},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    // The values in this table fit in 32 bits, so the cast loses nothing and both widths must give
    // the same text.
    EXPECT_EQ(format_u32_in_base(static_cast<std::uint32_t>(c.n)), c.want) << int(c.base);
    EXPECT_EQ(format_u64_in_base(c.n), c.want) << int(c.base);
  }
}

TEST(NumberFormat, WideAndSignedIntegers) {
  const BaseCase wide[] = {
      {10, kU64Max, "18446744073709551615"},
      {16, kU64Max, "FFFFFFFFFFFFFFFF"},
      {12, kU64Max, glyphs("41X792678515120367")},  // clamped to 2^63 - 1
  };
  for (const auto& c : wide) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_u64_in_base(c.n), c.want);
  }
  struct SignedCase {
    std::uint8_t base;
    std::int32_t n;
    std::string want;
  };
  const SignedCase signed_cases[] = {
      {10, -5, "-5"},  {16, -5, "-5"}, {12, -5, "-" + glyphs("5")},
      {10, 7, "7"},    {16, kI32Min, "-80000000"}, {12, kI32Min, "-" + glyphs("4EE2308X8")},
  };
  for (const auto& c : signed_cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_i32_in_base(c.n), c.want) << c.n;
  }
}

TEST(NumberFormat, CountsAreDoublingCountsInDozenal) {
  // The logarithm is cut, not rounded: log2(5) is about 2.3219, 0.3219*12 gives 3 and the rest
  // 0.863*12 gives X. Fractional results here have three digits in total, so log2(1000000), about
  // 19.93, keeps one place as 17.E. Exact powers of two have no fraction. In base 16 a count above
  // 32 bits is held at FFFFFFFF, while base 10 shows it in full.
  const BaseCase cases[] = {
      {12, 1, glyphs("0")},
      {12, 2, glyphs("1")},
      {12, 3, glyphs("1.70")},
      {12, 4, glyphs("2")},
      {12, 5, glyphs("2.3X")},
      {12, 12, glyphs("3.70")},
      {12, 1'000'000, glyphs("17.E")},
      {12, 1'048'576, glyphs("18")},
      {12, kU64Max, glyphs("54")},  // converts to exactly 2^64
      {12, 0, "empty"},
      {10, 0, "0"},
      {10, 5'000'000'000, "5000000000"},
      {16, 0, "0"},
      {16, 255, "FF"},
      {16, 5'000'000'000, "FFFFFFFF"},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_count(c.n), c.want) << int(c.base) << " " << c.n;
  }
}

TEST(NumberFormat, Permille) {
  // Digits are cut, not rounded. In base 16, 333 gives 0.333*4096 = 1363.97, so 1363 or 553. In
  // dozenal, two places give 0.333*144 = 47.95, so 47 or 3E, and a trailing zero is dropped. Small
  // values get more places: 1 gives 0.001*20736 = 20.7, so 20 or 0018, where two places would show
  // nothing but zeros.
  const BaseCase cases[] = {
      {10, 1000, "100%"},   {10, 333, "33%"},     {10, 5, "0%"},
      {16, 1000, "1.000"},  {16, 1, "0.004"},     {16, 333, "0.553"},
      {16, 999, "0.FFB"},   {12, 1000, glyphs("1·")},
      {12, 0, glyphs("·0")}, {12, 250, glyphs("·3")}, {12, 333, glyphs("·3E")},
      {12, 1, glyphs("·0018")}, {12, 5, glyphs("·0087")}, {12, 999, glyphs("·EE")},
      {12, 500, glyphs("·6")},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_permille(c.n), c.want) << int(c.base) << " " << c.n;
  }
}

TEST(NumberFormat, DozenalDigitsArrowsAndWords) {
  EXPECT_EQ(dozenal_digits(0), glyphs("0"));
  EXPECT_EQ(dozenal_digits(0xFFFF'FFFF), glyphs("9EX461593"));
  EXPECT_EQ(format_signed_dozenal_arrow(0), "↑" + glyphs("0"));
  EXPECT_EQ(format_signed_dozenal_arrow(-13), "↓" + glyphs("11"));
  EXPECT_EQ(format_signed_dozenal_arrow(kI32Min), "↓" + glyphs("4EE2308X8"));

  // One word per dozenal digit, highest first: 2026 is 1*1728 + 2*144 + 0*12 + 10, so the inner
  // zero needs its own word.
  const std::pair<std::uint32_t, std::string> words[] = {
      {0, "Zil"}, {12, "Zila Zil"}, {2026, "Zila Zilor Zil Stela"}, {11, "Stelor"}};
  for (const auto& [n, want] : words) EXPECT_EQ(dozenal_words(n), want);
  EXPECT_EQ(format_signed_dozenal_words(5), "↑Teror");
  EXPECT_EQ(format_signed_dozenal_words(-13), "↓Zila Zila");
  EXPECT_EQ(format_signed_dozenal_words(0), "↑Zil");

  // Unlike dozenal_words, this puts no space between the words of neighbouring digits. Surrounding
  // text, the dot and the two control bytes below pass through unchanged.
  EXPECT_EQ(dozenal_glyphs_to_words(glyphs("10")), "ZilaZil");
  EXPECT_EQ(dozenal_glyphs_to_words("age " + glyphs("26·4X") + " ✓"), "age ZilorLun·TeraStela ✓");
  EXPECT_EQ(dozenal_glyphs_to_words("\x0F\x1C"), "\x0F\x1C");
}

TEST(NumberFormat, RealDoublingCounts) {
  struct Case {
    double x;
    std::uint32_t places;
    std::string want;
  };
  const std::string floor_text = "↓" + glyphs("4EE2308X8");
  // log2(1420407826) is about 30.4037: 30 is 26 in dozenal, 0.4037*12 gives 4, and the rest gives
  // X. Below one, the logarithm is rounded down to a whole number and shown without places, so
  // 0.3, at about -1.74, gives 2 with a down arrow. Zero, negative numbers and NaN share the
  // lowest value.
  const Case cases[] = {
      {1'420'407'826.0, 1, glyphs("26·4")},
      {1'420'407'826.0, 2, glyphs("26·4X")},
      {1.0, 1, glyphs("0·0")},
      {2.0, 2, glyphs("1·00")},
      {0.5, 1, "↓" + glyphs("1")},
      {0.99, 1, "↓" + glyphs("1")},
      {0.3, 1, "↓" + glyphs("2")},
      {0.0, 1, floor_text},
      {-1.0, 1, floor_text},
      {std::nan(""), 1, floor_text},
      {std::numeric_limits<double>::infinity(), 1, dozenal_digits(0xFFFF'FFFF) + glyphs("·0")},
  };
  for (const auto& c : cases) EXPECT_EQ(format_real_dozenal(c.x, c.places), c.want) << c.x;
}

TEST(NumberFormat, FractionsOfAWhole) {
  struct Case {
    double x;
    std::uint32_t places;
    std::string want;
  };
  // The whole part is removed by rounding down, so 5.25 leaves 0.25 and -0.25 leaves 0.75, written
  // 90. Digits are cut: 0.999999*20736 is 20735.98 and stays EEEE. 17 places is the limit for
  // 64-bit arithmetic, since 12^17 fits in 64 bits and 12^18 does not.
  const Case cases[] = {
      {0.5, 4, glyphs("·6000")},
      {1.0 / 3.0, 4, glyphs("·4000")},  // the guard lifts 6911.99... to 6912
      {0.999999, 4, glyphs("·EEEE")},
      {-0.25, 2, glyphs("·90")},
      {5.25, 1, glyphs("·3")},
      {-1e-20, 3, glyphs("·000")},  // rounds up to a whole and wraps
      {std::nan(""), 2, glyphs("·00")},
      {0.5, 17, glyphs("·60000000000000000")},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fraction_dozenal(c.x, c.places), c.want) << c.x;
}

}  // namespace
}  // namespace qorvat::text
