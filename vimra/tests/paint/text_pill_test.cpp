// The checkbox's text pill: the width its words wrap to, the greedy wrap
// itself, the badge, and the id over the whole declared rectangle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/widgets/checkbox.hpp"

namespace vimra::paint {
namespace {

using testing::TestCanvas;

using text::testing::full_renderer;

// Uses the family and size that the painted lines are compared with, so widths measured here match
// the wrap's.
float measure(std::string_view s, float fs) {
  text::TextStyle style;
  style.family = "Open Sans";
  style.size = fs;
  return full_renderer().measure(s, style);
}

// A pill with id 4 centred on (110, 30). Its height of 10 is less than the text size of 16, so the
// badge, at least as tall as the text, sticks out above and below the declared rectangle.
widgets::Checkbox pill(std::string label, float width) {
  widgets::Checkbox c(4, std::move(label));
  c.text_size = 16;
  c.height = 10;
  c.width = width;
  c.centre_x = 110;
  c.centre_y = 30;
  return c;
}

TEST(TextPill, LineWidth) {
  // b = min(max(10, 16), 20.8) = 16: m = 200 − 16 − 12.8.
  EXPECT_FLOAT_EQ(pill_line_width(pill("", 200)), 171.2f);
  // The formula gives 10 − 16 − 12.8 = −18.8 here, so the lower bound of one text size takes over.
  EXPECT_FLOAT_EQ(pill_line_width(pill("", 10)), 16.0f);  // never below fs
  widgets::Checkbox tall = pill("", 200);
  tall.height = 40;  // the badge side caps at 1.3 fs
  EXPECT_FLOAT_EQ(pill_line_width(tall), 200 - 20.8f - 12.8f);
}

// The lines a greedy wrap at `room` must give: each line is the longest run of
// the remaining words whose joined text fits, and at least one word.
std::vector<std::string> wrap_by_prefixes(const std::vector<std::string>& words, float room, float fs) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < words.size()) {
    // The first word is taken without measuring it. That guarantees progress and leaves a word
    // wider than the room alone on its line.
    std::string line = words[i++];
    while (i < words.size() && measure(line + " " + words[i], fs) <= room) line += " " + words[i++];
    lines.push_back(line);
  }
  return lines;
}

TEST(TextPill, WrapsGreedilyAtTheLineWidth) {
  const std::vector<std::string> words = {"Show", "message", "previews", "in", "notifications", "even",
                                          "when", "the", "window", "is", "hidden", "behind", "others"};
  std::string label;
  // Single spaces between the words let the wrap recover exactly this list.
  for (const std::string& w : words) label += (label.empty() ? "" : " ") + w;
  const widgets::Checkbox c = pill(label, 200);
  const std::vector<std::string> lines = wrap_pill_words(full_renderer(), c);
  EXPECT_EQ(lines, wrap_by_prefixes(words, 171.2f, 16));
  // Fewer lines would leave the breaking hardly tested.
  ASSERT_GE(lines.size(), 3u);
  // Holds because no single word of this label is wider than the room; a wider one would stay
  // whole and exceed it.
  for (const std::string& line : lines) EXPECT_LE(measure(line, 16), 171.2f) << line;

  // Runs of Unicode white space count as one break; a word too wide stays whole.
  const widgets::Checkbox spaced = pill("a\u00A0\u00A0b\t\n c\u3000" + std::string(40, 'w'), 200);
  // No-break spaces, the tab and newline run and the ideographic space all separate words, and the
  // line is joined again with single spaces. The 40 letters exceed the room, so they move to a
  // line of their own unsplit.
  EXPECT_EQ(wrap_pill_words(full_renderer(), spaced), (std::vector<std::string>{"a b c", std::string(40, 'w')}));
  EXPECT_TRUE(wrap_pill_words(full_renderer(), pill("", 200)).empty());
  // U+2028 is white space too, so this label has no words and gives no lines, not one empty line.
  EXPECT_TRUE(wrap_pill_words(full_renderer(), pill(" \u2028 ", 200)).empty());
}

