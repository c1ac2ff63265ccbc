// The widget painters outside the sprite recipe: the dropdown's open list, the
// slider and the immediate button.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/dropdown.hpp"
#include "vimra/widgets/slider.hpp"

namespace vimra::widgets {
namespace {

using paint::PixelRect;
using paint::testing::TestCanvas;
using paint::testing::under_reference;

using text::testing::full_renderer;

// Builds a closed dropdown whose box spans x 20 to 180 and 10 pixels above and below cy. The tests
// vary cy and the number of options to decide where the list finds room on a canvas 100 high.
Dropdown list_at(host::HitIdAllocator& ids, float cy, std::size_t options) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < options; ++i) texts.push_back("Option " + std::to_string(i));
  Dropdown d(texts, ids);
  d.centre_x = 100;
  d.centre_y = cy;
  d.width = 160;
  d.height = 20;
  d.text_size = 12;
  return d;
}

TEST(DropdownList, OpensBelowWhenThereIsRoom) {
  host::HitIdAllocator ids;
  Dropdown d = list_at(ids, 20, 3);
  // Opens the list. The point given lies outside the box, so the click's position plays no part in
  // it.
  d.on_click(0, 0, 0);
  TestCanvas canvas(200, 100);
  d.paint_options(canvas.view, full_renderer(), nullptr);
  // Top 20 + 10 + 1.25 = 31.25, height 2 × 4.8 + 3 × 19.2 = 67.2.
  EXPECT_EQ(d.last_list_rect, (PixelRect{20, 31, 180, 99}));
  EXPECT_FALSE(d.list_dirty);
}

TEST(DropdownList, NearTheBottomOpensAboveWithRowIds) {
  host::HitIdAllocator ids;
  Dropdown d = list_at(ids, 80, 3);
  d.set_selected(1);
  d.on_click(0, 0, 0);
  TestCanvas canvas(200, 100);
  host::HitMask mask(200, 100);
  d.paint_options(canvas.view, full_renderer(), &mask);
  // Top 80 − 10 − 1.25 − 67.2 = 1.55; rows of 19.2 from 6.35.
  EXPECT_EQ(d.last_list_rect, (PixelRect{20, 1, 180, 69}));
  for (std::size_t y = 0; y < 100; ++y) {
    for (std::size_t x = 0; x < 200; ++x) {
      host::HitId want = 0;
      // Row ids start one pixel inside the list's sides. The row edges 6.35, 25.55, 44.75 and
      // 63.95 are truncated, which gives 6, 25, 44 and 63. The padding above and below the rows
      // keeps id 0, so a click there hits no option.
      if (x >= 21 && x < 179) {
        if (y >= 6 && y < 25) want = d.rows()[0].hit_id;
        if (y >= 25 && y < 44) want = d.rows()[1].hit_id;
        if (y >= 44 && y < 63) want = d.rows()[2].hit_id;
      }
      ASSERT_EQ(mask.at(x, y), want) << x << "," << y;
    }
  }
  // The selected row's dot at (20 + 5.76, 35.15), the list's face, and its
  // rim in the text boxes' arrangement of the two backing colours.
  EXPECT_EQ(canvas.at(25, 35), under_reference(0, 255, 0xFF13232Cu));
  // The same column in row 0, whose middle is at 6.35 + 9.6 = 15.95.
  EXPECT_EQ(canvas.at(25, 16) >> 24, 255u);  // no dot on another row: the list face
  EXPECT_EQ(canvas.at(25, 16), under_reference(0, 255, 0xFFF9F7F6u));
  EXPECT_EQ(canvas.at(170, 54), under_reference(0, 255, 0xFFF9F7F6u));
  EXPECT_EQ(canvas.at(20, 30), under_reference(0, 255, 0xFFB7BFCAu));
  EXPECT_EQ(canvas.at(179, 40), under_reference(0, 255, 0xFFD3CBCAu));
  EXPECT_EQ(canvas.at(100, 0), 0u);
  EXPECT_EQ(canvas.at(100, 70), 0u);
}

