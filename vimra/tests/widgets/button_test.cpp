// The button's behaviour: presses by click and key, the flags it keeps, its
// highlight tint, its damage rectangle and the ids it writes from its sprite.

#include "vimra/widgets/button.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/squircle_controls.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::NamedKey;
using paint::PixelRect;

using text::testing::full_renderer;

TEST(Button, KeyScript) {
  struct Step {
    KeyEvent key;
    std::uint8_t answer;
    std::uint32_t presses;  // after the step
  };
  const Step script[] = {
      {KeyEvent::named(NamedKey::enter), host::kUsed, 1},
      {KeyEvent::named(NamedKey::enter, true), host::kDeclined, 1},
      {KeyEvent::named(NamedKey::space), host::kUsed, 2},
      {KeyEvent::named(NamedKey::space, true), host::kDeclined, 2},
      {KeyEvent::named(NamedKey::arrow_down), host::kDeclined, 2},
      {KeyEvent::named(NamedKey::escape), host::kDeclined, 2},
      {KeyEvent::named_code(12), host::kDeclined, 2},
      {KeyEvent::character(" "), host::kDeclined, 2},
      {KeyEvent{}, host::kDeclined, 2},
  };
  Button b(3, "OK");
  for (const Step& step : script) {
    EXPECT_EQ(b.on_key(step.key, host::kControl | host::kShift, full_renderer()), step.answer) << int(step.key.code);
    EXPECT_EQ(b.press_count, step.presses) << int(step.key.code);
  }
}

TEST(Button, ClicksCountAndTheApplicationTakesThemOnce) {
  Button b(3, "OK");
  EXPECT_FALSE(b.take_press());
  EXPECT_EQ(b.on_click(1, 2, 0), host::kUsed);
  EXPECT_EQ(b.on_click(1, 2, 0), host::kUsed);
  EXPECT_TRUE(b.take_press());  // two presses between checks count as one
  EXPECT_FALSE(b.take_press());
  b.press_count = 0xFFFFFFFFu;
  b.seen_count = 0xFFFFFFFFu;
  b.on_click(0, 0, 0);  // wraps to 0
  EXPECT_EQ(b.press_count, 0u);
  EXPECT_TRUE(b.take_press());
}

TEST(Button, FlagsFollowTheEnabledState) {
  Button b(3, "OK");
  b.set_pressed(true);
  b.set_hovered(true);
  EXPECT_TRUE(b.pressed);
  EXPECT_TRUE(b.hovered);
  b.set_enabled(false);
  b.set_pressed(false);
  b.set_hovered(false);
  EXPECT_TRUE(b.pressed);  // a disabled button keeps them
  EXPECT_TRUE(b.hovered);
  b.set_focused(true);  // focus has no enabled check
  EXPECT_TRUE(b.focused);
}

TEST(Button, SettersMarkOnlyWhatChanges) {
  Button b(3, "OK");
  b.face_stale = b.label_stale = false;
  b.set_rect(10, 10, 1, 1);  // a move at the same size
  b.set_label("OK");
  b.set_family("Open Sans");
  EXPECT_FALSE(b.face_stale || b.label_stale);
  b.set_label("Cancel");
  EXPECT_TRUE(b.label_stale);
  EXPECT_FALSE(b.face_stale);
  b.label_stale = false;
  b.set_enabled(false);
  EXPECT_TRUE(b.label_stale);
  b.label_stale = false;
  b.set_custom_colour(0xFF445566u);
  EXPECT_TRUE(b.face_stale);
  EXPECT_FALSE(b.label_stale);
  b.face_stale = false;
  b.set_rect(10, 10, 2, 1);
  EXPECT_TRUE(b.face_stale && b.label_stale);
}

TEST(Button, FaceColours) {
  struct Case {
    const char* name;
    bool pressed, focused, hovered;
    std::optional<std::uint32_t> custom, hover, press;
    std::uint32_t want;
  };
  const std::uint32_t custom = 0xFFC8967Du;  // shows #37 69 82
  const Case cases[] = {
      {"rest", false, false, false, {}, {}, {}, 0xFFE2DFB5u},
      {"rest custom", false, false, false, custom, {}, {}, custom},
      {"focused beats hovered", false, true, true, custom, {}, {}, 0xFFF1F1D0u},
      {"pressed beats focused", true, true, false, {}, {}, {}, 0xFFBEB860u},
      {"pressed explicit", true, false, false, custom, {}, 0xFF010203u, 0xFF010203u},
      // 0x37 × 144188 >> 16 = 121 (0x79), 0x69 → 231 (0xE7), 0x82 → 286 → 255.
      {"pressed custom", true, false, false, custom, {}, {}, 0xFF861800u},
      {"hovered", false, false, true, {}, {}, {}, 0xFFD4CE94u},
      {"hovered explicit", false, false, true, custom, 0xFF0A0B0Cu, {}, 0xFF0A0B0Cu},
      // 0x37 + 0x1B = 0x52, 0x69 + 0x34 = 0x9D, 0x82 + 0x41 = 0xC3.
      {"hovered custom", false, false, true, custom, {}, {}, 0xFFAD623Cu},
  };
  for (const Case& c : cases) {
    Button b(1);
    b.pressed = c.pressed;
    b.focused = c.focused;
    b.hovered = c.hovered;
    b.custom_colour = c.custom;
    b.hover_colour = c.hover;
    b.pressed_colour = c.press;
    EXPECT_EQ(paint::button_face_colour(b), c.want) << c.name;
  }
  // The defaults show as these colours.
  EXPECT_EQ(paint::display_rgb(kRestingFace), 0x1D204Au);
  EXPECT_EQ(paint::display_rgb(kFocusedFace), 0x0E0E2Fu);
  EXPECT_EQ(paint::display_rgb(kHoveredFace), 0x2B316Bu);
  EXPECT_EQ(paint::display_rgb(kPressedFace), 0x41479Fu);
  // A derived colour keeps the custom colour's alpha.
  EXPECT_EQ(paint::lighten_face(0x80C8967Du) >> 24, 0x80u);
}

