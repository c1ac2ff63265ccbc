// Worked values of the rectangle fill, the columns and the group blit.

#include "vimra/paint/fill.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "paint/paint_reference.hpp"
#include "vimra/group/blit.hpp"

namespace vimra::paint {
namespace {

using testing::TestCanvas;

TEST(FillRect, WorkedValues) {
  {  // 0x80FFFFFF twice: alpha 128 and channels 127, then alpha 192 and channels 190.
    TestCanvas c(4, 4);
    fill_rect_under(c.view, 1, 1, 2, 2, 0x80FFFFFFu, std::nullopt);
    EXPECT_EQ(c.at(1, 1), 0x807F7F7Fu);
    fill_rect_under(c.view, 1, 1, 2, 2, 0x80FFFFFFu, std::nullopt);
    EXPECT_EQ(c.at(2, 2), 0xC0BEBEBEu);
    EXPECT_EQ(c.at(0, 0), 0u);
    EXPECT_EQ(c.damage, (PixelRect{1, 1, 3, 3}));
  }
  {  // Opaque black stays put under a second fill.
    TestCanvas c(2, 1);
    fill_rect_under(c.view, 0, 0, 2, 1, 0xFF000000u, std::nullopt);
    fill_rect_under(c.view, 0, 0, 2, 1, 0xFF123456u, std::nullopt);
    EXPECT_EQ(c.at(0, 0), 0xFF000000u);
  }
  {  // w = h = 0 paints exactly the pixel at (x, y).
    TestCanvas c(5, 5);
    fill_rect_under(c.view, 3, 2, 0, 0, 0xFF000000u, std::nullopt);
    for (std::size_t y = 0; y < 5; ++y)
      for (std::size_t x = 0; x < 5; ++x) EXPECT_EQ(c.at(x, y), (x == 3 && y == 2) ? 0xFF000000u : 0u);
    EXPECT_EQ(c.damage, (PixelRect{3, 2, 4, 3}));
  }
  {  // x + w < 0: nothing changes, an empty damage stays empty, a set one stays as it was.
    TestCanvas c(5, 5);
    fill_rect_under(c.view, -10, 1, 5, 2, 0xFF000000u, std::nullopt);
    EXPECT_TRUE(c.damage.empty());
    c.damage = {1, 1, 2, 2};
    fill_rect_under(c.view, -10, 1, 5, 2, 0xFF000000u, std::nullopt);
    EXPECT_EQ(c.damage, (PixelRect{1, 1, 2, 2}));
    EXPECT_EQ(c.pixels, std::vector<std::uint32_t>(25, 0));
  }
  {  // Alpha 0 changes nothing and still grows the damage.
    TestCanvas c(5, 5, 0x40101010u);
    fill_rect_under(c.view, 1, 1, 2, 3, 0x00FFFFFFu, std::nullopt);
    EXPECT_EQ(c.pixels, std::vector<std::uint32_t>(25, 0x40101010u));
    EXPECT_EQ(c.damage, (PixelRect{1, 1, 3, 4}));
  }
  {  // Mask bytes 0 and 255: untouched, and exactly the unmasked fill.
    TestCanvas c(2, 1, 0x20101010u), plain(2, 1, 0x20101010u);
    const AlphaMask mask = *AlphaMask::make({0, 255}, 2, 1);
    fill_rect_under(c.view, 0, 0, 2, 1, 0xC0332211u, std::nullopt, &mask);
    fill_rect_under(plain.view, 0, 0, 2, 1, 0xC0332211u, std::nullopt);
    EXPECT_EQ(c.at(0, 0), 0x20101010u);
    EXPECT_EQ(c.at(1, 0), plain.at(1, 0));
  }
  {  // A clip cuts the fill and the damage.
    TestCanvas c(8, 8);
    fill_rect_under(c.view, 0, 0, 8, 8, 0xFF000000u, PixelRect{2, 3, 4, 5});
    EXPECT_EQ(c.damage, (PixelRect{2, 3, 4, 5}));
    EXPECT_EQ(c.coverage(), 4.0);
  }
  {  // A clip reaching past the canvas never writes outside it.
    TestCanvas c(4, 4);
    fill_rect_under(c.view, 0, 0, 100, 100, 0xFF000000u, PixelRect{2, 2, 50, 60});
    EXPECT_EQ(c.damage, (PixelRect{2, 2, 4, 4}));
    EXPECT_EQ(c.coverage(), 4.0);
  }
}

TEST(FillRectDeathTest, MaskOfAnotherSizeEndsTheProcess) {
  TestCanvas c(3, 3);
  const AlphaMask mask = *AlphaMask::make(std::vector<std::uint8_t>(6), 3, 2);
  EXPECT_DEATH(fill_rect_under(c.view, 0, 0, 1, 1, 0xFF000000u, std::nullopt, &mask),
               "AlphaMask dimensions 3×2 don't match buffer 3×3");
}

TEST(FillColumns, SolidRunSoftTailAndStop) {
  const std::vector<float> values = {1.0f, 1.0f, 0.5f, 0.003f, 0.9f};
  for (bool upward : {false, true}) {
    SCOPED_TRACE(upward);
    TestCanvas c(4, 12);
    fill_columns_under(c.view, values, 1, values.size(), upward, 2.0f, 6.0f, 0.0f, 12.0f,
                       [](std::size_t) { return 0xFF000000u; }, std::nullopt);
    // Down: rows 6, 7 solid, row 8 alpha 127. Up: rows 4, 5 solid, row 3 alpha 127.
    const std::size_t solid0 = upward ? 4 : 6, soft = upward ? 3 : 8;
    for (std::size_t y = 0; y < 12; ++y) {
      const std::uint32_t want = (y == solid0 || y == solid0 + 1) ? 0xFF000000u : (y == soft ? 0x7F000000u : 0u);
      EXPECT_EQ(c.at(2, y), want) << y;
      EXPECT_EQ(c.at(1, y), 0u);
    }
    EXPECT_EQ(c.damage, upward ? (PixelRect{2, 3, 3, 6}) : (PixelRect{2, 6, 3, 9}));
  }
}

TEST(FillColumns, BoundsColoursAndShortValues) {
  // Two columns with their own colours; the solid run is cut at min_y; a NaN
  // max_y is ignored; the soft pixel takes its alpha from the value, not the colour.
  const std::vector<float> values = {1.0f, 1.0f, 1.0f, 0.25f, 1.0f, 0.5f, 0.0f, 0.0f};
  TestCanvas c(4, 10);
  fill_columns_under(c.view, values, 2, 4, false, 0.5f, 2.0f, 3.0f, std::numeric_limits<float>::quiet_NaN(),
                     [](std::size_t i) { return i == 0 ? 0x80000000u : 0xFF00FF00u; }, std::nullopt);
  EXPECT_EQ(c.at(0, 2), 0u);           // above min_y
  EXPECT_EQ(c.at(0, 3), 0x80000000u);  // solid rows 3, 4 with the colour's alpha
  EXPECT_EQ(c.at(0, 4), 0x80000000u);
  EXPECT_EQ(c.at(0, 5), 0x3F000000u);  // 0.25 × 255 = 63
  EXPECT_EQ(c.at(1, 2), 0u);           // its one solid row lies above min_y
  EXPECT_EQ(c.at(1, 3), 0x7F007E00u);  // 0.5: alpha 127, the channel scaled by w = 127
  EXPECT_EQ(c.at(1, 4), 0u);

  TestCanvas short_values(4, 10);
  fill_columns_under(short_values.view, values, 3, 4, false, 0.0f, 0.0f, 0.0f, 10.0f,
                     [](std::size_t) { return 0xFF000000u; }, std::nullopt);
  EXPECT_EQ(short_values.coverage(), 0.0);
}

}  // namespace
}  // namespace vimra::paint