TEST(TextPill, IdCoversTheWholeDeclaredRectangle) {
  widgets::Checkbox c = pill("Sound", 200);  // rows [25, 35), columns [10, 210)
  TestCanvas canvas(240, 60);
  host::HitMask mask(240, 60);
  // The count outlives a single paint, so it is taken once beforehand and the later take sees this
  // paint alone.
  take_paint_count();
  paint_text_pill(c, canvas.view, std::nullopt, full_renderer(), &mask);
  EXPECT_EQ(take_paint_count(), 1u);
  for (std::size_t y = 0; y < 60; ++y)
    for (std::size_t x = 0; x < 240; ++x) {
      const bool inside = x >= 10 && x < 210 && y >= 25 && y < 35;
      // The id fills the rectangle even where neither badge nor text is drawn. The badge covers
      // rows 22 to 37, and its parts above 25 and below 34 get no id.
      ASSERT_EQ(mask.at(x, y), inside ? 4 : 0) << x << "," << y;
    }
  // Off the canvas's left and bottom edges the rectangle is cut at them.
  widgets::Checkbox edge = pill("Sound", 200);
  // The rectangle becomes columns [-50, 150) and rows [52, 62), so the mask must hold columns 0 to
  // 149 and rows 52 to 59.
  edge.centre_x = 50;
  edge.centre_y = 57;
  host::HitMask cut(240, 60);
  paint_text_pill(edge, canvas.view, std::nullopt, full_renderer(), &cut);
  EXPECT_EQ(cut.at(0, 52), 4);
  EXPECT_EQ(cut.at(149, 59), 4);
  EXPECT_EQ(cut.at(150, 59), 0);
  EXPECT_EQ(cut.at(0, 51), 0);
}

TEST(TextPill, BadgeFaceAndBacking) {
  // fs = 16, height 10: badge side 16 at (10, 22); margin 1; inner 14; face radii
  // trunc(min(7, 4.12)) = 4 and trunc(min(7, 2.06)) = 2; backing radii
  // min(8, trunc(5.12)) = 5 and min(8, trunc(2.56)) = 2; exponent 2.5.
  for (bool ticked : {false, true}) {
    widgets::Checkbox c = pill("", 200);
    c.ticked = ticked;
    c.custom_colour = 0xFF405060u;
    TestCanvas canvas(240, 60), want(240, 60);
    paint_text_pill(c, canvas.view, std::nullopt, full_renderer(), nullptr);
    // Painting goes front to back: the strokes of the tick come first, then the face, then the
    // backing under both. The expected canvas has to follow the same order.
    if (ticked) {
      // Both strokes are placed from the badge's middle, (18, 30), and turned by 45 degrees in
      // opposite directions.
      fill_rotated_rect(want.view, 0xFF13232Cu, std::nullopt, 10 + 8 - 0.14f * 16, 30 + 0.14f * 16, 0.32f * 16,
                        16.0f / 12, 0.7853982f);
      fill_rotated_rect(want.view, 0xFF13232Cu, std::nullopt, 10 + 8 + 0.06f * 16, 30 - 0.02f * 16, 8, 16.0f / 12,
                        -0.7853982f);
    }
    // The custom colour shows on the unticked face only; a ticked badge keeps its own fixed
    // colour.
    fill_squircle(want.pixels, 240, 60, 11, 23, 25, 37, {4, 2, 4, 2}, 2.5f,
                  SquircleColour::solid(ticked ? 0xFFE2DFB5u : 0xFF405060u));
    // The frame ties the two-tone line to the 16 × 16 badge instead of the whole canvas.
    fill_squircle(want.pixels, 240, 60, 10, 22, 26, 38, {5, 2, 5, 2}, 2.5f,
                  SquircleColour::backing().framed(10, 22, 16, 16));
    EXPECT_EQ(canvas.pixels, want.pixels) << ticked;
    // The squircle fills get only the pixels, so want.damage holds just the strokes. Unticked
    // there are none, and the damage must be exactly the badge's square.
    EXPECT_EQ(canvas.damage, ticked ? unite(PixelRect{10, 22, 26, 38}, want.damage) : (PixelRect{10, 22, 26, 38}));
  }
}

