// Highlights applied to a surface's backing from the hit mask: tints,
// brightening, the memory that takes a highlight away, and the window area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vimra/host/chrome_widget.hpp"
#include "vimra/host/highlights.hpp"
#include "vimra/host/widget_visitors.hpp"
#include "vimra/widgets/textbox.hpp"

namespace vimra::host {
namespace {

constexpr std::uint32_t kUntouched = 0x12345678;

// A 100 × 20 chrome layer whose mask gives `id` to the block (x0, y0)–(x1, y1),
// over a canvas of one colour, and a backing of the same size.
struct HighlightScene {
  ChromeLayer chrome{Viewport::of(100, 20, 1.0f), 1, {1, 2, 3, 4}};
  std::vector<std::uint32_t> source = std::vector<std::uint32_t>(100 * 20, 0xFF202020);
  std::vector<std::uint32_t> backing = std::vector<std::uint32_t>(100 * 20, kUntouched);
  HighlightTables tables;
  std::vector<std::uint8_t> memory;

  HighlightScene() { tables.reset(10); }
  void give(HitId id, std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1) {
    fill_hit_rect(chrome.mask, static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0),
                  static_cast<std::int64_t>(x1), static_cast<std::int64_t>(y1), id);
  }
  paint::PixelRect apply(std::int32_t ox = 0, std::int32_t oy = 0) {
    return apply_highlights(source, &chrome, {backing, 100, ox, oy}, tables, memory);
  }
  std::uint32_t at(std::size_t x, std::size_t y) const { return backing[y * 100 + x]; }
};

TEST(Highlights, AHoveredTextBoxTintsItsPixels) {
  HighlightScene s;
  s.give(7, 10, 5, 30, 15);
  widgets::TextBox box(7);
  box.set_rect(20, 10, 20, 10);
  box.set_hovered(true);
  CollectHighlightColours colours(s.tables.tints);
  colours.visit(box);
  ASSERT_EQ(s.tables.tints[7], 0xF3F2F2u);
  s.apply();
  EXPECT_EQ(s.at(10, 5), 0xFFECEDEDu);
  EXPECT_EQ(s.at(29, 14), 0xFFECEDEDu);
  EXPECT_EQ(s.at(30, 14), kUntouched) << "outside the widget's pixels";
  EXPECT_EQ(s.memory[7], 1);
}

TEST(Highlights, TheBrighteningChromeButton) {
  HighlightScene s;
  s.give(4, 0, 0, 2, 1);
  s.source[0] = 0xFF7F7F7F;
  s.source[1] = 0xFFFFFFFF;
  s.tables.tints[4] = chrome_tint(3);
  s.apply();
  EXPECT_EQ(s.at(0, 0), 0xFFB5B5B5u);
  EXPECT_EQ(s.at(1, 0), 0xFF000000u);
}

TEST(Highlights, TheBrighteningTableIsTheSquareRootCurve) {
  const auto& b = brightening_table();
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(b[static_cast<std::size_t>(i)], static_cast<int>(std::lround(255.0 * std::sqrt(i / 255.0)))) << i;
  EXPECT_EQ(b[1], 16);
  EXPECT_EQ(b[64], 128);
  EXPECT_EQ(b[128], 181);
  EXPECT_EQ(b[255], 255);
}

TEST(Highlights, AnEndedHighlightIsRewrittenPlainOnceThenSkipped) {
  HighlightScene s;
  s.give(5, 40, 0, 50, 20);
  s.tables.tints[5] = 0x00101010;
  s.tables.rects[5] = paint::PixelRect{40, 0, 50, 20};
  EXPECT_EQ(s.apply(), (paint::PixelRect{40, 0, 50, 20}));
  EXPECT_EQ(s.at(45, 10), 0xFFCFCFCFu);
  s.tables.tints[5] = 0;
  s.apply();
  EXPECT_EQ(s.at(45, 10), 0xFFDFDFDFu) << "the plain opaque colour";
  EXPECT_EQ(s.memory[5], 0);
  s.backing.assign(s.backing.size(), kUntouched);
  EXPECT_TRUE(s.apply().empty());
  EXPECT_EQ(s.at(45, 10), kUntouched);
}

TEST(Highlights, TheWindowAreaFollowsTheBlitOrigin) {
  // The window starts 50 columns left of the surface: canvas columns 0 to 49
  // are off it. A widget wholly there is remembered but writes nothing.
  HighlightScene s;
  s.give(3, 10, 0, 40, 20);
  s.give(6, 60, 0, 70, 20);
  s.tables.tints[3] = 0x00010101;
  s.tables.tints[6] = 0x00010101;
  s.apply(-50, 0);
  EXPECT_EQ(s.memory[3], 1);
  EXPECT_EQ(std::count(s.backing.begin(), s.backing.end(), kUntouched), 100 * 20 - 10 * 20);
  EXPECT_EQ(s.at(10, 0), 0xFFDEDEDEu) << "canvas column 60 lands on backing column 10";
}

TEST(Highlights, NothingWithoutAChromeLayerOrWithNothingTinted) {
  HighlightScene s;
  s.give(2, 0, 0, 100, 20);
  s.memory = {0, 0, 1};
  s.tables.tints[2] = 0x00010101;
  EXPECT_TRUE(apply_highlights(s.source, nullptr, {s.backing, 100, 0, 0}, s.tables, s.memory).empty());
  EXPECT_EQ(s.memory, (std::vector<std::uint8_t>{0, 0, 1}));
  EXPECT_EQ(std::count(s.backing.begin(), s.backing.end(), kUntouched), 100 * 20);
  // The memory follows the tables' size, and a window wholly off the surface forgets every id.
  s.apply(0, 40);
  EXPECT_EQ(s.memory, std::vector<std::uint8_t>(10, 0));
  EXPECT_EQ(std::count(s.backing.begin(), s.backing.end(), kUntouched), 100 * 20);
}

TEST(Highlights, ChromeTintsByKind) {
  EXPECT_EQ(chrome_tint(0), 0x000007D4u);
  EXPECT_EQ(chrome_tint(1), 0x0008E902u);
  EXPECT_EQ(chrome_tint(2), 0x00CB0704u);
  EXPECT_EQ(chrome_tint(3), kBrightenTint);
  EXPECT_EQ(chrome_tint(4), 0u);
}

}  // namespace
}  // namespace vimra::host
