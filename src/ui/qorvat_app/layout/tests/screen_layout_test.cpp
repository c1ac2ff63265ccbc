/*
 * Checks the layout arithmetic against worked numbers for a landscape and a portrait window, then
 * at its edges: tiny or NaN zoom, an empty viewport and columns without a usable width. Computed
 * decimals are compared within 0.001, while clamped results are compared exactly.
 */
#include "qorvat/ui/qorvat_app/layout/screen_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qorvat::ui::layout {
namespace {

vimra::host::Viewport viewport(std::uint32_t width, std::uint32_t height, float zoom) {
  vimra::host::Viewport v;
  v.width = width;
  v.height = height;
  v.zoom = zoom;
  return v;
}

void expect_rect(const LayoutRect& r, float x, float y, float width, float height, float harmonic) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.width, width, 1e-3);
  EXPECT_NEAR(r.height, height, 1e-3);
  EXPECT_NEAR(r.harmonic, harmonic, 1e-3);
}

TEST(SplitLayoutMetrics, ALandscapeWindowAtZoomOne) {
  const ScreenLayout l = split_layout_metrics(viewport(1000, 600, 1.0f));
  EXPECT_NEAR(l.unit, 31.0881, 1e-3);
  EXPECT_FALSE(l.portrait);
  expect_rect(l.band, 0, 0, 1000, 65.285, 122.568);
  expect_rect(l.left, 0, 65.285, 333.333, 534.715, 410.665);
  expect_rect(l.right, 333.333, 65.285, 666.667, 534.715, 593.445);
}

// The band starts at 12 % of 600, which is 72, and still ends at the right edge. The columns
// ignore that gap and split the full width at 200.
TEST(SplitLayoutMetrics, APortraitWindowLeavesTheLeftOfTheBandFree) {
  const ScreenLayout l = split_layout_metrics(viewport(600, 1000, 1.0f));
  EXPECT_TRUE(l.portrait);
  EXPECT_NEAR(l.unit, 35.9281, 1e-3);
  EXPECT_NEAR(l.band.x, 72, 1e-3);
  EXPECT_NEAR(l.band.x + l.band.width, 600, 1e-3);
  EXPECT_NEAR(l.band.height, 75.449, 1e-3);
  EXPECT_NEAR(l.left.y, 75.449, 1e-3);
  EXPECT_NEAR(l.right.x, 200, 1e-3);
  EXPECT_NEAR(l.right.width, 400, 1e-3);
}

// Exact equality holds because the zoom is clamped before any other use, so all three inputs run
// through the same arithmetic.
TEST(SplitLayoutMetrics, AZoomBelowAFifthOrNotANumberCountsAsAFifth) {
  const ScreenLayout fifth = split_layout_metrics(viewport(1000, 600, 0.2f));
  EXPECT_EQ(split_layout_metrics(viewport(1000, 600, 0.05f)), fifth);
  EXPECT_EQ(split_layout_metrics(viewport(1000, 600, std::numeric_limits<float>::quiet_NaN())), fifth);
  EXPECT_LT(fifth.unit, split_layout_metrics(viewport(1000, 600, 1.0f)).unit);
}

// Height 0 becomes 1 from y = -1, which also makes the window count as portrait, since 1 > 0. The
// zero width brings the unit and band height to 0.
TEST(SplitLayoutMetrics, AnEmptyViewportIsOnePixelHighAndMovedUp) {
  const ScreenLayout l = split_layout_metrics(viewport(0, 0, 1.0f));
  EXPECT_EQ(l.unit, 0.0f);
  EXPECT_TRUE(l.portrait);
  EXPECT_EQ(l.band, (LayoutRect{0, -1, 0, 0, 0}));
  EXPECT_EQ(l.left, (LayoutRect{0, -1, 0, 1, 0}));
  EXPECT_EQ(l.right, (LayoutRect{0, -1, 0, 1, 0}));
}

// A row is 1.25 × 31.088 = 38.86 high, and the inset is 6 % of 666.667, or 40, on each side.
// Scrolling moves only y.
TEST(InsetBoxMetrics, RowsOfTheLandscapeLayoutAndAScroll) {
  const ScreenLayout l = split_layout_metrics(viewport(1000, 600, 1.0f));
  const LayoutRect box = inset_box_metrics(l, 8, 0.0f);
  EXPECT_NEAR(box.height / 8, 38.860, 1e-3);
  EXPECT_NEAR(box.height, 310.881, 1e-3);
  EXPECT_NEAR(box.x, 333.333 + 40, 1e-3);
  EXPECT_NEAR(box.width, 666.667 * 0.88, 1e-3);
  EXPECT_NEAR(box.y, 65.285 + 0.03 * 534.715, 1e-3);
  const LayoutRect scrolled = inset_box_metrics(l, 8, 40.0f);
  EXPECT_FLOAT_EQ(scrolled.y, box.y - 40);
  EXPECT_EQ(scrolled.x, box.x);
  EXPECT_EQ(scrolled.height, box.height);
  EXPECT_EQ(inset_box_metrics(l, 0, 0.0f).harmonic, 0.0f);
}

// For width -10 the box would start at 49.4 and end at 40, so -9.4 becomes 0. The height, 3 ×
// 12.5, does not depend on the width.
TEST(InsetBoxMetrics, TheWidthIsNeverNegativeOrNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float width : {0.0f, -10.0f, nan}) {
    SCOPED_TRACE(width);
    ScreenLayout l;
    l.unit = 10;
    l.right = LayoutRect::of(50, 5, width, 100);
    const LayoutRect box = inset_box_metrics(l, 3, 0.0f);
    EXPECT_EQ(box.width, 0.0f);
    EXPECT_EQ(box.height, 37.5f);
  }
}

}  // namespace
}  // namespace qorvat::ui::layout