TEST(TextPill, LinesAreCentredOnThePill) {
  widgets::Checkbox c = pill("Show previews in notifications", 200);
  const std::vector<std::string> lines = wrap_pill_words(full_renderer(), c);
  ASSERT_EQ(lines.size(), 2u);
  TestCanvas canvas(240, 60), want(240, 60);
  paint_text_pill(c, canvas.view, PixelRect{0, 0, 240, 60}, full_renderer(), nullptr);
  // Line pitch 20: the two lines centred on y = 30 ± 10, from x = 10 + 16 + 8.
  text::TextStyle style;
  style.family = "Open Sans";
  style.size = 16;
  style.colour = 0xFF13232Cu;
  // The text is drawn before the badge, in keeping with the front-to-back order.
  full_renderer().draw(want.view, lines[0], style, std::nullopt, 34, 20);
  full_renderer().draw(want.view, lines[1], style, std::nullopt, 34, 40);
  // Without a tick or a custom colour the face takes this default.
  fill_squircle(want.pixels, 240, 60, 11, 23, 25, 37, {4, 2, 4, 2}, 2.5f, SquircleColour::solid(0xFFF9F7F6u));
  fill_squircle(want.pixels, 240, 60, 10, 22, 26, 38, {5, 2, 5, 2}, 2.5f,
                SquircleColour::backing().framed(10, 22, 16, 16));
  EXPECT_EQ(canvas.pixels, want.pixels);
}

TEST(TextPill, WrapsAgainWhenItsInputsChange) {
  // Each change of the pill paints as a fresh pill with the new values does.
  widgets::Checkbox kept = pill("Show previews in notifications", 200);
  TestCanvas first(240, 60);
  paint_text_pill(kept, first.view, std::nullopt, full_renderer(), nullptr);
  // Painting stores the wrapped lines in the pill itself, and the changes below test that this
  // stored wrap is not used once it is out of date.
  ASSERT_TRUE(kept.wrapped.has_value());
  EXPECT_EQ(kept.wrapped->lines, wrap_pill_words(full_renderer(), kept));
  const auto change_and_compare = [&](auto change) {
    change(kept);
    // The fresh pill has no stored wrap, so its paint shows what the current values give. Fields
    // are copied one by one because copying the whole pill would bring the stored lines along.
    widgets::Checkbox fresh = pill("", 200);
    fresh.label = kept.label;
    fresh.width = kept.width;
    fresh.height = kept.height;
    fresh.text_size = kept.text_size;
    TestCanvas a(240, 60), b(240, 60);
    paint_text_pill(kept, a.view, std::nullopt, full_renderer(), nullptr);
    paint_text_pill(fresh, b.view, std::nullopt, full_renderer(), nullptr);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(kept.wrapped->lines, wrap_pill_words(full_renderer(), fresh));
  };
  change_and_compare([](widgets::Checkbox& c) { c.label = "Sound on"; });
  // Going back to the first label must replace the lines stored for the second.
  change_and_compare([](widgets::Checkbox& c) { c.label = "Show previews in notifications"; });
  change_and_compare([](widgets::Checkbox& c) { c.width = 120; });
  change_and_compare([](widgets::Checkbox& c) { c.text_size = 12; });
  // The changes add up, so the text size is 12 by now. The badge side grows from 12 to its cap of
  // 15.6, which narrows the line width by 3.6: height alone has to cause a new wrap.
  change_and_compare([](widgets::Checkbox& c) { c.height = 30; });
}

TEST(TextPill, ClipHoldsEverything) {
  widgets::Checkbox c = pill("Show message previews", 200);
  c.ticked = true;
  TestCanvas canvas(240, 60);
  // This cuts the badge, at columns 10 to 25 and rows 22 to 37, on its left and bottom, and the
  // text, which starts at x = 34, on its right.
  const PixelRect clip{15, 0, 60, 31};
  paint_text_pill(c, canvas.view, clip, full_renderer(), nullptr);
  for (std::size_t y = 0; y < 60; ++y) {
    for (std::size_t x = 0; x < 240; ++x) {
      if (x < clip.min_x || x >= clip.max_x || y >= clip.max_y) {
        ASSERT_EQ(canvas.at(x, y), 0u) << x << "," << y;
      }
    }
  }
  // Without this an empty canvas would pass.
  EXPECT_GT(canvas.coverage(), 0.0);
}

}  // namespace
}  // namespace vimra::paint
