// The button and dropdown painters against expectations built here from the
// painter's own primitives with the margins, radii and positions worked out by
// hand: the face sprite, the label sprite, the composite with its ids, the
// glow, and when sprites are rebuilt.

#include "vimra/paint/squircle_controls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/paint/glow.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/dropdown.hpp"

namespace vimra::paint {
namespace {

using testing::premul_under_reference;
using testing::TestCanvas;

using text::testing::full_renderer;

text::TextStyle label_at(float size, std::uint32_t colour) {
  text::TextStyle style;
  style.family = "Open Sans";
  style.size = size;
  style.colour = colour;
  return style;
}

// A 160 × 40 button at label size 20 placed at (20, 10): margin t = trunc(20 /
// 32) + 1 = 1; face radii trunc(min(19, 19)) = 19 and trunc(min(19, 9.5)) = 9;
// backing radii min(20, 80) = 20 and min(20, trunc(10)) = 10.
widgets::Button big_button() {
  widgets::Button b(5, "Send");
  b.set_rect(100, 30, 160, 40);
  b.set_label_size(20);
  return b;
}

std::vector<std::uint32_t> face_alone(std::uint32_t colour) {
  TestCanvas face(160, 40);
  fill_squircle(face.pixels, 160, 40, 1, 1, 159, 39, {19, 9, 19, 9}, 1.75f, SquircleColour::solid(colour));
  return face.pixels;
}

std::vector<std::uint32_t> expected_face(std::uint32_t colour) {
  std::vector<std::uint32_t> face = face_alone(colour);
  fill_squircle(face, 160, 40, 0, 0, 160, 40, {20, 10, 20, 10}, 1.75f, SquircleColour::backing());
  return face;
}

std::vector<std::uint32_t> expected_label(std::string_view text, float size, std::uint32_t colour, std::size_t w,
                                          std::size_t h, float x) {
  TestCanvas label(w, h);
  full_renderer().draw(label.view, text, label_at(size, colour), std::nullopt, x, static_cast<float>(h) / 2);
  return label.pixels;
}

TEST(SquircleButton, FaceAndLabelSprites) {
  widgets::Button b = big_button();
  TestCanvas canvas(200, 60);
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, b.id);

  ASSERT_EQ(b.face_sprite.width, 160u);
  ASSERT_EQ(b.face_sprite.height, 40u);
  EXPECT_EQ(b.face_sprite.pixels, expected_face(widgets::kRestingFace));
  std::vector<std::uint8_t> alpha;
  for (std::uint32_t p : face_alone(widgets::kRestingFace)) alpha.push_back(static_cast<std::uint8_t>(p >> 24));
  EXPECT_EQ(b.face_alpha, alpha);

  const float text_width = full_renderer().measure("Send", label_at(20, widgets::kLabelColour));
  EXPECT_EQ(b.label_sprite.pixels, expected_label("Send", 20, widgets::kLabelColour, 160, 40, 80 - text_width / 2));
  EXPECT_TRUE(std::any_of(b.label_sprite.pixels.begin(), b.label_sprite.pixels.end(),
                          [](std::uint32_t p) { return (p >> 24) == 255; }));  // the label has ink
  EXPECT_FALSE(b.face_stale || b.label_stale);
  EXPECT_EQ(b.last_face_colour, widgets::kRestingFace);
}

TEST(SquircleButton, CompositesLabelThenFaceWithTheId) {
  widgets::Button b = big_button();
  TestCanvas canvas(200, 60);
  // Something in front already: an opaque block and a half-covered one.
  for (std::size_t x = 30; x < 40; ++x) canvas.pixels[20 * 200 + x] = 0xFF0000FFu;
  for (std::size_t x = 60; x < 70; ++x) canvas.pixels[25 * 200 + x] = 0x80400000u;
  const std::vector<std::uint32_t> before = canvas.pixels;
  host::HitMask mask(200, 60);
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, &mask, 77);

  for (std::size_t y = 0; y < 60; ++y) {
    for (std::size_t x = 0; x < 200; ++x) {
      const std::size_t i = y * 200 + x;
      const bool inside = x >= 20 && x < 180 && y >= 10 && y < 50;
      std::uint32_t want = before[i];
      host::HitId id = 0;
      if (inside) {
        const std::size_t s = (y - 10) * 160 + (x - 20);
        want = premul_under_reference(premul_under_reference(want, b.label_sprite.pixels[s]), b.face_sprite.pixels[s]);
        if ((b.face_sprite.pixels[s] >> 24) == 255) id = 77;
      }
      ASSERT_EQ(canvas.pixels[i], want) << x << "," << y;
      ASSERT_EQ(mask.at(x, y), id) << x << "," << y;
    }
  }
  EXPECT_EQ(mask.at(35, 20), 77);  // under something opaque the face still claims the pixel
  EXPECT_EQ(canvas.damage, (PixelRect{20, 10, 180, 50}));
  EXPECT_EQ(b.last_painted_rect, (PixelRect{20, 10, 180, 50}));
}