TEST(Button, HighlightTint) {
  Button b(1);
  EXPECT_EQ(b.highlight_colour(), 0u);  // at rest
  b.hovered = true;
  // 0xD4CE94 − 0xE2DFB5 per channel, modulo 256.
  EXPECT_EQ(b.highlight_colour(), 0x00F2EFDFu);
  b.focused = true;
  EXPECT_EQ(b.highlight_colour(), 0x000F121Bu);
  b.stateful_colour = true;
  EXPECT_EQ(b.highlight_colour(), 0u);
  b.stateful_colour = false;
  b.focused = b.hovered = false;
  b.custom_colour = 0xFF102030u;
  EXPECT_EQ(b.highlight_colour(), 0u);
  b.set_rect(10.5f, 20.25f, 9, 4);
  EXPECT_EQ(b.highlight_rect(100, 100), (PixelRect{6, 18, 15, 23}));
  EXPECT_EQ(b.highlight_rect(12, 20), (PixelRect{6, 18, 12, 20}));
}

TEST(Button, DamageRect) {
  paint::testing::TestCanvas canvas(200, 100);
  Button b(1, "Go");
  b.set_rect(100, 50, 40, 20);
  EXPECT_EQ(b.damage_rect(200, 100), std::nullopt);  // never painted
  paint::paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  const PixelRect field{80, 40, 120, 60};
  EXPECT_EQ(b.last_painted_rect, field);
  EXPECT_EQ(b.damage_rect(200, 100), std::nullopt);  // nothing changed since

  b.set_hovered(true);  // hovered alone: the field, no glow
  EXPECT_EQ(b.damage_rect(200, 100), field);
  paint::paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  EXPECT_EQ(b.damage_rect(200, 100), std::nullopt);

  b.set_focused(true);  // gaining focus covers the glow
  const PixelRect glow = host::glow_rect(100, 50, 40, 20, b.label_size, 200, 100);
  EXPECT_EQ(b.damage_rect(200, 100), glow);
  EXPECT_GT(glow.width(), field.width());
  paint::paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  EXPECT_EQ(b.damage_rect(200, 100), std::nullopt);
  b.set_focused(false);  // losing it covers the glow being removed
  EXPECT_EQ(b.damage_rect(200, 100), glow);
  b.set_focused(true);

  b.set_rect(110, 50, 40, 20);  // moved while focused: both places with their glows
  const std::optional<PixelRect> moved = b.damage_rect(200, 100);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(*moved, paint::unite(glow, host::glow_rect(110, 50, 40, 20, b.label_size, 200, 100)));
}

TEST(Button, WriteHitMaskMarksEveryVisibleSpritePixel) {
  Button b(1);
  b.set_rect(3, 2, 4, 2);  // placed at (1, 1)
  host::HitMask mask(6, 4);
  b.write_hit_mask(mask, 7);  // no sprite yet
  for (host::HitId id : mask.ids()) EXPECT_EQ(id, 0);
  b.face_sprite.reset(4, 2);
  b.face_sprite.pixels = {0, 0x01000000u, 0xFF000000u, 0x80000000u, 0, 0, 0x01000000u, 0};
  b.write_hit_mask(mask, 7);
  const std::vector<host::HitId> want = {0, 0, 0, 0, 0, 0,  //
                                         0, 0, 7, 7, 7, 0,  //
                                         0, 0, 0, 7, 0, 0,  //
                                         0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<host::HitId>(mask.ids().begin(), mask.ids().end()), want);
  // Off the top-left edge only the part inside the mask is written.
  host::HitMask edge(6, 4);
  b.set_rect(0, 0, 4, 2);  // placed at (−2, −1)
  b.write_hit_mask(edge, 9);
  EXPECT_EQ(edge.at(0, 0), 9);
  EXPECT_EQ(edge.at(1, 0), 0);
}

}  // namespace
}  // namespace vimra::widgets