TEST(DropdownList, NeverAboveTheCanvasTop) {
  host::HitIdAllocator ids;
  Dropdown d = list_at(ids, 30, 5);
  d.on_click(0, 0, 0);
  TestCanvas canvas(200, 100);
  d.paint_options(canvas.view, full_renderer(), nullptr);
  // 105.6 tall: no room below, none above, so it starts at the top.
  EXPECT_EQ(d.last_list_rect, (PixelRect{20, 0, 180, 100}));
}

TEST(DropdownList, ClosedOrDisabled) {
  host::HitIdAllocator ids;
  Dropdown d = list_at(ids, 20, 3);
  TestCanvas canvas(200, 100);
  d.on_click(0, 0, 0);
  d.paint_options(canvas.view, full_renderer(), nullptr);
  ASSERT_TRUE(d.last_list_rect.has_value());
  // The second click toggles the list shut. Its old rectangle must go as well, or the list would
  // still count as shown.
  d.on_click(0, 0, 0);  // closes: the next paint forgets the list
  TestCanvas after(200, 100);
  d.paint_options(after.view, full_renderer(), nullptr);
  EXPECT_EQ(d.last_list_rect, std::nullopt);
  EXPECT_FALSE(d.list_dirty);
  EXPECT_EQ(after.coverage(), 0.0);

  d.on_click(0, 0, 0);
  d.enabled = false;  // open but disabled: nothing
  // Taking the count also resets it. This discards what earlier paints added, so the check below
  // sees the disabled paint alone.
  paint::take_paint_count();
  d.paint_options(after.view, full_renderer(), nullptr);
  EXPECT_EQ(after.coverage(), 0.0);
  EXPECT_EQ(paint::take_paint_count(), 0u);
  // Nothing was painted, so the pending change must stay marked.
  EXPECT_TRUE(d.list_dirty);
}

// Enabled and disabled sliders share one geometry and differ in their two colours. The knob's
// centre is at 10 + 0.25 × 80 = 30; the track is dark to its left and light to its right.
TEST(SliderPaint, KnobTrackAndIds) {
  // Centre (50, 15), 80 × 12, value 0.25: left 10, top 9, knob radius 6 at (30, 15),
  // track 3 rows from y = 13.
  for (bool enabled : {true, false}) {
    Slider s(6);
    s.centre_x = 50;
    s.centre_y = 15;
    s.width = 80;
    s.height = 12;
    s.value = 0.25f;
    s.enabled = enabled;
    s.focused = true;
    TestCanvas canvas(100, 30);
    host::HitMask mask(100, 30);
    s.paint(canvas.view, &mask, 6);
    const std::uint32_t dark = enabled ? 0xFF000000u : 0xFFA5A5A5u, light = enabled ? 0xFFFFFFFFu : 0xFFC3C3C3u;
    EXPECT_EQ(canvas.at(30, 15), under_reference(0, 255, dark));
    EXPECT_EQ(canvas.at(35, 15), under_reference(0, 255, dark));  // d² = 25 = (o − 1)²
    // This pixel is 5 across and 3 up from the centre, so d² = 34, between 25 and 36, on the
    // knob's soft edge. 2 × 256 / 11 is 46 in whole numbers, and 46 × 255 / 256 gives 45.
    EXPECT_EQ(canvas.at(35, 12), under_reference(0, 45, dark));   // ((36 − 34) × 256 / 11) × 255 / 256
    EXPECT_EQ(canvas.at(30, 9), 0u);                              // d² = o²: nothing
    EXPECT_EQ(canvas.at(15, 14), under_reference(0, 255, dark));
    EXPECT_EQ(canvas.at(60, 14), under_reference(0, 255, light));
    // One row above the track, which covers rows 13 to 15, and well away from the knob.
    EXPECT_EQ(canvas.at(60, 12), 0u);
    EXPECT_EQ(canvas.at(89, 15), under_reference(0, 255, light));
    EXPECT_EQ(canvas.at(90, 15), 0u);
    // The ids fill the whole 80 by 12 rectangle, including pixels where nothing is drawn, so the
    // thin track is as easy to hit as the knob.
    for (std::size_t y = 0; y < 30; ++y)
      for (std::size_t x = 0; x < 100; ++x)
        ASSERT_EQ(mask.at(x, y), (x >= 10 && x < 90 && y >= 9 && y < 21) ? 6 : 0) << x << "," << y;
    EXPECT_EQ(s.last_painted_rect, (PixelRect{10, 9, 90, 21}));
    // The painted values record the state last drawn, so that a later change can be told from it.
    EXPECT_EQ(s.painted_value, 0.25f);
    EXPECT_EQ(s.painted_enabled, enabled);
    EXPECT_TRUE(s.painted_focused);
  }
  Slider flat(1);
  flat.width = 40;
  flat.height = 0.5f;
  TestCanvas canvas(100, 30);
  flat.paint(canvas.view, nullptr, 1);
  EXPECT_EQ(canvas.coverage(), 0.0);
  // Less than one pixel high, the slider draws nothing and leaves painted_value at -1, outside the
  // range a drawn value has here.
  EXPECT_EQ(flat.painted_value, -1.0f);
}