TEST(SquircleButton, FocusAddsTheFourGlowPasses) {
  widgets::Button plain = big_button(), focused = big_button();
  plain.set_rect(110, 40, 160, 40);
  focused.set_rect(110, 40, 160, 40);
  focused.set_focused(true);
  TestCanvas want(220, 80), got(220, 80);
  const PixelRect clip{5, 5, 215, 60};
  paint_squircle_button(plain, full_renderer(), want.view, clip, nullptr, 5);
  // s = 20: decays 215 across and 174 up and down, over the button's own rectangle.
  glow_around(want.view, 30, 20, 160, 40, 0x00FFFFFFu, GlowDecays{215, 174}, clip);
  paint_squircle_button(focused, full_renderer(), got.view, clip, nullptr, 5);
  EXPECT_EQ(got.pixels, want.pixels);
  EXPECT_NE(got.at(195, 40), 0u);  // the glow shows right of the button
  EXPECT_TRUE(focused.painted_focus);
  for (std::size_t y = 0; y < 80; ++y) {
    for (std::size_t x = 0; x < 220; ++x) {
      if (x < clip.min_x || x >= clip.max_x || y < clip.min_y || y >= clip.max_y) {
        ASSERT_EQ(got.at(x, y), 0u);
      }
    }
  }
}

TEST(SquircleButton, RebuildsOnlyWhatChanged) {
  widgets::Button b = big_button();
  b.stateful_colour = true;
  TestCanvas canvas(200, 60);
  take_sprite_render_count();
  take_paint_count();
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(take_sprite_render_count(), 2u);
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(take_sprite_render_count(), 0u);

  const std::vector<std::uint32_t> label = b.label_sprite.pixels;
  b.set_hovered(true);  // a stateful face changes colour: the face alone is rebuilt
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(take_sprite_render_count(), 1u);
  EXPECT_EQ(b.face_sprite.pixels, expected_face(widgets::kHoveredFace));
  EXPECT_EQ(b.label_sprite.pixels, label);
  EXPECT_EQ(b.last_face_colour, widgets::kHoveredFace);

  b.stateful_colour = false;  // a resting face shows the state through the tint only
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(take_sprite_render_count(), 1u);  // back to the resting colour
  b.set_hovered(false);
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(take_sprite_render_count(), 0u);
  b.set_label("Sent");
  paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(take_sprite_render_count(), 1u);
  EXPECT_EQ(take_paint_count(), 6u);
}

