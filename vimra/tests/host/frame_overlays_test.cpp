// The redraw's debug overlays: the statistics strip's place, text and paint
// count, the damage outline and the screen decay.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vimra/host/frame_overlays.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace vimra::host {
namespace {

// The backing rows that hold a pixel other than `blank`.
std::vector<std::size_t> rows_written(const std::vector<std::uint32_t>& px, std::size_t width, std::uint32_t blank) {
  std::vector<std::size_t> rows;
  for (std::size_t y = 0; y < px.size() / width; ++y)
    if (std::any_of(px.begin() + static_cast<std::ptrdiff_t>(y * width),
                    px.begin() + static_cast<std::ptrdiff_t>((y + 1) * width), [&](std::uint32_t p) { return p != blank; }))
      rows.push_back(y);
  return rows;
}

TEST(FrameOverlays, TheStripSitsNearTheBottom) {
  struct Case {
    std::size_t h;
    std::int32_t oy;
    std::size_t first;
  };
  for (const Case c : {Case{600, 0, 563}, Case{600, 7, 570}, Case{240, 0, 220}, Case{240, 5, 225}}) {
    std::vector<std::uint32_t> backing(40 * 700, 0);
    std::vector<std::uint32_t> strip;
    draw_stats_strip(strip, nullptr, {}, 30, c.h, {backing, 40, 4, c.oy});
    const std::vector<std::size_t> rows = rows_written(backing, 40, 0);
    ASSERT_EQ(rows.size(), 24u) << c.h;
    EXPECT_EQ(rows.front(), c.first) << c.h << " " << c.oy;
    EXPECT_EQ(rows.back(), c.first + 23);
    // Without a renderer the strip is opaque white, columns ox to ox + w − 1.
    EXPECT_EQ(backing[c.first * 40 + 4], 0xFFFFFFFFu);
    EXPECT_EQ(backing[c.first * 40 + 33], 0xFFFFFFFFu);
    EXPECT_EQ(backing[c.first * 40 + 3], 0u);
    EXPECT_EQ(backing[c.first * 40 + 34], 0u);
    EXPECT_EQ(strip.size(), 30u * 24u);
  }
}

TEST(FrameOverlays, TheStripIsClippedToTheBackingAndKeepsThePaintCount) {
  std::vector<std::uint32_t> backing(20 * 10, 0);
  std::vector<std::uint32_t> strip(5, 7);
  paint::take_paint_count();
  paint::count_paint();
  paint::count_paint();
  // The window hangs 8 columns left of the surface and its strip reaches below it.
  draw_stats_strip(strip, nullptr, {}, 30, 12, {backing, 20, -8, -5});
  EXPECT_EQ(paint::take_paint_count(), 2u);
  // At h = 12 the strip starts at row 11, so its rows land on 6..29: rows 6 to 9
  // of the backing, strip columns 8 to 27 on all 20 columns.
  EXPECT_EQ(std::count(backing.begin(), backing.begin() + 120, 0xFFFFFFFFu), 0);
  EXPECT_EQ(std::count(backing.begin(), backing.end(), 0xFFFFFFFFu), 80);
  draw_stats_strip(strip, nullptr, {}, 0, 12, {backing, 20, 0, 0});
  EXPECT_TRUE(strip.empty());
}

TEST(FrameOverlays, TheStripText) {
  FrameStats st;
  st.frames = 42;
  st.painted_frames = 7;
  st.app_secs = 0.0015f;
  st.fill_secs = 0.00025f;
  st.finalize_secs = 0.002f;
  st.shadow_secs = 0;
  st.damage = 1.5f;
  EXPECT_EQ(stats_strip_text(st),
            "app  1.500 ms  fill  0.250 ms  fin  2.000 ms  shdw  0.000 ms    tot  3.750 ms    F      42 R       7 (100.0%)");
}

TEST(FrameOverlays, TheOutlineOfANarrowRectangle) {
  std::vector<std::uint32_t> px(64 * 64, 0);
  outline_rect({px, 64, 0, 0}, {10, 10, 11, 50});
  std::size_t lit = 0;
  for (std::size_t y = 0; y < 64; ++y)
    for (std::size_t x = 0; x < 64; ++x) {
      const bool expected = x == 10 && y >= 10 && y <= 49;
      EXPECT_EQ(px[y * 64 + x] == 0xFFFF00FFu, expected) << x << "," << y;
      lit += px[y * 64 + x] != 0;
    }
  EXPECT_EQ(lit, 40u);
}

TEST(FrameOverlays, TheOutlineOfARectangleCutByTheBacking) {
  std::vector<std::uint32_t> px(20 * 10, 0);
  outline_rect({px, 20, 5, -3}, {2, 0, 30, 6});  // (7, −3)–(35, 3) → (7, 0)–(20, 3)
  for (std::size_t x = 7; x < 20; ++x) {
    EXPECT_EQ(px[x], 0xFFFF00FFu) << x;
    EXPECT_EQ(px[2 * 20 + x], 0xFFFF00FFu) << x;
  }
  EXPECT_EQ(px[20 + 7], 0xFFFF00FFu);
  EXPECT_EQ(px[20 + 19], 0xFFFF00FFu);
  EXPECT_EQ(px[20 + 8], 0u);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFFFF00FFu), 13 * 2 + 2);
  std::vector<std::uint32_t> none(20 * 10, 0);
  outline_rect({none, 20, 0, 0}, {25, 0, 30, 5});
  outline_rect({none, 20, 0, 0}, {2, 2, 2, 5});
  EXPECT_EQ(std::count(none.begin(), none.end(), 0u), 200);
}

TEST(FrameOverlays, DecayDarkensEachColourByFour) {
  std::vector<std::uint32_t> px{0xFF030810, 0x80FFFFFF, 0x00000000, 0xFF040404};
  decay_pixels(px);
  EXPECT_EQ(px, (std::vector<std::uint32_t>{0xFF00040C, 0x80FBFBFB, 0x00000000, 0xFF000000}));
}

}  // namespace
}  // namespace vimra::host
