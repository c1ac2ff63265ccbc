/*
 * Checks the text rows built for lessons, in which a quantity appears as a number of doublings
 * with an arrow for its sign. A single ratio is tested first, then speeds, temperatures and masses
 * divided by a unit, then pairs of counts. The row functions take a list and the index of the
 * first label, and pair labels with values by position.
 */
#include "qorvat/text/lesson_rows.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;

TEST(LessonRows, SignedDoublingLabels) {
  // Logarithms are rounded down, not toward zero: log2(1.5) is about 0.58 and gives 0, log2(0.001)
  // is about -9.97 and gives -10, the digit X. 40 is 3*12 + 4, hence 34. Zero and NaN have no
  // usable logarithm and take the lowest 32-bit value, -2^31.
  const std::pair<double, std::string> cases[] = {
      {1.5, "↑" + glyphs("0") + "  ↑Zil"},
      {0.001, "↓" + glyphs("X") + "  ↓Stela"},
      {std::ldexp(1.0, 40), "↑" + glyphs("34") + "  ↑Ter Tera"},
      {0.0, "↓" + glyphs("4EE2308X8") + "  ↓Tera Stelor Stelor Zilor Ter Zil Lunor Stela Lunor"},
      {std::nan(""), "↓" + glyphs("4EE2308X8") + "  ↓Tera Stelor Stelor Zilor Ter Zil Lunor Stela Lunor"},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(signed_doubling_label(x), want) << x;
}

TEST(LessonRows, PhysicalRowsDivideByTheirUnitAndTakeTheirLabels) {
  // The first speed is one whole unit, so its logarithm is 0. The second is about 4.67e-9 units,
  // between 2^-28 and 2^-27, and rounds down to -28, written 24. Its label comes from being second
  // in the list, not from its size.
  const double speeds[] = {299'792'458.0, 1.4};
  EXPECT_EQ(speed_lesson_rows(speeds, 0),
            (std::vector<std::string>{"↑" + glyphs("0") + "  ↑Zil  light",
                                      "↓" + glyphs("24") + "  ↓Zilor Tera  the Sun round the galaxy"}));
  const double rooms[] = {293.0};
  EXPECT_EQ(temperature_lesson_rows(rooms, 3),
            (std::vector<std::string>{"↑" + glyphs("10") + "  ↑Zila Zil  a room"}));
  // 7E is 7*12 + 11 = 95, so 70 lies between 2^95 and 2^96 units. The label index 6 picks the
  // seventh label for the first row.
  const double people[] = {70.0};
  EXPECT_EQ(mass_lesson_rows(people, 6),
            (std::vector<std::string>{"↑" + glyphs("7E") + "  ↑Luna Stelor  a person"}));
  // Past the end of the label list the row ends in its two spaces.
  EXPECT_EQ(speed_lesson_rows(speeds, 7)[0], "↑" + glyphs("0") + "  ↑Zil  ");
  EXPECT_TRUE(mass_lesson_rows({}, 0).empty());
}

TEST(LessonRows, GradeRows) {
  // The second figure fits log2(1 + a + b): {4, 4} gives log2(9), about 3.17, and 0.17*12 is about
  // 2, hence 3·2. The first figure compares the two sides, pointing up when the first count is
  // larger, down when the second is, and up with 0·0 when they are equal.
  const std::pair<std::uint64_t, std::uint64_t> grades[] = {{0, 0}, {1, 0}, {0, 1}, {4, 4}};
  EXPECT_EQ(grade_lesson_rows(grades, 0),
            (std::vector<std::string>{
                "↑" + glyphs("0·0") + "  " + glyphs("0·0") + "  nothing yet",
                "↑" + glyphs("1·0") + "  " + glyphs("1·0") + "  one person vouched",
                "↓" + glyphs("1·0") + "  " + glyphs("1·0") + "  three people",
                "↑" + glyphs("0·0") + "  " + glyphs("3·2") + "  seven people",
            }));
  EXPECT_TRUE(grade_lesson_rows({}, 0).empty());
  // Counts near 2^64 neither overflow nor lose their row.
  const std::pair<std::uint64_t, std::uint64_t> huge[] = {{~std::uint64_t{0}, ~std::uint64_t{0}}};
  // 1 + a + b is 2^65 - 1 here, which does not fit in 64 bits; the expected 55 is 5*12 + 5 = 65.
  // The label index is the largest 32-bit value and lies past the labels, so the row ends in its
  // two spaces.
  EXPECT_EQ(grade_lesson_rows(huge, 0xFFFF'FFFF)[0],
            "↑" + glyphs("0·0") + "  " + glyphs("55·0") + "  ");
}

}  // namespace
}  // namespace qorvat::text