TEST(SquircleButton, SmallAndEmptyCases) {
  // A face with no room inside its margin keeps its backing: radii min(1, 1) = 1
  // and min(1, trunc(0.5)) = 0.
  widgets::Button tiny(1, "x");
  tiny.set_rect(10, 10, 2, 2);
  tiny.set_label_size(20);
  TestCanvas canvas(20, 20);
  paint_squircle_button(tiny, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  TestCanvas backing(2, 2);
  fill_squircle(backing.pixels, 2, 2, 0, 0, 2, 2, {1, 0, 1, 0}, 1.75f, SquircleColour::backing());
  EXPECT_EQ(tiny.face_sprite.pixels, backing.pixels);
  EXPECT_TRUE(std::all_of(tiny.face_alpha.begin(), tiny.face_alpha.end(), [](std::uint8_t a) { return a == 0; }));

  // Size 0 leaves the label empty.
  widgets::Button mute = big_button();
  mute.set_label_size(0);
  paint_squircle_button(mute, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  EXPECT_TRUE(std::all_of(mute.label_sprite.pixels.begin(), mute.label_sprite.pixels.end(),
                          [](std::uint32_t p) { return p == 0; }));

  // Under one pixel paints nothing and counts nothing.
  widgets::Button flat(1, "x");
  flat.set_rect(10, 10, 30, 0.9f);
  take_paint_count();
  paint_squircle_button(flat, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  EXPECT_EQ(take_paint_count(), 0u);
  EXPECT_EQ(flat.last_painted_rect, std::nullopt);

  // A disabled button draws its label in the disabled colour.
  widgets::Button off = big_button();
  off.set_enabled(false);
  paint_squircle_button(off, full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  const float text_width = full_renderer().measure("Send", label_at(20, widgets::kDisabledLabel));
  EXPECT_EQ(off.label_sprite.pixels, expected_label("Send", 20, widgets::kDisabledLabel, 160, 40, 80 - text_width / 2));
}

TEST(SquircleButton, MaskOfAnotherSizeStops) {
  widgets::Button b = big_button();
  TestCanvas canvas(200, 60);
  host::HitMask mask(200, 59);
  EXPECT_DEATH(paint_squircle_button(b, full_renderer(), canvas.view, std::nullopt, &mask, 1), "HitMask dimensions");
}

// The dropdown field: the button's face in the resting colour, the selected
// option at x = 0.6 s and a chevron.
widgets::Dropdown field(host::HitIdAllocator& ids) {
  widgets::Dropdown d({"Alpha", "Beta"}, ids);
  d.centre_x = 100;
  d.centre_y = 30;
  d.width = 160;
  d.height = 40;
  d.text_size = 20;
  return d;
}

std::vector<std::uint32_t> expected_dropdown_label(std::string_view text, std::uint32_t colour) {
  std::vector<std::uint32_t> label = expected_label(text, 20, colour, 160, 40, 12);
  // size 11, half 5.5, xr = 160 − 12 − 5.5, bars 5.5 × √2 long and 1 thick at ±45°.
  PixelRect damage;
  Canvas c(label, damage, 160, 40);
  fill_rotated_rect(c, colour, std::nullopt, 142.5f - 2.75f, 20, 5.5f * 1.4142135f, 1, 0.7853982f);
  fill_rotated_rect(c, colour, std::nullopt, 142.5f + 2.75f, 20, 5.5f * 1.4142135f, 1, -0.7853982f);
  return label;
}

TEST(SquircleDropdown, FieldSpritesAndDisabling) {
  host::HitIdAllocator ids;
  widgets::Dropdown d = field(ids);
  d.set_selected(1);
  TestCanvas canvas(200, 60);
  host::HitMask mask(200, 60);
  take_sprite_render_count();
  d.paint(full_renderer(), canvas.view, std::nullopt, &mask);
  EXPECT_EQ(take_sprite_render_count(), 2u);
  EXPECT_EQ(d.face_sprite.pixels, expected_face(widgets::kRestingFace));
  EXPECT_EQ(d.label_sprite.pixels, expected_dropdown_label("Beta", 0xFF13232Cu));
  EXPECT_EQ(mask.at(100, 30), d.id);
  EXPECT_EQ(d.last_field_rect, (PixelRect{20, 10, 180, 50}));

  d.paint(full_renderer(), canvas.view, std::nullopt, &mask);
  EXPECT_EQ(take_sprite_render_count(), 0u);

  d.enabled = false;  // rebuilds face and label once; the label goes to half alpha
  d.paint(full_renderer(), canvas.view, std::nullopt, &mask);
  EXPECT_EQ(take_sprite_render_count(), 2u);
  d.paint(full_renderer(), canvas.view, std::nullopt, &mask);
  EXPECT_EQ(take_sprite_render_count(), 0u);
  EXPECT_EQ(d.label_sprite.pixels, expected_dropdown_label("Beta", 0x8013232Cu));
  const auto max_alpha = [](const std::vector<std::uint32_t>& px) {
    std::uint32_t m = 0;
    for (std::uint32_t p : px) m = std::max(m, p >> 24);
    return m;
  };
  EXPECT_EQ(max_alpha(d.label_sprite.pixels), 0x80u);

  d.select(0);  // a new selection relabels
  d.paint(full_renderer(), canvas.view, std::nullopt, &mask);
  EXPECT_EQ(take_sprite_render_count(), 1u);
}

TEST(SquircleDropdown, FocusGlows) {
  host::HitIdAllocator ids;
  widgets::Dropdown plain = field(ids), focused = field(ids);
  focused.set_focused(true);
  TestCanvas a(200, 60), b(200, 60);
  plain.paint(full_renderer(), a.view, std::nullopt, nullptr);
  glow_around(a.view, 20, 10, 160, 40, 0x00FFFFFFu, GlowDecays{215, 174}, std::nullopt);
  focused.paint(full_renderer(), b.view, std::nullopt, nullptr);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_TRUE(focused.painted_focus);
}

}  // namespace
}  // namespace vimra::paint
