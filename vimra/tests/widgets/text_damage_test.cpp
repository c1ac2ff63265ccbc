// Damage rectangles of the text boxes and the button against an independent
// oracle: the whole canvas is painted before and after each step of a random
// script, and every pixel that changed must lie inside the damage reported.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/glow.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/multitextbox.hpp"
#include "vimra/widgets/textbox.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::NamedKey;
using paint::PixelRect;
using paint::testing::TestCanvas;

text::TextRenderer& renderer() { return text::testing::full_renderer(); }

// Canvas size in pixels. The script moves widgets by a few pixels at most, and click positions are
// drawn across the full width, so some clicks land outside a field.
constexpr std::size_t kW = 300, kH = 200;

// The three widgets share one canvas and one hit mask of the same size. set_rect takes a centre
// and a size, so the fields start at y 15 to 45, 75 to 145 and 163 to 187 and do not overlap.
struct Scene {
  TextBox line{1};
  MultiTextBox compose{2};
  Button button{3, "Send"};
  TestCanvas canvas{kW, kH};
  host::HitMask mask{kW, kH};

  Scene() {
    line.set_rect(150, 30, 200, 30);
    compose.set_rect(150, 110, 240, 70);
    button.set_rect(150, 175, 100, 24);
  }

  // A whole frame, front to back: the widgets, then an opaque backdrop under them.
  std::vector<std::uint32_t> paint() {
    // Painting composites under what is already there, so an uncleared canvas would hide the new
    // frame behind the old one and no pixel would ever seem to change.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
    mask.clear();
    canvas.damage = {};
    line.paint(renderer(), canvas.view, std::nullopt, &mask, line.id);
    compose.paint(renderer(), canvas.view, &mask, compose.id, std::nullopt);
    paint::paint_squircle_button(button, renderer(), canvas.view, std::nullopt, &mask, button.id);
    // Comes last because it goes under the widgets. It fills what they left transparent, so soft
    // edges and glows are compared as the colours finally shown.
    paint::fill_rect_under(canvas.view, 0, 0, kW, kH, 0xFF303030u, std::nullopt);
    return canvas.pixels;
  }

  // Unites what the three widgets report; nullopt means that none has anything to repaint. Ask
  // before paint(), because painting settles the widgets' pending changes.
  std::optional<PixelRect> damage() const {
    std::optional<PixelRect> out;
    for (const host::Widget* w : {static_cast<const host::Widget*>(&line), static_cast<const host::Widget*>(&compose),
                                  static_cast<const host::Widget*>(&button)}) {
      if (auto d = w->damage_rect(kW, kH); d && !d->empty()) out = paint::unite(out, *d);
    }
    return out;
  }

  // Each widget is told its state, so at most one holds the focus. An id that matches none of
  // them, such as 0, takes the focus from all three.
  void focus(host::HitId id) {
    line.set_focused(id == line.id);
    compose.set_focused(id == compose.id);
    button.set_focused(id == button.id);
  }
};

// The name goes into the failure messages. The flag relaxes the check that a step which changes no
// pixel reports no damage.
struct EditStep {
  std::string name;
  // A step after which the text layer is rebuilt though it may look the same.
  bool may_repaint_unchanged = false;
};

// The space has no ink, and é takes two bytes in UTF-8, so byte counts and character counts differ
// in the script's texts.
const char* const kLetters[] = {"a", "m", "W", " ", "i", "é", "k", "0"};
const NamedKey kMoves[] = {NamedKey::arrow_left, NamedKey::arrow_right, NamedKey::home, NamedKey::end,
                           NamedKey::arrow_up, NamedKey::arrow_down};

