// The chrome pieces and the small rules of the pointer routes: the layer and
// its hit test, label lines, spreading ids over soft edges, the corner profiles,
// scroll ranges, border zones and the zoom step.

#include <gtest/gtest.h>

#include <cmath>

#include "text/text_fixture.hpp"
#include "vimra/host/chrome.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/host/chrome_widget.hpp"
#include "vimra/host/viewport.hpp"

namespace vimra::host {
namespace {

using text::testing::full_renderer;

TEST(Viewport, DerivedValuesFollowTheSize) {
  const Viewport v = Viewport::of(1920, 1080, 1.0f);
  EXPECT_FLOAT_EQ(v.harmonic, 1382.4f);
  EXPECT_EQ(v.sum, 3000.0f);
  EXPECT_EQ(v.sum_of_squares, 1920.0f * 1920.0f + 1080.0f * 1080.0f);
  EXPECT_EQ(v.centre_x, 960.0f);
  const Viewport z = Viewport::of(0, 0, 2.0f);
  EXPECT_EQ(z.width, 1u);
  EXPECT_EQ(z.harmonic, 1.0f);
  EXPECT_EQ(z.zoom, 2.0f);
}

TEST(Viewport, LayoutUnitBorderAndZones) {
  EXPECT_EQ(layout_unit_px(360.0f, 1.0f), 24.0f);
  EXPECT_EQ(layout_unit_px(320.0f, 1.0f), 20.0f);
  const Viewport v = Viewport::of(270, 540, 1.0f);  // harmonic 360: border 6
  EXPECT_EQ(border_width(v), 6.0f);
  struct Case {
    float x, y;
    ResizeZone zone;
    CursorCode cursor;
  } cases[] = {
      {1, 1, ResizeZone::top_left, 5},    {265, 1, ResizeZone::top_right, 6},
      {100, 5.9f, ResizeZone::top, 3},    {100, 6, ResizeZone::none, 0},
      {1, 535, ResizeZone::bottom_left, 6}, {269, 539, ResizeZone::bottom_right, 5},
      {100, 535, ResizeZone::bottom, 3},  {2, 300, ResizeZone::left, 4},
      {268, 300, ResizeZone::right, 4},   {264, 300, ResizeZone::none, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resize_edge_at(v, c.x, c.y), c.zone) << c.x << "," << c.y;
    EXPECT_EQ(zone_cursor(c.zone), c.cursor);
  }
}

TEST(Viewport, WheelZoomFactorIsSymmetricInSteps) {
  EXPECT_FLOAT_EQ(wheel_zoom_factor(1.0f), 1.0f / 0.96875f);
  EXPECT_FLOAT_EQ(wheel_zoom_factor(-1.0f), 1.0f / 1.03125f);
  EXPECT_EQ(wheel_zoom_factor(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(wheel_zoom_factor(10.0f), std::pow(0.96875f, -10.0f));
}

TEST(ChromeLayer, HitTestAndViewportChange) {
  ChromeLayer layer(Viewport::of(4, 3, 1.0f), 2, {1, 2, 3, 4});
  EXPECT_EQ(layer.harmonic, 24.0f / 7.0f);
  EXPECT_EQ(layer.planes.size(), 2u);
  EXPECT_EQ(layer.buttons[2].kind, 2);
  EXPECT_EQ(layer.buttons[2].hit_id, 3);
  layer.mask.at(3, 2) = 9;
  EXPECT_EQ(layer.hit_at(3.9f, 2.5f), 9);
  EXPECT_EQ(layer.hit_at(4.0f, 2.0f), kNoHit);
  EXPECT_EQ(layer.hit_at(-0.5f, 0.0f), kNoHit);
  EXPECT_EQ(layer.hit_at(NAN, 1.0f), kNoHit);
  EXPECT_TRUE(layer.is_chrome_button(4));
  EXPECT_FALSE(layer.is_chrome_button(kNoHit));

  for (auto& p : layer.planes) p.dirty = false;
  layer.byte_planes[0].emplace(12, 7);
  layer.mask.at(0, 0) = 5;
  layer.on_viewport_changed(Viewport::of(5, 3, 1.0f), false);
  EXPECT_EQ(layer.width, 5.0f);
  for (const auto& p : layer.planes) {
    EXPECT_TRUE(p.dirty);
    EXPECT_EQ(p.coverage, std::vector<float>(15, 0.0f));
  }
  EXPECT_EQ(*layer.byte_planes[0], std::vector<std::uint8_t>(15, 0));
  EXPECT_FALSE(layer.byte_planes[1].has_value());
  ASSERT_EQ(layer.mask.ids().size(), 15u);
  EXPECT_EQ(layer.mask.ids()[0], 5);  // kept until the next paint
  EXPECT_EQ(layer.mask.ids()[14], 0);

  for (auto& p : layer.planes) p.dirty = false;
  layer.on_viewport_changed(Viewport::of(5, 3, 1.0f), true);
  EXPECT_TRUE(layer.maximised);
}

TEST(ChromeTitle, BesideTheBadgeFromTheUnitTheAnchorAndTheOffset) {
  // 900 × 600 at zoom 1: harmonic 720, unit ⌈720 / 32⌉ = 23, so d = 25 and the
  // badge's centre A = ⌊(92 + 22 + 50) / 3⌋ = 54; the label starts d + ⌊2d / 9⌋ past it.
  struct Case {
    float zoom, anchor_x, anchor_y, offset, x, y;
  };
  const Case cases[] = {
      {1.0f, 0, 0, 0, 54 + 25 + 5, 54},
      {1.0f, 0, 0, -7.6f, 84, 54 - 7},       // the offset moves the label with the badge, truncated
      {1.0f, 40.9f, 0, 0, 65 + 25 + 5, 65},  // an anchor past the badge: 40 + d
      {1.0f, 10, 0, 0, 84, 54},              // an anchor inside it moves nothing
      {1.0f, -80, -3, 0, 84, 54},            // nor does one at or left of 0
      {1.0f, 10, 50, 0, 75 + 30, 75},        // the larger of the two
      {2.0f, 0, 0, 0, 108 + 50 + 11, 108},   // unit 45: d = 50, A = ⌊(180 + 100 + 44) / 3⌋
  };
  for (const Case& c : cases) {
    ChromeLayer layer(Viewport::of(900, 600, c.zoom), 2, {1, 2, 3, 4});
    layer.accent = ChromeAccent{0xFF102030u, true};
    layer.offset = c.offset;
    const auto at = title_beside_badge(layer, c.anchor_x, c.anchor_y);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->x, c.x) << c.zoom << " " << c.anchor_x << " " << c.anchor_y;
    EXPECT_EQ(at->y, c.y) << c.zoom << " " << c.anchor_x << " " << c.anchor_y;
  }

  // Only a picture or an accent puts a badge there.
  ChromeLayer bare(Viewport::of(900, 600, 1.0f), 2, {1, 2, 3, 4});
  EXPECT_FALSE(title_beside_badge(bare).has_value());
  bare.backdrop = ChromeBackdrop{{0xFF000000u}, 1, 1};
  EXPECT_TRUE(title_beside_badge(bare).has_value());
}

TEST(ChromeLayerDeathTest, AMaskShorterThanTheLayerIsABrokenInvariant) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ChromeLayer layer(Viewport::of(4, 3, 1.0f), 2, {1, 2, 3, 4});
  layer.mask.resize(2, 2);
  EXPECT_DEATH(layer.hit_at(3.0f, 2.0f), "index");
}

TEST(ChromeLabel, LinesBreakAtSpacesAndLineFeeds) {
  auto& r = full_renderer();
  const float word = r.measure("word", {"Open Sans", 14, 0xFF000000, 0, 1, 0, 400});
  const float space = r.measure(" ", {"Open Sans", 14, 0xFF000000, 0, 1, 0, 400});
  struct Case {
    const char* text;
    float max_width;
    std::vector<std::string> lines;
  } cases[] = {
      {"word\n\nword", 1000, {"word", "", "word"}},
      {"word word word", 2 * word + space, {"word word", "word"}},
      {"word word", 2 * word + space - 0.01f, {"word", "word"}},
      {"extraordinarily word", 1, {"extraordinarily", "word"}},
      {"a  b", 1000, {"a  b"}},
      {"", 100, {""}},
      {"word\n", 100, {"word", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_chrome_label(0xFF000000, c.text, c.max_width, r, 14), c.lines) << c.text;
  }
}

// A row of pixels (alpha only) and marks for spread_hit_id.
struct Row {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> marks;
  std::vector<HitId> mask;
  Row(std::vector<std::uint8_t> alphas, std::uint8_t mark = 0x80)
      : marks(alphas.size(), mark), mask(alphas.size(), 0) {
    for (auto a : alphas) pixels.push_back(static_cast<std::uint32_t>(a) << 24);
  }
};

TEST(SpreadHitId, WritesOverTheRisingSoftEdgeOnly) {
  struct Case {
    std::vector<std::uint8_t> alphas;
    std::size_t x;
    bool rightward;
    std::vector<HitId> mask;
  } cases[] = {
      // Rises, then falls and rises again: the id stops at the first fall.
      {{0, 10, 60, 120, 90, 200}, 1, true, {0, 5, 5, 5, 0, 0}},
      // Stops before an opaque pixel, which is not written.
      {{10, 20, 255, 30}, 0, true, {5, 5, 0, 0}},
      // Leftward.
      {{200, 90, 120, 60, 10}, 4, false, {0, 0, 5, 5, 5}},
      // An opaque start writes nothing.
      {{10, 255, 10}, 1, true, {0, 0, 0}},
      // No room to walk: only the start column.
      {{10, 20, 30}, 2, true, {0, 0, 5}},
  };
  for (const Case& c : cases) {
    Row row(c.alphas);
    spread_hit_id(row.pixels, row.marks, row.mask, row.pixels.size(), c.x, c.rightward, 5, 0, 1, 0,
                  row.pixels.size());
    EXPECT_EQ(row.mask, c.mask);
  }
}

TEST(SpreadHitId, UnmarkedRowsBoundsAndEmptyCallsChangeNothing) {
  Row unmarked({10, 20, 30}, 0x7F);
  spread_hit_id(unmarked.pixels, unmarked.marks, unmarked.mask, 3, 0, true, 5, 0, 1, 0, 3);
  EXPECT_EQ(unmarked.mask, std::vector<HitId>(3, 0));
  Row row({10, 20, 30});
  spread_hit_id(row.pixels, row.marks, row.mask, 3, 0, true, 5, 0, 1, 1, 3);  // x < min_x
  spread_hit_id(row.pixels, row.marks, row.mask, 3, 3, true, 5, 0, 1, 0, 3);  // x >= max_x
  spread_hit_id(row.pixels, row.marks, row.mask, 0, 0, true, 5, 0, 1, 0, 3);  // width 0
  spread_hit_id(row.pixels, row.marks, row.mask, 3, 0, true, 5, 1, 1, 0, 3);  // no rows
  spread_hit_id(row.pixels, row.marks, row.mask, 3, 0, true, 5, 5, 9, 0, 3);  // rows past the end
  EXPECT_EQ(row.mask, std::vector<HitId>(3, 0));
  // A marked row beside an unmarked one on the same canvas: only the first.
  Row two({10, 20, 10, 20});
  two.marks[2] = 0;
  spread_hit_id(two.pixels, two.marks, two.mask, 2, 0, true, 5, 0, 2, 0, 2);
  EXPECT_EQ(two.mask, (std::vector<HitId>{5, 5, 0, 0}));
}

TEST(WindowCorners, BothRadiiFromTheOneTableBuilder) {
  for (std::int32_t n : {3, 4, 5, 6, 24}) {
    auto p = window_corner_profiles(20.0f, n);
    ASSERT_TRUE(p.has_value()) << n;
    const auto one = paint::squircle_edge_table_from_one(20.0f, n);
    const auto two = paint::squircle_edge_table_from_one(40.0f, n);
    EXPECT_EQ(p->radius.straight, one.straight);
    EXPECT_EQ(p->radius.entries, one.entries);
    EXPECT_EQ(p->double_radius.entries, two.entries);
    EXPECT_GT(p->double_radius.entries.size(), p->radius.entries.size());
  }
  for (std::int32_t n : {2, 7, 23, 0, -3}) EXPECT_FALSE(window_corner_profiles(20.0f, n)) << n;
}

TEST(ScrollRange, StartsBelowTheChromeAndTheLeadingOffsets) {
  const Viewport v = [] {
    Viewport x = Viewport::of(480, 240, 1.0f);  // harmonic 320
    return x;
  }();
  ASSERT_EQ(v.harmonic, 320.0f);
  struct Case {
    ScrollPane pane;
    std::optional<ScrollRange> range;
  } cases[] = {
      {{std::nullopt, false, 0, 0, 100}, std::nullopt},
      {{0.0f, false, 0, 0, 100}, ScrollRange{24, 124, 11}},
      {{std::nullopt, true, 0.5f, 0, 100}, ScrollRange{24, 124, 11}},
      {{std::nullopt, true, 20.7f, 0, 100}, ScrollRange{31, 131, 11}},
      {{std::nullopt, true, 20.7f, 40.2f, 7.9f}, ScrollRange{51, 58, 11}},
      {{std::nullopt, true, 0, 0, -5}, ScrollRange{24, 24, 11}},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll_range(c.pane, v), c.range);
  Viewport zoomed = v;
  zoomed.zoom = 2.0f;  // u = 20, step 22, base (80 + 44 + 20) / 3 = 48
  EXPECT_EQ(scroll_range({0.0f, false, 0, 0, 0}, zoomed), (ScrollRange{48, 48, 22}));
}

}  // namespace
}  // namespace vimra::host
