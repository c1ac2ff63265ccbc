/*
 * Compares the shape painters with coverage formulas recomputed here per pixel, and with worked
 * values, total areas and damage rectangles. A painting test draws through the view of a
 * TestCanvas and then reads pixels, alpha, coverage or damage back from that canvas. Shapes are
 * placed by their centre, pixels are sampled at (x + 0.5, y + 0.5), and clip and damage rectangles
 * exclude their max edges. Expected alphas are truncated to integers, so a painter that rounded
 * instead would fail the exact comparisons.
 */
#include "vimra/paint/shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "paint/paint_reference.hpp"

namespace vimra::paint {
namespace {

using testing::TestCanvas;
using testing::under_reference;

// The disc's alpha at a pixel, from its definition.
std::uint32_t circle_alpha(std::size_t x, std::size_t y, float cx, float cy, float radius, std::uint32_t sa) {
  // The edge is one pixel wide, half a pixel to each side of the radius. The floor at 0 matters
  // below radius 0.5: a negative inner would turn positive when squared and mark pixels near the
  // centre as full.
  const float inner = std::max(radius - 0.5f, 0.0f), outer = radius + 0.5f;
  const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
  const float d2 = dx * dx + dy * dy;
  if (d2 <= inner * inner) return sa;
  if (d2 >= outer * outer) return 0;
  // The ramp is linear in the squared distance, not in the distance. For radius 10 the squares are
  // 90.25 and 110.25, so d2 = 100 at sa = 255 gives 10.25 / 20 × 255 = 130.7, cut to 130.
  const float k = 1.0f / (outer * outer - inner * inner);
  return std::min(255u, static_cast<std::uint32_t>((outer * outer - d2) * k * static_cast<float>(sa)));
}

TEST(Circle, PixelForPixel) {
  struct Case {
    float cx, cy, r;
    std::uint32_t colour;
    std::optional<PixelRect> clip;
  };
  const Case cases[] = {
      {20.0f, 20.0f, 10.0f, 0xFF102030u, std::nullopt},
      {20.3f, 17.8f, 7.25f, 0xC0405060u, std::nullopt},
      {10.5f, 10.5f, 0.5f, 0xFF000000u, std::nullopt},
      {2.0f, 38.0f, 12.0f, 0xFF000000u, std::nullopt},           // over two canvas edges
      {20.0f, 20.0f, 15.0f, 0x80FFFFFFu, PixelRect{5, 22, 30, 40}},  // cut by a clip
      {-100.0f, 20.0f, 5.0f, 0xFF000000u, std::nullopt},         // entirely outside
  };
  for (const Case& k : cases) {
    // The canvas starts with a translucent colour, so the comparison covers both how paint
    // combines with existing pixels and that pixels outside the disc or the clip keep their value.
    TestCanvas c(40, 40, 0x20101010u);
    fill_circle(c.view, k.colour, k.clip, k.cx, k.cy, k.r);
    const PixelRect clip = k.clip.value_or(PixelRect{0, 0, 40, 40});
    for (std::size_t y = 0; y < 40; ++y)
      for (std::size_t x = 0; x < 40; ++x) {
        const bool in_clip = x >= clip.min_x && x < clip.max_x && y >= clip.min_y && y < clip.max_y;
        const std::uint32_t a = in_clip ? circle_alpha(x, y, k.cx, k.cy, k.r, k.colour >> 24) : 0;
        const std::uint32_t want = a == 0 ? 0x20101010u : under_reference(0x20101010u, a, k.colour);
        ASSERT_EQ(c.at(x, y), want) << k.cx << "," << k.cy << " r" << k.r << " at " << x << "," << y;
      }
  }
}

TEST(Circle, WorkedValuesAndDamage) {
  // Radius 0.5: only the pixel whose centre is the disc's centre is full.
  TestCanvas c(5, 5);
  fill_circle(c.view, 0xFF000000u, std::nullopt, 2.5f, 2.5f, 0.5f);
  EXPECT_EQ(c.alpha(2, 2), 255u);
  EXPECT_EQ(c.alpha(3, 2), 0u);  // d² = 1 = outer²
  // Damage is the box around the outer radius, not the set of changed pixels: 2.5 ± 1 spans 1.5 to
  // 3.5, widened to whole pixels 1 to 4. Column 3 is in it although its alpha is 0.
  EXPECT_EQ(c.damage, (PixelRect{1, 1, 4, 4}));
  // Nothing for a radius of 0 or NaN, and the damage stays as it was.
  TestCanvas d(5, 5);
  fill_circle(d.view, 0xFF000000u, std::nullopt, 2.5f, 2.5f, 0.0f);
  fill_circle(d.view, 0xFF000000u, std::nullopt, 2.5f, 2.5f, std::nanf(""));
  // A NaN centre is refused just like a NaN radius.
  fill_circle(d.view, 0xFF000000u, std::nullopt, std::nanf(""), 2.5f, 3.0f);
  EXPECT_TRUE(d.damage.empty());
  EXPECT_EQ(d.coverage(), 0.0);
}

TEST(Circle, CoveredAreaIsPiRSquared) {
  for (int r = 5; r <= 100; ++r) {
    // With the centre at r + 3.3 across, the soft edge ends at 2r + 3.8, inside the canvas, so no
    // area is lost to clipping. The 0.3 offsets keep the disc off the pixel grid.
    const std::size_t size = static_cast<std::size_t>(2 * r + 6);
    TestCanvas c(size, size);
    const float centre = static_cast<float>(size) / 2.0f + 0.3f;
    fill_circle(c.view, 0xFF000000u, std::nullopt, centre, centre - 0.6f, static_cast<float>(r));
    const double want = std::numbers::pi * r * r;
    ASSERT_NEAR(c.coverage(), want, want * 0.015) << r;
  }
}

TEST(RectAa, SoftEdgesAndHalfSizeFloor) {
  {  // Integer-aligned box 4 × 2 at (5, 5): full inside, half-covered ring around.
    TestCanvas c(12, 12);
    fill_rect_aa(c.view, 0xFF000000u, std::nullopt, 5.0f, 5.0f, 4.0f, 2.0f);
    for (std::size_t y = 0; y < 12; ++y)
      for (std::size_t x = 0; x < 12; ++x) {
        // Distances from the pixel centre inwards to the nearest side on each axis, with
        // half-sizes 2 and 1. Pixel (3, 4) gets 0.5 on both, so coverage 1; pixel (2, 4) gets -0.5
        // across, so coverage 0.
        const float ex = 2.0f - std::fabs(x + 0.5f - 5.0f), ey = 1.0f - std::fabs(y + 0.5f - 5.0f);
        const float cov = std::clamp(std::min(ex, ey) + 0.5f, 0.0f, 1.0f);
        ASSERT_EQ(c.alpha(x, y), static_cast<std::uint32_t>(cov * 255.0f)) << x << "," << y;
      }
    EXPECT_EQ(c.alpha(3, 4), 255u);
    EXPECT_EQ(c.alpha(2, 4), 0u);
  }
  {  // Width 0 is still a soft box of half-size 0.5; the interior takes the colour's alpha.
    TestCanvas c(6, 6);
    fill_rect_aa(c.view, 0x80000000u, std::nullopt, 3.0f, 3.0f, 0.0f, 0.0f);
    EXPECT_GT(c.coverage(), 0.0);
    EXPECT_EQ(c.alpha(2, 2), static_cast<std::uint32_t>(0.5f * 128.0f));
    TestCanvas d(6, 6);
    fill_rect_aa(d.view, 0x80000000u, std::nullopt, 3.5f, 3.5f, 4.0f, 4.0f);
    EXPECT_EQ(d.alpha(3, 3), 128u);
    TestCanvas none(6, 6);
    // A negative width paints nothing, unlike the zero width above.
    fill_rect_aa(none.view, 0xFF000000u, std::nullopt, 3.0f, 3.0f, -1.0f, 2.0f);
    EXPECT_TRUE(none.damage.empty());
  }
}

TEST(RotatedRect, ExactAtAngleZero) {
  TestCanvas c(20, 20, 0);
  fill_rotated_rect(c.view, 0xFF000000u, std::nullopt, 10.0f, 8.0f, 6.0f, 4.0f, 0.0f);
  for (std::size_t y = 0; y < 20; ++y)
    for (std::size_t x = 0; x < 20; ++x) {
      // The sides fall on pixel boundaries, 10 ± 3 and 8 ± 2, so no pixel is partly covered.
      const bool inside = x >= 7 && x < 13 && y >= 6 && y < 10;
      ASSERT_EQ(c.at(x, y), inside ? 0xFF000000u : 0u) << x << "," << y;
    }
}

TEST(RotatedRect, AreaAtThirtyDegrees) {
  // Both signs and an angle past a right angle, where the cosine is negative. The area stays 60 ×
  // 20 = 1200 whatever the rotation, and 1% is allowed for the soft edges.
  for (float angle : {0.5235988f, -0.5235988f, 1.2f, 2.9f}) {
    TestCanvas c(100, 100);
    fill_rotated_rect(c.view, 0xFF000000u, std::nullopt, 50.3f, 49.6f, 60.0f, 20.0f, angle);
    EXPECT_NEAR(c.coverage(), 1200.0, 12.0) << angle;
  }
}

TEST(RotatedRect, NarrowBoxHasNoInnerSpan) {
  // Width 0.8: every pixel goes through the coverage product.
  const float cx = 10.2f, cy = 10.0f, w = 0.8f, h = 9.0f, angle = 0.3f;
  TestCanvas c(20, 20);
  fill_rotated_rect(c.view, 0xFF000000u, std::nullopt, cx, cy, w, h, angle);
  const float s = std::sin(angle), co = std::cos(angle);
  auto cl = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  for (std::size_t y = 0; y < 20; ++y)
    for (std::size_t x = 0; x < 20; ++x) {
      const float xx = x + 0.5f - cx, yy = y + 0.5f - cy;
      // Turns the pixel's offset from the centre into the box's own axes: u runs along the width,
      // v along the height. Each of the four sides then contributes one clamped ramp to the
      // product.
      const float u = xx * co + yy * s, v = yy * co - xx * s;
      const float cov = cl(w / 2 + u + 0.5f) * cl(w / 2 - u + 0.5f) * cl(h / 2 + v + 0.5f) * cl(h / 2 - v + 0.5f);
      ASSERT_EQ(c.alpha(x, y), static_cast<std::uint32_t>(cov * 255.0f)) << x << "," << y;
      // The two width ramps multiply to at most 0.9 × 0.9 = 0.81, so alpha cannot pass 206. A 255
      // here would mean that some pixel was filled as fully inside.
      ASSERT_LT(c.alpha(x, y), 255u);
    }
  EXPECT_GT(c.coverage(), 0.0);
}

TEST(SpanSolver, Cases) {
  // Columns lo to hi, hi excluded, carry a value that starts from a and changes by d per column;
  // want is the half-open run whose values lie between p and q. When no column qualifies, the
  // expected pair is {hi, hi}, and since pairs are compared exactly, another empty pair would
  // fail.
  struct Case {
    std::int64_t lo, hi;
    float a, d, p, q;
    std::pair<std::int64_t, std::int64_t> want;
  };
  const Case cases[] = {
      {0, 10, -4.5f, 1.0f, -2.0f, 2.0f, {3, 7}},      // values -1.5 … 1.5 at 3 … 6
      {0, 10, 4.5f, -1.0f, -2.0f, 2.0f, {3, 7}},      // falling slope
      {5, 15, 0.0f, 0.0f, -1.0f, 1.0f, {5, 15}},      // flat, inside
      {5, 15, 3.0f, 0.0f, -1.0f, 1.0f, {15, 15}},     // flat, outside
      {0, 10, 100.0f, 1.0f, -1.0f, 1.0f, {10, 10}},   // never
      {0, 10, -100.0f, 1.0f, -1e9f, 1e9f, {0, 10}},   // always, clamped
      {4, 4, 0.0f, 1.0f, -1.0f, 1.0f, {4, 4}},        // no columns
  };
  for (const Case& k : cases) EXPECT_EQ(solve_span(k.lo, k.hi, k.a, k.d, k.p, k.q), k.want) << k.a << " " << k.d;
}

TEST(ImageFit, TwoByOneIntoFourByFour) {
  const std::vector<std::uint32_t> image = {0xFF0000AAu, 0xFF0000BBu};
  TestCanvas c(6, 6);
  draw_image_fit(c.view, image, 2, 1, std::nullopt, 2.0f, 2.0f, 4.0f, 4.0f);
  for (std::size_t y = 0; y < 6; ++y)
    for (std::size_t x = 0; x < 6; ++x) {
      // The image is stretched to the box without keeping its proportions. Column centres 0.5,
      // 1.5, 2.5 and 3.5 map to 0.25, 0.75, 1.25 and 1.75 in the image, so each source pixel
      // covers two columns, and its single row fills all four rows.
      const std::uint32_t want = (x < 4 && y < 4) ? under_reference(0, 255, x < 2 ? 0xAAu : 0xBBu) : 0u;
      ASSERT_EQ(c.at(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(c.damage, (PixelRect{0, 0, 4, 4}));

  // Box left edge at 0.7: column 0's centre lies left of it and is skipped.
  TestCanvas d(6, 6);
  draw_image_fit(d.view, image, 2, 1, std::nullopt, 2.7f, 2.0f, 4.0f, 4.0f);
  EXPECT_EQ(d.at(0, 1), 0u);
  EXPECT_EQ(d.at(1, 1), under_reference(0, 255, 0xAAu));
  // The box spans 0.7 to 4.7, so this column's centre maps to (2.5 - 0.7) / 2 = 0.9, still the
  // first source pixel; the next one maps to 1.4.
  EXPECT_EQ(d.at(2, 1), under_reference(0, 255, 0xAAu));
  EXPECT_EQ(d.at(3, 1), under_reference(0, 255, 0xBBu));
  EXPECT_EQ(d.at(4, 1), under_reference(0, 255, 0xBBu));
}

TEST(ImageFit, RefusesImagesSmallerThanTheirSize) {
  const std::vector<std::uint32_t> image(5, 0xFF000000u);
  TestCanvas c(8, 8);
  draw_image_fit(c.view, image, 3, 2, std::nullopt, 4.0f, 4.0f, 4.0f, 4.0f);
  // The product of these sizes does not fit in 64 bits, and the call must still leave the canvas
  // alone.
  draw_image_fit(c.view, image, std::size_t{1} << 32, (std::size_t{1} << 32) + 1, std::nullopt, 4, 4, 4, 4);
  draw_image_fit(c.view, image, 0, 2, std::nullopt, 4.0f, 4.0f, 4.0f, 4.0f);
  // 5 × 1 matches the five pixels, so here it is the zero box width alone that stops the drawing.
  draw_image_fit(c.view, image, 5, 1, std::nullopt, 4.0f, 4.0f, 0.0f, 4.0f);
  EXPECT_EQ(c.coverage(), 0.0);
  EXPECT_TRUE(c.damage.empty());
}

}  // namespace
}  // namespace vimra::paint

namespace vimra::paint {
namespace {

using testing::TestCanvas;

TEST(Ellipse, FullInsideNothingOutsideSoftAtTheEdge) {
  TestCanvas c(60, 40);
  // The last two arguments are half-axes, not full sizes: the ellipse spans 10 to 50 across and 10
  // to 30 down.
  fill_ellipse(c.view, 0xFF000000u, std::nullopt, 30.0f, 20.0f, 20.0f, 10.0f);
  EXPECT_EQ(c.alpha(30, 20), 255u);
  EXPECT_EQ(c.alpha(12, 20), 255u);  // 17.5 of 20 across
  EXPECT_EQ(c.alpha(30, 12), 255u);  // 7.5 of 10 down
  EXPECT_EQ(c.alpha(51, 20), 0u);    // past the half-axis across
  EXPECT_EQ(c.alpha(30, 31), 0u);    // past it down
  EXPECT_EQ(c.alpha(30, 4), 0u);
  EXPECT_EQ(c.alpha(47, 20) > 0 && c.alpha(47, 20) == 255u, true);
  EXPECT_GT(c.alpha(49, 20), 0u);  // 19.5 from the centre: half covered
  EXPECT_LT(c.alpha(49, 20), 255u);
  EXPECT_EQ(c.alpha(8, 8), 0u);  // a corner of the box, outside the ellipse
  EXPECT_EQ(c.damage.max_x <= 60 && !c.damage.empty(), true);
  // A clip cuts it; a zero half-axis paints nothing.
  TestCanvas d(60, 40);
  fill_ellipse(d.view, 0xFF000000u, PixelRect{0, 0, 30, 40}, 30.0f, 20.0f, 20.0f, 10.0f);
  // The clip ends before column 30, so column 29 is the last one painted, still at full alpha this
  // near the centre.
  EXPECT_EQ(d.alpha(31, 20), 0u);
  EXPECT_EQ(d.alpha(29, 20), 255u);
  TestCanvas e(10, 10);
  // There is no minimum size here, unlike fill_rect_aa, where a zero width still leaves a soft
  // box.
  fill_ellipse(e.view, 0xFF000000u, std::nullopt, 5.0f, 5.0f, 0.0f, 4.0f);
  EXPECT_TRUE(e.damage.empty());
}

}  // namespace
}  // namespace vimra::paint