// Applies one random change to one widget, or to the focus, and names it. All choices come from
// rng, so the seed fixes the script. The steps without the flag are held to the strict rule: if
// the picture stays the same, they must report nothing.
EditStep random_step(Scene& s, std::mt19937& rng) {
  text::TextRenderer& r = renderer();
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  // Drawn on every step, even where the case ignores it. One step in three has shift held, which
  // makes the moves extend a selection.
  const host::Modifiers shift = pick(3) == 0 ? host::kShift : 0;
  switch (pick(26)) {
    case 0:
    case 1:
      s.line.on_key(KeyEvent::character(kLetters[pick(8)]), 0, r);
      return {"line types", true};
    case 2:
      s.line.on_key(KeyEvent::named(pick(2) ? NamedKey::backspace : NamedKey::del), 0, r);
      return {"line deletes", true};
    case 3:
    case 4:
      s.line.on_key(KeyEvent::named(kMoves[pick(6)]), shift, r);
      return {"line moves"};
    case 5:
      s.line.on_key(KeyEvent::character("a"), host::kControl, r);
      return {"line selects all"};
    case 6:
      s.line.on_click(static_cast<float>(pick(kW)), 30, 0);
      return {"line click"};
    case 7:
      s.line.toggle_blink();
      return {"line blink"};
    case 8:
      s.line.set_hovered(!s.line.hovered);
      return {"line hover"};
    // pick(4) gives 0 to 3: one of the three widgets, or 0 for no focus at all.
    case 9:
      s.focus(static_cast<host::HitId>(pick(4)));
      // The compose box repaints its field and margin on a focus change even
      // when it shows no caret (a selection hides it).
      return {"focus", true};
    // The centre lands on x 147 to 153 and y 28 to 32, with a width of 190 to 209. The damage has
    // to cover both the place left and the place taken.
    case 10:
      s.line.set_rect(150 + static_cast<float>(pick(7)) - 3, 30 + static_cast<float>(pick(5)) - 2,
                      190 + static_cast<float>(pick(20)), 30);
      return {"line moved", true};
    case 11:
      s.line.set_text_size(r, pick(2) ? 12.0f : 15.5f);
      return {"line size", true};
    case 12:
    case 13:
      s.compose.on_key(pick(5) == 0 ? KeyEvent::named(NamedKey::enter) : KeyEvent::character(kLetters[pick(8)]), 0, r);
      return {"compose types", true};
    case 14:
      s.compose.on_key(KeyEvent::named(pick(2) ? NamedKey::backspace : NamedKey::del), 0, r);
      return {"compose deletes", true};
    case 15:
    case 16:
      s.compose.on_key(KeyEvent::named(kMoves[pick(6)]), shift, r);
      return {"compose moves", true};
    case 17:
      s.compose.on_click(static_cast<float>(pick(kW)), 80 + static_cast<float>(pick(60)), 0);
      return {"compose click", true};
    case 18:
      s.compose.toggle_blink();
      return {"compose blink"};
    case 19: {
      const std::size_t n = s.compose.chars.size();
      // The last two characters become a span. With fewer than two, n - 2 would wrap around
      // because it is unsigned, so the step does nothing.
      if (n >= 2) s.compose.replace_with_span(n - 2, n, "LINK", "xy", 0xFF40A0F0u, r);
      return {"compose span", true};
    }
    case 20:
      s.compose.on_key(KeyEvent::named(NamedKey::escape), 0, r);
      return {"compose escape", true};
    case 21:
      s.compose.on_key(KeyEvent::character("a"), host::kControl, r);
      return {"compose selects all", true};
    case 22:
      s.compose.set_rect(150, 110 + static_cast<float>(pick(5)) - 2, 236 + static_cast<float>(pick(8)), 70);
      return {"compose moved", true};
    case 23:
      s.button.set_hovered(!s.button.hovered);
      // The button's rule repaints its field on a hover change (the host's tint
      // goes over it) even when its face keeps its colour.
      return {"button hover", true};
    case 24:
      s.button.set_label(pick(2) ? "Send" : "Sent!");
      return {"button label", true};
    default:
      // x lands on 148 to 152. When the draw repeats the current position nothing moves, and the
      // button must then report no damage.
      s.button.set_rect(150 + static_cast<float>(pick(5)) - 2, 175, 100, 24);
      return {"button moved"};
  }
}