TEST(ImmediateButton, FaceLabelAndIds) {
  TestCanvas canvas(200, 60);
  // An opaque pixel at (30, 20), inside the button. The button goes under it, so the pixel must
  // keep its colour and must not take the button's id.
  canvas.pixels[20 * 200 + 30] = 0xFF0000FFu;  // something in front
  host::HitMask mask(200, 60);
  ImmediateButton b;
  b.left = 20;
  b.top = 10;
  b.width = 160;
  b.height = 40;
  b.label = "Go";
  b.id = 8;
  paint::take_paint_count();
  paint_immediate_button(canvas.view, full_renderer(), &mask, b);
  EXPECT_EQ(paint::take_paint_count(), 1u);
  for (std::size_t y = 0; y < 60; ++y)
    for (std::size_t x = 0; x < 200; ++x) {
      // The button's rectangle with exclusive right and bottom edges, less the pixel covered from
      // the front.
      const bool inside = x >= 20 && x < 180 && y >= 10 && y < 50 && !(x == 30 && y == 20);
      ASSERT_EQ(mask.at(x, y), inside ? 8 : 0) << x << "," << y;
    }
  // Row 15 is inside the face but above the label, so it shows the plain resting colour.
  EXPECT_EQ(canvas.at(100, 15), under_reference(0, 255, kRestingFace));
  // The label lies in front at size 20, centred on x = 100 and y = 30.
  text::TextStyle style;
  style.family = "Open Sans";
  style.size = 20;
  style.colour = kLabelColour;
  // The label is drawn alone here, at the place and size the button should use, as a reference for
  // its pixels.
  TestCanvas label(200, 60);
  full_renderer().draw(label.view, "Go", style, std::nullopt, 100 - full_renderer().measure("Go", style) / 2, 30);
  std::size_t inked = 0;
  for (std::size_t i = 0; i < label.pixels.size(); ++i) {
    // Soft edge pixels mix with the face under them and would differ from the reference, so just
    // the opaque ones are compared.
    if ((label.pixels[i] >> 24) != 255) continue;
    ASSERT_EQ(canvas.pixels[i], label.pixels[i]);
    ++inked;
  }
  // Without this the loop could pass by finding no opaque label pixel at all.
  EXPECT_GT(inked, 20u);
  EXPECT_EQ(canvas.damage, (PixelRect{20, 10, 180, 50}));
}

