#include "vimra/paint/glow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/paint_reference.hpp"

namespace vimra::paint {
namespace {

using testing::TestCanvas;
using testing::under_reference;

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kGlow = 0x00336699u;  // its alpha byte is not used

std::vector<std::uint32_t> table_of(std::uint32_t start, std::uint32_t decay) {
  GlowTable t;
  const std::size_t n = glow_falloff(start, decay, t);
  return std::vector<std::uint32_t>(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<std::uint32_t> countdown(std::uint32_t from) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t v = from; v >= 1; --v) out.push_back(v);
  return out;
}

TEST(GlowTable, DecaysAndLengths) {
  EXPECT_EQ(table_of(128, 0), std::vector<std::uint32_t>{128});
  EXPECT_EQ(table_of(64, 0), std::vector<std::uint32_t>{64});
  EXPECT_EQ(table_of(128, 254), countdown(128));
  EXPECT_EQ(table_of(64, 254), countdown(64));
  EXPECT_EQ(table_of(128, 255), countdown(128));
  EXPECT_EQ(table_of(128, 128), (std::vector<std::uint32_t>{128, 64, 32, 16, 8, 4, 2, 1}));
  EXPECT_EQ(table_of(128, 256), std::vector<std::uint32_t>(1024, 128));
  // A decay above 256 grows the values; they stop at 255 rather than overflow a pixel.
  const std::vector<std::uint32_t> grown = table_of(128, 400);
  ASSERT_EQ(grown.size(), 1024u);
  EXPECT_EQ(grown[1], 200u);
  EXPECT_EQ(grown.back(), 255u);
}

TEST(Glow, RightPassPassesOverASecondObject) {
  TestCanvas c(12, 1);
  c.pixels[2] = kOpaque;
  c.pixels[6] = kOpaque;
  glow_right(c.view, 0, 0, 4, 1, kGlow, 128, std::nullopt);  // 128, 64, 32, 16, 8, 4, 2, 1
  const std::uint32_t t[] = {128, 64, 32, 16, 8, 4, 2, 1};
  EXPECT_EQ(c.at(0, 0), 0u);
  EXPECT_EQ(c.at(1, 0), 0u);
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t x = 3 + k;
    if (x >= 12) break;
    EXPECT_EQ(c.at(x, 0), x == 6 ? kOpaque : under_reference(0, t[k], kGlow)) << x;
  }
  EXPECT_EQ(c.damage, (PixelRect{0, 0, 12, 1}));
}

TEST(Glow, EachDirectionFromTheOutermostOpaquePixel) {
  // A 3 × 3 opaque block at (4..6, 4..6) in a 12 × 12 canvas; decay 0 gives one step.
  auto block = [](TestCanvas& c) {
    for (std::size_t y = 4; y < 7; ++y)
      for (std::size_t x = 4; x < 7; ++x) c.pixels[y * 12 + x] = kOpaque;
  };
  struct Case {
    void (*pass)(const Canvas&, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::uint32_t,
                 std::uint32_t, const std::optional<PixelRect>&);
    std::size_t gx0, gy0, gx1, gy1;  // where the glow lands
    std::uint32_t alpha;
    PixelRect damage;
  };
  const Case cases[] = {
      {glow_right, 7, 4, 8, 7, 128, {2, 2, 9, 8}},
      {glow_left, 3, 4, 4, 7, 128, {1, 2, 8, 8}},
      {glow_up, 4, 3, 7, 4, 64, {2, 1, 8, 8}},
      {glow_down, 4, 7, 7, 8, 64, {2, 2, 8, 9}},
  };
  for (const Case& k : cases) {
    TestCanvas c(12, 12);
    block(c);
    // The region [2, 8) × [2, 8) is wider than the block; decay 0 gives one step.
    k.pass(c.view, 2, 2, 6, 6, kGlow, 0, std::nullopt);
    for (std::size_t y = 0; y < 12; ++y)
      for (std::size_t x = 0; x < 12; ++x) {
        const bool in_block = x >= 4 && x < 7 && y >= 4 && y < 7;
        const bool in_glow = x >= k.gx0 && x < k.gx1 && y >= k.gy0 && y < k.gy1;
        const std::uint32_t want = in_block ? kOpaque : (in_glow ? under_reference(0, k.alpha, kGlow) : 0u);
        ASSERT_EQ(c.at(x, y), want) << x << "," << y;
      }
    // Damage: the region grown by the table's length (1) in the pass's direction.
    EXPECT_EQ(c.damage, k.damage);
  }
}

TEST(Glow, StopsAtTheCanvasEdgesAndTheClip) {
  {  // Opaque pixels on each edge glow nowhere past it.
    TestCanvas c(5, 5);
    c.pixels[0 * 5 + 4] = kOpaque;  // right edge
    c.pixels[2 * 5 + 0] = kOpaque;  // left edge
    glow_right(c.view, 0, 0, 5, 1, kGlow, 254, std::nullopt);
    glow_left(c.view, 0, 2, 5, 1, kGlow, 254, std::nullopt);
    EXPECT_EQ(c.coverage(), 2.0);
    c.pixels.assign(25, 0);
    c.pixels[0 * 5 + 2] = kOpaque;  // top edge
    c.pixels[4 * 5 + 3] = kOpaque;  // bottom edge
    glow_up(c.view, 2, 0, 1, 5, kGlow, 254, std::nullopt);
    glow_down(c.view, 3, 0, 1, 5, kGlow, 254, std::nullopt);
    EXPECT_EQ(c.coverage(), 2.0);
  }
  {  // clip.max_x = x1: the right glow paints nothing.
    TestCanvas c(10, 1);
    c.pixels[3] = kOpaque;
    glow_right(c.view, 0, 0, 5, 1, kGlow, 254, PixelRect{0, 0, 5, 1});
    EXPECT_EQ(c.at(4, 0), under_reference(0, 128, kGlow));  // inside the region and the clip
    EXPECT_EQ(c.at(5, 0), 0u);
    TestCanvas d(10, 1);
    d.pixels[4] = kOpaque;
    glow_right(d.view, 0, 0, 5, 1, kGlow, 254, PixelRect{0, 0, 5, 1});
    EXPECT_EQ(d.coverage(), 1.0);
    EXPECT_EQ(d.damage, (PixelRect{0, 0, 5, 1}));
  }
  {  // The left and up walks stop at the clip's minimum.
    TestCanvas c(10, 10);
    c.pixels[5 * 10 + 5] = kOpaque;
    glow_left(c.view, 5, 5, 1, 1, kGlow, 254, PixelRect{3, 0, 10, 10});
    glow_up(c.view, 5, 5, 1, 1, kGlow, 254, PixelRect{0, 4, 10, 10});
    EXPECT_EQ(c.at(2, 5), 0u);
    EXPECT_EQ(c.at(3, 5), under_reference(0, 127, kGlow));
    EXPECT_EQ(c.at(4, 5), under_reference(0, 128, kGlow));
    EXPECT_EQ(c.at(5, 4), under_reference(0, 64, kGlow));
    EXPECT_EQ(c.at(5, 3), 0u);
  }
  {  // No opaque pixel: nothing painted, the damage still grows.
    TestCanvas c(10, 10);
    glow_down(c.view, 2, 2, 3, 3, kGlow, 128, std::nullopt);
    EXPECT_EQ(c.coverage(), 0.0);
    EXPECT_EQ(c.damage, (PixelRect{2, 2, 5, 10}));  // 64 … 1: seven steps below y1 = 5, cut at 10
  }
  {  // A region outside the canvas does nothing at all.
    TestCanvas c(10, 10);
    glow_right(c.view, 20, 0, 5, 5, kGlow, 128, std::nullopt);
    glow_left(c.view, -8, 0, 5, 5, kGlow, 128, std::nullopt);
    EXPECT_TRUE(c.damage.empty());
  }
}

TEST(FocusGlow, DecaysAndReach) {
  struct Case {
    float s;
    std::uint32_t dh, dv;
  };
  // s = 20: 256 − trunc(1240 / 30) = 215 and 256 − trunc(1240 / 15) = 174; a quotient
  // above 256 (s = 4 vertically, s = 0 both ways) gives 96; NaN gives a quotient of 0.
  for (const Case& c : {Case{20, 215, 174}, Case{0, 96, 96}, Case{12, 188, 119}, Case{4, 96, 96},
                        Case{1000, 254, 254}, Case{-5, 254, 254}, Case{std::nanf(""), 254, 254}}) {
    const GlowDecays d = focus_glow_decays(c.s);
    EXPECT_EQ(d.horizontal, c.dh) << c.s;
    EXPECT_EQ(d.vertical, c.dv) << c.s;
  }
  // Decay 96: 128, 48, 18, 6, 2 and 64, 24, 9, 3, 1.
  const GlowReach low = glow_reach(focus_glow_decays(0));
  EXPECT_EQ(low.horizontal, 5u);
  EXPECT_EQ(low.vertical, 5u);
  const GlowReach s20 = glow_reach(focus_glow_decays(20));
  EXPECT_EQ(s20.horizontal, 21u);
  EXPECT_EQ(s20.vertical, 10u);
}

TEST(FocusGlow, AroundIsTheFourPasses) {
  TestCanvas a(40, 30), b(40, 30);
  for (TestCanvas* c : {&a, &b}) {
    for (std::size_t y = 10; y < 20; ++y)
      for (std::size_t x = 12; x < 28; ++x) c->pixels[y * 40 + x] = 0xFF000000u;
  }
  const GlowDecays d{200, 150};
  glow_around(a.view, 12, 10, 16, 10, 0x00FFFFFFu, d, PixelRect{2, 2, 38, 28});
  glow_right(b.view, 12, 10, 16, 10, 0x00FFFFFFu, 200, PixelRect{2, 2, 38, 28});
  glow_left(b.view, 12, 10, 16, 10, 0x00FFFFFFu, 200, PixelRect{2, 2, 38, 28});
  glow_up(b.view, 12, 10, 16, 10, 0x00FFFFFFu, 150, PixelRect{2, 2, 38, 28});
  glow_down(b.view, 12, 10, 16, 10, 0x00FFFFFFu, 150, PixelRect{2, 2, 38, 28});
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.damage, b.damage);
}

}  // namespace
}  // namespace vimra::paint