// Runs 400 steps for each of four seeds. The damage is read between the change and the paint, then
// judged by comparing the two frames pixel by pixel.
TEST(TextDamage, EveryChangedPixelLiesInsideTheDamage) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    Scene s;
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> before = s.paint();
    for (int i = 0; i < 400; ++i) {
      const EditStep step = random_step(s, rng);
      const std::optional<PixelRect> damage = s.damage();
      const std::vector<std::uint32_t> after = s.paint();
      bool changed = false;
      for (std::size_t y = 0; y < kH; ++y) {
        for (std::size_t x = 0; x < kW; ++x) {
          if (before[y * kW + x] == after[y * kW + x]) continue;
          changed = true;
          // The maxima are exclusive. Without any damage this is false, so a changed pixel that
          // nobody reported fails as well.
          const bool inside = damage && x >= damage->min_x && x < damage->max_x && y >= damage->min_y &&
                              y < damage->max_y;
          ASSERT_TRUE(inside) << "seed " << seed << " step " << i << " " << step.name << " pixel " << x << "," << y
                              << " damage " << (damage ? paint::to_string(*damage) : "none");
        }
      }
      // The opposite direction: damage without a visible change is wasted painting, and is allowed
      // just for the flagged steps.
      if (!changed && !step.may_repaint_unchanged) {
        ASSERT_FALSE(damage.has_value()) << "seed " << seed << " step " << i << " " << step.name << " "
                                         << paint::to_string(*damage);
      }
      // A paint must use up the damage; otherwise the same area would be repainted on every frame.
      ASSERT_FALSE(s.damage().has_value()) << "after the paint, step " << i;
      before = after;
    }
  }
}

TEST(TextDamage, BlinkAloneCoversOnlyTheCaret) {
  Scene s;
  s.line.insert_str("abc", renderer());
  s.compose.set_text("hello", renderer());
  s.focus(s.line.id);
  s.paint();
  // The paint above recorded this rectangle: the line box has the focus and no selection, so its
  // caret was drawn.
  const PixelRect first = *s.line.last_caret_rect;
  s.line.toggle_blink();  // the other shape at the same place
  // Equality, not just cover: the damage is the caret's rectangle alone, and the other two widgets
  // add nothing to it.
  EXPECT_EQ(s.damage(), first);
  s.paint();

  s.focus(s.compose.id);
  // Settles the focus change in both boxes, so that the next damage comes from the blink alone.
  s.paint();
  const PixelRect shown = *s.compose.last_caret_rect;
  s.compose.toggle_blink();  // the caret disappears: where it was drawn
  EXPECT_EQ(s.damage(), shown);
  s.paint();
  EXPECT_FALSE(s.compose.caret_drawn);
  s.compose.toggle_blink();  // and appears again
  // No caret is on the canvas at this point, so the damage must come from where it is about to be
  // drawn.
  EXPECT_EQ(s.damage(), shown);
}

TEST(TextDamage, FocusCoversTheGlow) {
  Scene s;
  s.paint();
  s.focus(s.line.id);
  const PixelRect glow = host::glow_rect(150, 30, 200, 30, 12, kW, kH);
  const std::optional<PixelRect> d = s.line.damage_rect(kW, kH);
  ASSERT_TRUE(d.has_value());
  // Uniting with the glow leaves the damage as it was exactly when the damage already contains the
  // glow.
  EXPECT_EQ(paint::unite(*d, glow), *d);
  // Makes sure the glow is wider than the field's 200 pixels; otherwise damage of the bare field
  // could pass the check above.
  EXPECT_GT(glow.width(), 200u);
}

TEST(TextDamage, ButtonHoverAndZeroLabelSize) {
  Button b(1, "Go");
  b.set_rect(100, 50, 40, 20);
  TestCanvas canvas(200, 100);
  paint::paint_squircle_button(b, renderer(), canvas.view, std::nullopt, nullptr, 1);
  b.set_hovered(true);
  // The field itself: 40 by 20 around (100, 50) gives x 80 to 120 and y 40 to 60.
  EXPECT_EQ(b.damage_rect(200, 100), (PixelRect{80, 40, 120, 60}));  // no glow
  paint::paint_squircle_button(b, renderer(), canvas.view, std::nullopt, nullptr, 1);
  // Label size 0: both decays 96, whose tables reach 5 pixels.
  b.set_label_size(0);
  paint::paint_squircle_button(b, renderer(), canvas.view, std::nullopt, nullptr, 1);
  const paint::GlowDecays decays = paint::focus_glow_decays(b.label_size);
  EXPECT_EQ(decays.horizontal, 96u);
  EXPECT_EQ(decays.vertical, 96u);
  b.set_focused(true);
  // The field grown by those 5 pixels on each side: 80 - 5 = 75 and 120 + 5 = 125 across, 40 - 5 =
  // 35 and 60 + 5 = 65 down.
  EXPECT_EQ(b.damage_rect(200, 100), (PixelRect{75, 35, 125, 65}));
}

}  // namespace
}  // namespace vimra::widgets
