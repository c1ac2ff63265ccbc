/*
 * Checks the noise fill against reference_row, which regenerates a row's colours from the split
 * outward in both directions. The fill goes under existing pixels, so on an empty canvas the
 * expected value is the reference colour passed through under_reference. The other tests need no
 * reference: they compare fills with each other under different clips, thread limits and origins,
 * or check coverage and damage on small canvases.
 */
#include "vimra/paint/noise.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "paint/paint_reference.hpp"
#include "vimra/par/row_bands.hpp"

namespace vimra::paint {
namespace {

using testing::TestCanvas;
using testing::under_reference;

// The noise's displayed colours for one row, generated as described: the right
// part from the split rightward, the left part from split − 1 leftward.
std::vector<std::uint32_t> reference_row(std::size_t width, std::size_t height, std::size_t y, std::size_t split,
                                         std::int64_t right_origin, std::int64_t left_origin, std::uint64_t start,
                                         std::uint32_t colour) {
  // Needs split to be at most width: a larger one ends both loops at once and leaves the row zero.
  std::vector<std::uint32_t> out(width);
  const std::int64_t half = static_cast<std::int64_t>(height / 2);
  for (int part = 0; part < 2; ++part) {
    const std::int64_t origin = part == 0 ? right_origin : left_origin;
    // The left part adds the negated constant, which in wrapping 64-bit arithmetic is a
    // subtraction.
    const std::uint64_t k = part == 0 ? 12345678942ull : static_cast<std::uint64_t>(-12345678942ll);
    // The row enters only as its distance from origin + half, so raising the origin by one moves
    // the pattern down one row.
    std::uint64_t s = static_cast<std::uint64_t>(static_cast<std::int64_t>(y) - (origin + half)) * 0x9E3779B94517B397ull ^
                      0xDEADBEEF01234567ull;
    // start touches only j, never s, so it affects a side just until that side's first fleck
    // replaces j.
    std::uint32_t j = static_cast<std::uint32_t>(start + s) & 0xF071F;
    const std::int64_t first = part == 0 ? static_cast<std::int64_t>(split) : static_cast<std::int64_t>(split) - 1;
    const std::int64_t step = part == 0 ? 1 : -1;
    for (std::int64_t x = first; x >= 0 && x < static_cast<std::int64_t>(width); x += step) {
      const std::uint64_t before = s;
      s = (std::rotl(s, 13) + k) ^ before;
      // True about once in 256 steps, when the top byte of s is zero. The fleck takes fresh bits
      // under a wider mask than the walk below.
      if (s < 0x00FFFFFFFFFFFFFFull) {
        j = static_cast<std::uint32_t>(s >> 8) & 0x3F1F7F;
      } else {
        // Otherwise j drifts: each channel gains 0 or 1, then loses 0 or 1. A channel that passes
        // its mask wraps to 0, and the second mask trims what a borrow leaves behind.
        j = ((j + static_cast<std::uint32_t>(s & 0x10101)) & 0xF071F) - (static_cast<std::uint32_t>(s >> 5) & 0x10101);
        j &= 0xF071F;
      }
      out[static_cast<std::size_t>(x)] = ~(colour + j) | 0xFF000000u;
    }
  }
  return out;
}

TEST(Noise, MatchesTheGeneratorOnATransparentCanvas) {
  constexpr std::size_t w = 150, h = 9;
  TestCanvas c(w, h);
  fill_noise_under(c.view, std::nullopt, true, 61, 40, 37, 777, std::nullopt);
  EXPECT_EQ(c.damage, (PixelRect{0, 0, w, h}));
  for (std::size_t y = 0; y < h; ++y) {
    const std::vector<std::uint32_t> want = reference_row(w, h, y, 61, 40, 37, 777, kNoiseColour);
    for (std::size_t x = 0; x < w; ++x) {
      // Even at full alpha the under operator lowers each nonzero channel by one, for example 200
      // * 255 >> 8 = 199, so the raw reference colour would not match.
      ASSERT_EQ(c.at(x, y), under_reference(0, 255, want[x])) << x << "," << y;
    }
  }
  // Over a larger frame the jitter stays within its channel ranges, and a
  // brighter fleck turns up now and then.
  TestCanvas big(512, 64);
  fill_noise_under(big.view, std::nullopt, true, std::nullopt, 0, std::nullopt, 0, std::nullopt);
  std::size_t flecks = 0;
  for (std::size_t y = 0; y < 64; ++y) {
    // The omitted split must act as 256, half the width, and the omitted colour as kNoiseColour.
    const std::vector<std::uint32_t> want = reference_row(512, 64, y, 256, 0, 0, 0, kNoiseColour);
    for (std::size_t x = 0; x < 512; ++x) {
      ASSERT_EQ(big.at(x, y), under_reference(0, 255, want[x]));
      const std::uint32_t j = (~want[x] & 0xFFFFFF) - kNoiseColour;
      ASSERT_EQ(j & ~0x3F1F7Fu, 0u);
      // The walk never leaves 0xF071F, so a bit outside it proves a fleck. Flecks that happen to
      // fit inside the mask are not counted.
      if ((j & ~0xF071Fu) != 0) ++flecks;
    }
  }
  EXPECT_GT(flecks, 0u);
}

TEST(Noise, SameColoursUnderAnyClipAndThreadCount) {
  constexpr std::size_t w = 300, h = 40;
  TestCanvas full(w, h);
  {
    par::ThreadLimit one(1);
    fill_noise_under(full.view, std::nullopt, true, 120, 5, 9, 3, 0x00102030u);
  }
  TestCanvas eight(w, h);
  {
    par::ThreadLimit many(8);
    fill_noise_under(eight.view, std::nullopt, true, 120, 5, 9, 3, 0x00102030u);
  }
  EXPECT_EQ(full.pixels, eight.pixels);

  // A pixel's colour depends on the steps taken from the split at 120, so a clip that starts
  // elsewhere must still reach the same state. These straddle the split, lie on one side of it, or
  // hold a single corner pixel.
  const PixelRect clips[] = {{0, 0, w, h}, {100, 3, 140, 20}, {130, 0, 300, 40},  // right of the split
                             {0, 10, 90, 11}, {119, 5, 121, 6}, {299, 39, 300, 40}};
  for (const PixelRect& clip : clips) {
    TestCanvas c(w, h);
    fill_noise_under(c.view, clip, true, 120, 5, 9, 3, 0x00102030u);
    EXPECT_EQ(c.damage, clip);
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        const bool inside = x >= clip.min_x && x < clip.max_x && y >= clip.min_y && y < clip.max_y;
        ASSERT_EQ(c.at(x, y), inside ? full.at(x, y) : 0u) << clip << " " << x << "," << y;
      }
  }
}

TEST(Noise, OriginMovesThePatternByRows) {
  constexpr std::size_t w = 64, h = 20;
  TestCanvas a(w, h), b(w, h);
  fill_noise_under(a.view, std::nullopt, true, std::nullopt, 10, std::nullopt, 0, std::nullopt);
  fill_noise_under(b.view, std::nullopt, true, std::nullopt, 11, std::nullopt, 0, std::nullopt);
  // The omitted left origin has to follow the right one, or the columns left of the split would
  // not move.
  for (std::size_t y = 0; y + 1 < h; ++y)
    for (std::size_t x = 0; x < w; ++x) ASSERT_EQ(b.at(x, y + 1), a.at(x, y)) << x << "," << y;
  // Rules out a pattern that is the same in each row, which would pass the loop above.
  EXPECT_NE(a.pixels, b.pixels);
}

TEST(Noise, EdgesAndSmallCanvases) {
  {  // keep_edge off on a 3 × 3 clip: only the centre.
    // Dropping the edge takes one pixel off each side, so 2..5 becomes 3..4.
    TestCanvas c(10, 10);
    fill_noise_under(c.view, PixelRect{2, 2, 5, 5}, false, std::nullopt, 0, std::nullopt, 0, std::nullopt);
    EXPECT_EQ(c.coverage(), 1.0);
    EXPECT_EQ(c.alpha(3, 3), 255u);
    EXPECT_EQ(c.damage, (PixelRect{3, 3, 4, 4}));
  }
  {  // A 2-pixel-wide clip without its edge is empty: nothing, no damage.
    TestCanvas c(10, 10);
    fill_noise_under(c.view, PixelRect{2, 2, 4, 8}, false, std::nullopt, 0, std::nullopt, 0, std::nullopt);
    EXPECT_TRUE(c.damage.empty());
  }
  {  // Canvases below 2 on either side are left alone.
    TestCanvas c(1, 5);
    fill_noise_under(c.view, std::nullopt, true, std::nullopt, 0, std::nullopt, 0, std::nullopt);
    EXPECT_EQ(c.coverage(), 0.0);
  }
  {  // Opaque pixels stay; the rest is filled opaque.
    TestCanvas c(8, 4);
    c.pixels[9] = 0xFF123456u;
    fill_noise_under(c.view, std::nullopt, true, 100, 0, std::nullopt, 0, std::nullopt);  // split past the edge
    EXPECT_EQ(c.pixels[9], 0xFF123456u);
    // All 8 × 4 pixels are opaque, so a split beyond the width still leaves no column unfilled.
    EXPECT_EQ(c.coverage(), 32.0);
  }
}

}  // namespace
}  // namespace vimra::paint
