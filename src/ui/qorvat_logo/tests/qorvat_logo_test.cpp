// The logo and its glow spreads.

#include <gtest/gtest.h>

#include <vector>

#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::Canvas;
using vimra::paint::PixelRect;

// In the second column the downward pass leaves 127 in the middle row; the upward pass offers only
// (63 + 127) / 2 = 95 there, so this also checks that the larger value is kept.
TEST(GlowSpread, VerticalSpreadsDownThenUpAlongEachColumn) {
  // Two columns of five rows: a lone 200 in the middle, and 0 / 255 at the ends.
  std::vector<std::uint8_t> bytes = {
      0,   0,    //
      0,   255,  //
      200, 0,    //
      0,   0,    //
      0,   0,    //
  };
  glow_spread_vertical(bytes, 2, 5);
  const std::vector<std::uint8_t> want = {
      50,  127,  // up from 100: (100 + 0) / 2; from 255: (255 + 0) / 2
      100, 255,  //
      200, 127,  // down from 255: (255 + 0) / 2
      100, 63,   //
      50,  31,   //
  };
  EXPECT_EQ(bytes, want);
}

// The first buffer is refused for having a single row, the second for having zero width.
TEST(GlowSpread, VerticalLeavesTooSmallBuffersAlone) {
  std::vector<std::uint8_t> one_row = {0, 255, 0};
  glow_spread_vertical(one_row, 3, 1);
  EXPECT_EQ(one_row, (std::vector<std::uint8_t>{0, 255, 0}));
  std::vector<std::uint8_t> none;
  glow_spread_vertical(none, 0, 4);
  EXPECT_TRUE(none.empty());
}

// The twelve bytes have no row structure, as the function takes no width. Both divisors are powers
// of two, so the shifting branch runs.
TEST(GlowSpread, HorizontalRunsAcrossRowEndsBothWays) {
  std::vector<std::uint8_t> bytes(12, 0);
  bytes[5] = 255;
  glow_spread_horizontal(bytes, 3, 4);
  // Neighbours 191 (3·255/4), then 143, 107, 80, 60 ...
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{60, 80, 107, 143, 191, 255, 191, 143, 107, 80, 60, 45}));
  std::vector<std::uint8_t> streak(6, 0);
  streak[0] = 160;
  // Each step is 15/16 of the last, rounded down: 160 gives 150, then 2250 / 16 gives 140. The way
  // back raises nothing, since the values already climb toward the start.
  glow_spread_horizontal(streak, 15, 16);
  EXPECT_EQ(streak, (std::vector<std::uint8_t>{160, 150, 140, 131, 122, 114}));
}

// Owns the pixels and the damage rectangle that canvas() hands to the drawing code, so a test can
// read both afterwards. Pixels start fully transparent, and the faces are added before each test.
class Logo : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  }
  Canvas canvas() { return Canvas(pixels, damage, kWidth, kHeight); }
  static constexpr std::size_t kWidth = 240, kHeight = 120;
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0);
  PixelRect damage;
};

// Both heights are below the limit at which draw_logo returns, so neither pixels nor damage may
// change.
TEST_F(Logo, BoxesBelowTwoRowsDrawNothing) {
  for (std::int64_t h : {0, 1}) {
    draw_logo(canvas(), renderer, {20, 220, 40, h, 0, 120});
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; })) << h;
    EXPECT_TRUE(damage.empty()) << h;
  }
}

// The box starts at row 30 and is 60 high, so its buffers cover rows 15 to 104 and leave the halo
// space above the letters.
TEST_F(Logo, DrawsBlackLettersInAWhiteGlow) {
  draw_logo(canvas(), renderer, {20, 220, 30, 60, 0, 120});
  std::size_t dark = 0, glow = 0, first_dark = kHeight, first_lit = kHeight;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t p = pixels[i], alpha = p >> 24, red = (p >> 16) & 0xFF;
    if (alpha == 0) continue;
    first_lit = std::min(first_lit, i / kWidth);
    // Solid letter cover on an empty pixel gives alpha 255 and red 254. Blended edges with less
    // ink than half their alpha, but more than none, fall in neither count.
    if (red * 2 > alpha) {  // channels near the alpha: black letters
      ++dark;
      first_dark = std::min(first_dark, i / kWidth);
    }
    if (red == 0) ++glow;  // alpha alone: white halo and streaks
  }
  EXPECT_GT(dark, 100u);
  EXPECT_GT(glow, 100u);
  // The halo reaches above the letters.
  EXPECT_LT(first_lit + 2, first_dark);
  // On an empty pixel the added alpha equals the cover, so the first touched row is also the first
  // with visible alpha.
  EXPECT_EQ(damage.min_y, first_lit);
}

TEST_F(Logo, OpaquePixelsAndRowsOutsideTheClipStayUntouched) {
  // A column of opaque pixels through the middle of the wordmark.
  for (std::size_t y = 0; y < kHeight; ++y) pixels[y * kWidth + 120] = 0xFF123456u;
  const std::vector<std::uint32_t> before = pixels;
  // The clip admits rows 50 to 69 only, although the logo's buffers reach well beyond on both
  // sides.
  draw_logo(canvas(), renderer, {20, 220, 30, 60, 50, 70});
  bool inside_changed = false;
  for (std::size_t y = 0; y < kHeight; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      const std::size_t i = y * kWidth + x;
      if (x == 120 || y < 50 || y >= 70) {
        // ASSERT stops at the first wrong pixel instead of reporting thousands.
        ASSERT_EQ(pixels[i], before[i]) << x << "," << y;
      } else {
        inside_changed = inside_changed || pixels[i] != before[i];
      }
    }
  }
  // Without this the test would also pass if nothing were drawn at all.
  EXPECT_TRUE(inside_changed);
  EXPECT_GE(damage.min_y, 50u);
  EXPECT_LE(damage.max_y, 70u);
}

}  // namespace
}  // namespace qorvat::ui
