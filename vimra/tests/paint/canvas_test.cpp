/*
 * Checks the pixel arithmetic and the buffer guards that painting rests on. Canvas pixels hold
 * alpha in the top byte and complemented colour channels below it, so opaque black is 0xFF000000
 * and white has channels of 0. Painting goes front to back: under slides a new colour beneath what
 * a pixel already holds, and an opaque pixel no longer changes.
 */
#include "vimra/paint/canvas.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "vimra/paint/alpha_mask.hpp"
#include "vimra/paint/colour.hpp"
#include "paint/paint_reference.hpp"

namespace vimra::paint {
namespace {

using testing::pixel_of_alpha;
using testing::under_reference;

TEST(Under, MatchesTheFormulaForEveryAlphaPair) {
  for (std::uint32_t da = 0; da < 256; ++da) {
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
      const std::uint32_t d = pixel_of_alpha(da, da * 31 + sa);
      // The product wraps modulo 2^32 and is cut to 24 bits, so the top byte is free for sa in the
      // combined form below.
      const std::uint32_t colour = (sa * 0x9E3779B1u) & 0xFFFFFFu;
      const std::uint32_t got = under(d, sa, colour);
      ASSERT_EQ(got, under_reference(d, sa, colour)) << da << " " << sa;
      // No channel may exceed alpha, as the channels are stored already scaled by it.
      ASSERT_LE((got >> 16) & 0xFF, got >> 24);
      ASSERT_LE((got >> 8) & 0xFF, got >> 24);
      ASSERT_LE(got & 0xFF, got >> 24);
      ASSERT_EQ(under(d, sa << 24 | colour), got);
    }
  }
}

TEST(Under, WorkedValues) {
  EXPECT_EQ(under(0, 0xFF000000u), 0xFF000000u);
  EXPECT_EQ(under(0xFF000000u, 0xFF123456u), 0xFF000000u);
  const std::uint32_t once = under(0, 0x80FFFFFFu);
  EXPECT_EQ(once, 0x807F7F7Fu);
  // The first layer leaves half the pixel open, so the second adds only 64 to alpha (128 + 64) and
  // 63 to each channel (127 + 63).
  EXPECT_EQ(under(once, 0x80FFFFFFu), 0xC0BEBEBEu);  // alpha 192, channels 190
  EXPECT_EQ(under(0x40102030u, 0x00FFFFFFu), 0x40102030u);
}

TEST(Colour, CanvasFormHelpers) {
  // Each channel is taken from 255: EC becomes 13, DC becomes 23 and D3 becomes 2C.
  EXPECT_EQ(canvas_colour(0xECDCD3), 0xFF13232Cu);
  EXPECT_EQ(display_rgb(0xFF13232Cu), 0xECDCD3u);
  EXPECT_EQ(canvas_colour(0xFFFFFF, 0x80), 0x80000000u);
  EXPECT_EQ(with_alpha(0xFF13232Cu, 0x10), 0x1013232Cu);
  EXPECT_TRUE(is_opaque(0xFF000000u));
  EXPECT_FALSE(is_opaque(0xFEFFFFFFu));
}

TEST(Canvas, ClipIsCutToTheFrame) {
  std::vector<std::uint32_t> px(12);
  PixelRect damage{};
  Canvas canvas(px, damage, 4, 3);
  EXPECT_EQ(canvas.clip(std::nullopt), (PixelRect{0, 0, 4, 3}));
  EXPECT_EQ(canvas.clip(PixelRect{1, 1, 3, 2}), (PixelRect{1, 1, 3, 2}));
  EXPECT_EQ(canvas.clip(PixelRect{2, 1, 40, 30}), (PixelRect{2, 1, 4, 3}));
  canvas.grow_damage({1, 1, 2, 2});
  // The canvas grows the caller's own rectangle, not a copy.
  EXPECT_EQ(damage, (PixelRect{1, 1, 2, 2}));
  canvas.at(3, 2) = 7;
  // Row 2 of width 4, column 3: 2 * 4 + 3 = 11, the last pixel.
  EXPECT_EQ(px[11], 7u);
  EXPECT_EQ(canvas.row(1).data(), px.data() + 4);
}

TEST(CanvasDeathTest, RefusesABufferSmallerThanItsSize) {
  std::vector<std::uint32_t> px(11);
  PixelRect damage{};
  EXPECT_DEATH(Canvas(px, damage, 4, 3), "pixel buffer smaller");
  // In 64 bits this product wraps to 2^32, still far more than the 11 pixels given.
  EXPECT_DEATH(Canvas(px, damage, std::size_t{1} << 32, (std::size_t{1} << 32) + 1), "pixel buffer smaller");
}

TEST(AlphaMask, RefusesAnyOtherByteCount) {
  auto ok = AlphaMask::make(std::vector<std::uint8_t>(6, 9), 3, 2);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->width(), 3u);
  EXPECT_EQ(ok->height(), 2u);
  EXPECT_EQ(ok->pixels().size(), 6u);

  auto bad = AlphaMask::make(std::vector<std::uint8_t>(5), 3, 2);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "AlphaMask: pixels.len() (5) != width * height (3 * 2 = 6)");

  auto wraps = AlphaMask::make(std::vector<std::uint8_t>(1), std::size_t{1} << 32, (std::size_t{1} << 32) + 1);
  ASSERT_FALSE(wraps.has_value());
  // The message shows the full product, 2^64 + 2^32, which does not fit in 64 bits.
  EXPECT_EQ(wraps.error(),
            "AlphaMask: pixels.len() (1) != width * height (4294967296 * 4294967297 = 18446744078004518912)");
}

}  // namespace
}  // namespace vimra::paint