TEST(ImmediateButton, StateColours) {
  struct Case {
    bool hovered, pressed, enabled, custom;
    std::uint32_t face;
  };
  // Disabled wins even when the button is hovered and pressed. With a custom colour, rest shows it
  // unchanged, hover a darker shade of it, and a press shows pressed_colour in its place.
  for (const Case& c : {Case{true, false, true, false, 0xFFD4CE94u}, Case{false, true, true, false, 0xFFBEB860u},
                        Case{true, true, false, false, 0xFFE2DFB5u}, Case{true, false, true, true, 0xFFAD623Cu},
                        Case{false, true, true, true, 0xFF010203u}, Case{false, false, true, true, 0xFFC8967Du}}) {
    TestCanvas canvas(200, 60);
    ImmediateButton b;
    b.left = 20;
    b.top = 10;
    b.width = 160;
    b.height = 40;
    b.label = "";
    b.hovered = c.hovered;
    b.pressed = c.pressed;
    b.enabled = c.enabled;
    b.custom_present = c.custom;
    b.custom_colour = 0xFFC8967Du;
    b.pressed_colour = 0xFF010203u;
    paint_immediate_button(canvas.view, full_renderer(), nullptr, b);
    EXPECT_EQ(canvas.at(100, 30), under_reference(0, 255, c.face)) << c.hovered << c.pressed << c.enabled << c.custom;
  }
}

// Repeats the fitting arithmetic by hand and checks the button's edges, ids and label pixels
// against it.
TEST(ImmediateButton, LongLabelShrinksToFit) {
  const std::string text = "A label much longer than its button";
  ImmediateButton b;
  b.left = 70;
  b.top = 10;
  b.width = 60;
  b.height = 20;
  b.label = text;
  b.id = 3;
  b.enabled = false;
  TestCanvas canvas(200, 40);
  host::HitMask mask(200, 40);
  paint_immediate_button(canvas.view, full_renderer(), &mask, b);

  text::TextStyle style;
  style.family = "Open Sans";
  style.size = 10;
  // The label's width at size 10, half the button's height, plus padding of 1.6 times the size,
  // which is 16.
  const float n = 16 + full_renderer().measure(text, style);
  // Guards the test: at full size the label must be too wide, or no shrinking would take place.
  ASSERT_GT(n, 0.96f * 60);
  // Scales the size so that text and padding fill 57.6 of the 60 pixels, never above the starting
  // size. A width of 115.2 would halve it to 5.
  style.size = std::min(0.96f * 60 * 10 / n, 10.0f);
  const float n2 = 1.6f * style.size + full_renderer().measure(text, style);
  // A label that scales with its size now fits 0.96 of the width; one that still
  // does not would widen the button about its centre.
  const float painted_left = n2 > 60 ? 100 - n2 / 2 : 70;
  const auto left = static_cast<std::size_t>(painted_left);
  // The button is never narrower than its own 60 pixels; a wider label pushes both sides out by
  // the same amount.
  const auto right = left + static_cast<std::size_t>(std::max(n2, 60.0f));
  EXPECT_EQ(mask.at(left, 15), 3);
  EXPECT_EQ(mask.at(right - 1, 15), 3);
  EXPECT_EQ(mask.at(left - 1, 15), 0);
  EXPECT_EQ(mask.at(right, 15), 0);
  // Drawn at the shrunk size in the disabled colour.
  style.colour = kDisabledLabel;
  TestCanvas label(200, 40);
  // The label's y is the top edge plus the text size. At size 10 that is 20, the button's middle,
  // so a shrunk label sits higher: size 5 would put it at 15.
  full_renderer().draw(label.view, text, style, std::nullopt, 100 - full_renderer().measure(text, style) / 2, 10 + style.size);
  for (std::size_t i = 0; i < label.pixels.size(); ++i) {
    if ((label.pixels[i] >> 24) == 255) {
      ASSERT_EQ(canvas.pixels[i], label.pixels[i]);
    }
  }

  ImmediateButton none = b;
  // A button without width must paint nothing, even though it still has a label that could widen
  // it.
  none.width = 0;
  TestCanvas empty(200, 40);
  paint_immediate_button(empty.view, full_renderer(), nullptr, none);
  EXPECT_EQ(empty.coverage(), 0.0);
}

}  // namespace
}  // namespace vimra::widgets
