/*
 * Pins down how text becomes lines of placed glyphs. Several tests lay out a short string through
 * the shared renderer and read back byte ranges, positions, baselines and repaired text. Glyphs
 * are stored in the order they appear on the line, while start and end point into the text, so the
 * two orders part wherever text runs right to left. The other tests need no renderer: they cover
 * the metrics a buffer accepts and the split of a position into a whole pixel and a quarter-pixel
 * bin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/text_fixture.hpp"
#include "vimra/text/layout.hpp"

namespace vimra::text {
namespace {

using testing::full_renderer;

TEST(TextLayout, RefusesUnusableMetrics) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (Metrics m : {Metrics{0, 0}, Metrics{10, 0}, Metrics{0, 12}, Metrics{-1, 12},
                    Metrics{nan, 12}, Metrics{10, nan}, Metrics{inf, 12}})
    EXPECT_FALSE(LayoutBuffer::create(m)) << m.font_size << " " << m.line_height;
  EXPECT_TRUE(LayoutBuffer::create({10, 12}));
}

TEST(TextLayout, SubpixelBins) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    float pos;
    std::int32_t pixel;
    int bin;
  };
  // A position goes to the nearest quarter, written as pixel + bin / 4 with the bin never
  // negative. So 0.875 rounds up to pixel 1, bin 0, and -0.2 goes to -0.25, which is pixel -1, bin
  // 3. NaN gives 0, and values beyond the integer range stop at its ends, since converting them
  // directly is undefined in C++.
  const Case cases[] = {
      {0.0f, 0, 0},    {0.1f, 0, 0},    {0.125f, 0, 1},  {0.3f, 0, 1},   {0.5f, 0, 2},
      {0.8f, 0, 3},    {0.875f, 1, 0},  {2.9f, 3, 0},    {7.25f, 7, 1},  {-0.1f, 0, 0},
      {-0.2f, -1, 3},  {-0.5f, -1, 2},  {-0.7f, -1, 1},  {-0.9f, -1, 0}, {-3.25f, -4, 3},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},   {1e20f, kMax, 0},
      {-1e20f, kMin, 0}, {std::numeric_limits<float>::infinity(), kMax, 0},
  };
  for (const Case& c : cases) {
    SubpixelPosition p = subpixel_position(c.pos);
    EXPECT_EQ(p.pixel, c.pixel) << c.pos;
    EXPECT_EQ(p.bin, c.bin) << c.pos;
  }
}

TEST(TextLayout, LinesAtLineBreaks) {
  TextRenderer& r = full_renderer();
  auto layout = r.layout("a\nbb\r\ncc\rdd\u2028e", Attrs{"Open Sans"}, {10, 12});
  ASSERT_TRUE(layout);
  auto lines = layout->lines();
  ASSERT_EQ(lines.size(), 5u);
  const std::size_t counts[] = {1, 2, 2, 2, 1};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].glyphs.size(), counts[i]) << i;
    EXPECT_FLOAT_EQ(lines[i].top, 12.0f * float(i));
    EXPECT_FLOAT_EQ(lines[i].height, 12.0f);
    EXPECT_GT(lines[i].baseline, lines[i].top);
    EXPECT_LT(lines[i].baseline, lines[i].top + 12.0f);
    if (!lines[i].glyphs.empty()) {
      EXPECT_FLOAT_EQ(lines[i].glyphs[0].x, 0.0f);
    }
  }
  // Each glyph covers its own character's bytes.
  EXPECT_EQ(lines[1].glyphs[0].start, 2u);
  EXPECT_EQ(lines[1].glyphs[1].end, 4u);
  // The carriage return and line feed at bytes 4 and 5 make one break, so the third line starts at
  // 6.
  EXPECT_EQ(lines[2].glyphs[0].start, 6u);

  // A final break opens one more, empty line, and empty text still has a line.
  auto trailing = r.layout("a\n", Attrs{"Open Sans"}, {10, 12});
  ASSERT_EQ(trailing->lines().size(), 2u);
  EXPECT_TRUE(trailing->lines()[1].glyphs.empty());
  auto empty = r.layout("", Attrs{"Open Sans"}, {10, 12});
  ASSERT_EQ(empty->lines().size(), 1u);
  EXPECT_TRUE(empty->lines()[0].glyphs.empty());
}

TEST(TextLayout, BaselineCentresTheFacesExtentInTheLine) {
  TextRenderer& r = full_renderer();
  auto layout = r.layout("Hx", Attrs{"Open Sans"}, {10, 12});
  const Face* face = r.fonts().db().face(layout->lines()[0].glyphs[0].face);
  const float scale = 10.0f / float(face->units_per_em());
  const float ascent = face->ascender() * scale, descent = face->descender() * scale;
  // The descent counts as a positive distance here. With an ascent of 8 and a descent of 2, a line
  // of 12 leaves 1 on each side and the baseline falls at 9.
  EXPECT_FLOAT_EQ(layout->lines()[0].baseline, (12 - (ascent + descent)) / 2 + ascent);
}

TEST(TextLayout, RightToLeftRunsAreReversed) {
  // Latin, then Hebrew (right to left), then Latin: the Hebrew letters run right to left.
  auto layout = full_renderer().layout("ab \u05D0\u05D1\u05D2 cd", Attrs{"Open Sans"}, {10, 12});
  auto glyphs = layout->lines()[0].glyphs;
  ASSERT_EQ(glyphs.size(), 9u);
  std::vector<std::uint32_t> starts;
  for (const LayoutGlyph& g : glyphs) starts.push_back(g.start);
  // Bytes: a b space (0..2), alef 3, bet 5, gimel 7, space 9, c 10, d 11.
  EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 1, 2, 7, 5, 3, 9, 10, 11}));
  // An odd level marks a right-to-left run.
  EXPECT_EQ(glyphs[3].level % 2, 1);
  EXPECT_EQ(glyphs[0].level, 0);
  for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_GT(glyphs[i].x, glyphs[i - 1].x);
}

TEST(TextLayout, ArabicIsShapedRightToLeft) {
  auto layout = full_renderer().layout("\u0645\u0631\u062D\u0628\u0627", Attrs{"Open Sans"},
                                       {20, 24});
  auto glyphs = layout->lines()[0].glyphs;
  // Shaping can join letters into one glyph, so only the two ends are checked, not a count.
  ASSERT_FALSE(glyphs.empty());
  EXPECT_EQ(glyphs.front().level % 2, 1);
  // Leftmost is the last letter (alef, byte 8); rightmost the first (meem, byte 0).
  EXPECT_EQ(glyphs.front().start, 8u);
  EXPECT_EQ(glyphs.back().start, 0u);
}

TEST(TextLayout, IllFormedBytesBecomeReplacementCharacters) {
  // The literal is split after \xFF because the hex escape would take the following b as another
  // digit, and the zero byte is added apart because it would end the literal's text. The cut-off
  // E2 82 becomes one replacement, C0 80 becomes two.
  const std::string bytes = std::string("a\xFF" "b\xE2\x82") + std::string(1, '\0') + "\xC0\x80";
  auto layout = full_renderer().layout(bytes, Attrs{"Open Sans"}, {10, 12});
  EXPECT_EQ(layout->text(), std::string("a\uFFFD" "b\uFFFD") + std::string(1, '\0') +
                                "\uFFFD\uFFFD");
  EXPECT_EQ(layout->lines()[0].glyphs.size(), 7u);
  // Surrogates and code points past U+10FFFF are ill-formed too, byte by byte.
  auto beyond =
      full_renderer().layout("\xED\xA0\x80|\xF4\x90\x80\x80", Attrs{"Open Sans"}, {10, 12});
  EXPECT_EQ(beyond->text(), "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(TextLayout, PhysicalPositionAddsOffsetAndTruncatesVertically) {
  LayoutGlyph g;
  g.x = 3.0f;
  // Offsets are in ems, so 0.05 at size 10 moves the glyph by 0.5 pixels; the vertical one is
  // subtracted.
  g.x_offset = 0.05f;
  g.y_offset = 0.1f;
  g.font_size = 10.0f;
  PhysicalGlyph p = g.physical(100.4f, 20.9f);
  EXPECT_EQ(p.x, 104);  // 100.4 + 3 + 0.5 = 103.9: next pixel, bin 0
  EXPECT_EQ(p.key.x_bin, 0);
  EXPECT_EQ(p.y, 19);  // trunc(20.9 - 1) = 19
  EXPECT_EQ(p.key.y_bin, 0);
  EXPECT_EQ(g.physical(100.3f, 0).key.x_bin, 3);  // 103.8
  EXPECT_EQ(p.key.size_bits, std::bit_cast<std::uint32_t>(10.0f));
}

}  // namespace
}  // namespace vimra::text
