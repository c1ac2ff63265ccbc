// The single-line text box: key scripts, clicks, scrolling, the text size and
// what it paints.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/paint/squircle.hpp"
#include "vimra/widgets/textbox.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::kUsed;
using host::kDeclined;
using host::NamedKey;
using paint::PixelRect;
using paint::testing::TestCanvas;

using text::testing::full_renderer;

// An opaque pixel of `colour`, each channel allowed one step of rounding from
// compositing under.
::testing::AssertionResult shows(std::uint32_t got, std::uint32_t colour) {
  bool ok = (got >> 24) == 255;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
    // Rounding may lose one step but never gain one: a channel of 0xF9 passes as 0xF8 or 0xF9, not
    // as 0xFA.
    ok = ok && d >= -1 && d <= 0;
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << got << " is not " << colour;
}

// Builds a box with its field from (10, 5) to (190, 35). The caret and anchor are set directly
// after the insertion, so no key handling runs and a test can start from any selection, with the
// anchor on either side of the caret.
TextBox box_with(std::string_view text, std::size_t caret, std::optional<std::size_t> anchor = std::nullopt) {
  TextBox b(1);
  b.set_rect(100, 20, 180, 30);
  b.insert_str(text, full_renderer());
  b.caret = caret;
  b.anchor = anchor;
  return b;
}

// One key press of a script, with the answer on_key must give. The default is kUsed, so the tables
// spell out just the declined keys.
struct Press {
  KeyEvent key;
  host::Modifiers mods = 0;
  std::uint8_t answer = kUsed;
};

Press named_key(NamedKey k, host::Modifiers mods = 0, std::uint8_t answer = kUsed) {
  return {KeyEvent::named(k), mods, answer};
}
Press type(std::string s, host::Modifiers mods = 0, std::uint8_t answer = kUsed) {
  return {KeyEvent::character(std::move(s)), mods, answer};
}

// Each case starts from a fresh box, sends its keys and compares text, caret and anchor. Carets
// count characters, not bytes: "héé" ends with the caret at 3.
TEST(TextBox, KeyScripts) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t caret;
    std::optional<std::size_t> anchor;
    std::vector<Press> keys;
    std::string want_text;
    std::size_t want_caret;
    std::optional<std::size_t> want_anchor;
  };
  const host::Modifiers shift = host::kShift, ctrl = host::kControl;
  // An anchor equal to the caret is an empty selection, and it still matters. After shift+left at
  // 0 both are 0; a plain right then moves the caret to 1 and keeps the anchor, which selects the
  // first letter, while typing drops the anchor. A plain arrow collapses a selection that is not
  // empty to its end on that side: left from caret 3 and anchor 1 gives 1, without a further step.
  const std::vector<Case> cases = {
      {"two letters", "", 0, {}, {type("a"), type("b")}, "ab", 2, {}},
      {"backspace", "ab", 2, {}, {named_key(NamedKey::backspace)}, "a", 1, {}},
      {"home then delete", "a", 1, {}, {named_key(NamedKey::home), named_key(NamedKey::del)}, "", 0, {}},
      {"backspace at the start", "ab", 0, {}, {named_key(NamedKey::backspace)}, "ab", 0, {}},
      {"delete at the end", "ab", 2, {}, {named_key(NamedKey::del)}, "ab", 2, {}},
      {"typing over a selection", "abcd", 3, 1, {type("x")}, "axd", 2, {}},
      {"backspace over a selection", "abcd", 1, 3, {named_key(NamedKey::backspace)}, "ad", 1, {}},
      {"shift left at 0", "abcd", 0, {}, {named_key(NamedKey::arrow_left, shift)}, "abcd", 0, 0},
      {"then right selects the first", "abcd", 0, {}, {named_key(NamedKey::arrow_left, shift), named_key(NamedKey::arrow_right)},
       "abcd", 1, 0},
      {"typing after an empty anchor", "abcd", 0, {}, {named_key(NamedKey::arrow_left, shift), type("x")}, "xabcd", 1, {}},
      {"left collapses to the low end", "abcd", 3, 1, {named_key(NamedKey::arrow_left)}, "abcd", 1, {}},
      {"left collapses, anchor above", "abcd", 1, 3, {named_key(NamedKey::arrow_left)}, "abcd", 1, {}},
      {"right collapses to the high end", "abcd", 1, 3, {named_key(NamedKey::arrow_right)}, "abcd", 3, {}},
      {"shift right extends", "abcd", 1, {}, {named_key(NamedKey::arrow_right, shift), named_key(NamedKey::arrow_right, shift)},
       "abcd", 3, 1},
      {"shift end from the middle", "abcd", 1, {}, {named_key(NamedKey::end, shift)}, "abcd", 4, 1},
      {"up is home, down is end", "abcd", 2, {}, {named_key(NamedKey::arrow_up), named_key(NamedKey::arrow_down)}, "abcd", 4, {}},
      {"control a", "abcd", 2, {}, {type("a", ctrl)}, "abcd", 4, 0},
      {"super shift A", "abcd", 2, {}, {type("A", host::kSuper | shift)}, "abcd", 4, 0},
      {"control b declined", "abcd", 2, {}, {type("b", ctrl, kDeclined)}, "abcd", 2, {}},
      {"control tab", "ab", 1, {}, {named_key(NamedKey::tab, ctrl)}, "a\tb", 2, {}},
      {"tab declined", "ab", 1, {}, {named_key(NamedKey::tab, 0, kDeclined)}, "ab", 1, {}},
      {"enter declined", "ab", 1, {}, {named_key(NamedKey::enter, 0, kDeclined), named_key(NamedKey::enter, ctrl, kDeclined)},
       "ab", 1, {}},
      {"escape declined", "ab", 1, {}, {named_key(NamedKey::escape, 0, kDeclined)}, "ab", 1, {}},
      {"space types", "ab", 1, {}, {named_key(NamedKey::space)}, "a b", 2, {}},
      {"control space declined", "ab", 1, {}, {named_key(NamedKey::space, ctrl, kDeclined)}, "ab", 1, {}},
      {"released keys declined", "ab", 1, {},
       {{KeyEvent::character("x", true), 0, kDeclined}, {KeyEvent::named(NamedKey::backspace, true), 0, kDeclined}},
       "ab", 1, {}},
      {"other keys declined", "ab", 1, {}, {{KeyEvent{}, 0, kDeclined}}, "ab", 1, {}},
      {"several characters in one key", "", 0, {}, {type("héé")}, "héé", 3, {}},
  };
  for (const Case& c : cases) {
    TextBox b = box_with(c.text, c.caret, c.anchor);
    // The answer is checked for each key, so a declined key must both say so and leave the box
    // alone.
    for (const Press& p : c.keys) EXPECT_EQ(b.on_key(p.key, p.mods, full_renderer()), p.answer) << c.name;
    EXPECT_EQ(b.text(), c.want_text) << c.name;
    EXPECT_EQ(b.caret, c.want_caret) << c.name;
    EXPECT_EQ(b.anchor, c.want_anchor) << c.name;
    // Offsets and clicks are worked out from the advances, so every edit has to keep one for each
    // character.
    EXPECT_EQ(b.advances.size(), b.chars.size()) << c.name;
  }
}

TEST(TextBox, OneAdvancePerCharacterFromOneShaping) {
  TextBox b(1);
  b.insert_str("Wave", full_renderer());
  ASSERT_EQ(b.advances.size(), 4u);
  float sum = 0;
  for (float a : b.advances) {
    EXPECT_GT(a, 0);
    sum += a;
  }
  text::TextStyle style;
  style.family = b.family;
  style.size = b.text_size;
  // The advances have to add up to the width of the whole word shaped at once. Letters measured
  // one by one could miss the kerning between neighbours.
  EXPECT_NEAR(sum, full_renderer().measure("Wave", style), 0.01f);
  // A combining mark joins the letter's cluster and keeps no advance of its own.
  b.insert_str("e\u0301", full_renderer());
  ASSERT_EQ(b.advances.size(), 6u);
  EXPECT_GT(b.advances[4], 0);
  EXPECT_EQ(b.advances[5], 0);
}

// Replaced where no renderer is at hand, the text is measured at the next paint
// and draws as typed text does.
TEST(TextBox, ReplacedTextIsMeasuredAtThePaint) {
  TextBox typed = box_with("Wave", 0);
  TextBox b(1);
  b.set_rect(100, 20, 180, 30);
  b.insert_str("old text", full_renderer());
  // Gives the box an anchor, so the check below shows that the replacement drops it.
  b.anchor = 1;
  // This call takes no renderer, so it cannot measure. The new advances have to be ready by the
  // time the paint below draws the text.
  b.replace_text("Wave");
  EXPECT_EQ(b.text(), "Wave");
  EXPECT_EQ(b.caret, 4u);
  EXPECT_FALSE(b.anchor);
  TestCanvas canvas(200, 40), reference(200, 40);
  b.paint(full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  EXPECT_EQ(b.advances, typed.advances);
  // Brings the other box to the same caret, so both are painted in the same state.
  typed.caret = 4;
  typed.paint(full_renderer(), reference.view, std::nullopt, nullptr, 1);
  // Row 20 runs through the middle of the text, so a wrong advance or starting point would shift
  // some ink along it.
  for (std::size_t x = 0; x < 200; ++x) ASSERT_EQ(canvas.at(x, 20), reference.at(x, 20)) << x;
}

TEST(TextBox, NarrowTextStaysCentred) {
  TextBox b = box_with("abc", 3);
  for (NamedKey k : {NamedKey::home, NamedKey::arrow_right, NamedKey::end, NamedKey::arrow_left}) {
    b.on_key(KeyEvent::named(k), 0, full_renderer());
    EXPECT_EQ(b.scroll, 0.0f);
    // With no scroll the text is centred on the field's x of 100, whatever the caret does.
    EXPECT_FLOAT_EQ(b.text_left(), 100 - b.total_advance() / 2);
  }
}

// A wide text scrolls only as far as the caret needs and never past its ends.
TEST(TextBox, WideTextScrollsToTheCaret) {
  TextBox b(1);
  b.set_rect(100, 20, 60, 30);
  b.insert_str("the quick brown fox jumps over the lazy dog", full_renderer());
  const float inner = b.inner_width();
  // Half of what does not fit. The text is centred at scroll 0, so the range is -limit to limit:
  // an inner width of 50 and a text of 250 would give -100 to 100. A negative scroll moves the
  // text left and shows its end.
  const float limit = (b.total_advance() - inner) / 2;
  // Guards the test itself: a text that nearly fits would hardly scroll, and the checks below
  // would prove little.
  ASSERT_GT(limit, 50);
  EXPECT_FLOAT_EQ(b.scroll, -limit);  // the caret at the end
  b.on_key(KeyEvent::named(NamedKey::home), 0, full_renderer());
  EXPECT_FLOAT_EQ(b.scroll, limit);
  b.on_key(KeyEvent::named(NamedKey::arrow_right), 0, full_renderer());
  EXPECT_FLOAT_EQ(b.scroll, limit);  // still inside: no scroll

  std::mt19937 rng(7);
  const NamedKey moves[] = {NamedKey::arrow_left, NamedKey::arrow_right, NamedKey::home, NamedKey::end};
  for (int i = 0; i < 300; ++i) {
    const float before = b.scroll;
    const float caret_before = b.text_left() + b.offset_of(b.caret);
    b.on_key(KeyEvent::named(moves[rng() % 4]), 0, full_renderer());
    const float x = b.text_left() + b.offset_of(b.caret);
    EXPECT_GE(b.scroll, -limit);
    EXPECT_LE(b.scroll, limit);
    // The caret stays within the inner width after every move. The small margin allows for float
    // rounding.
    EXPECT_GE(x, 100 - inner / 2 - 0.01f) << i;
    EXPECT_LE(x, 100 + inner / 2 + 0.01f) << i;
    // A scroll happens only when the caret would have left the inner width.
    if (b.scroll != before) {
      // Where the caret would stand had the scroll stayed as it was. Taking the scroll's change
      // off its x gives that place, which must lie outside the inner width.
      const float unscrolled = x - (b.scroll - before);
      EXPECT_TRUE(unscrolled < 100 - inner / 2 || unscrolled > 100 + inner / 2) << i << " " << caret_before;
      // The scroll stops as soon as the caret touches the edge it crossed, so the text moves no
      // further than needed.
      EXPECT_NEAR(std::abs(x - 100), inner / 2, 0.01f) << i;
    }
  }
}

TEST(TextBox, TextSizeScalesTheScrollBeforeTheClamp) {
  TextBox b(1);
  b.set_rect(100, 20, 60, 30);
  b.insert_str("the quick brown fox jumps over the lazy dog", full_renderer());
  b.scroll = 10;
  b.set_text_size(full_renderer(), 24);
  // Going to 24 doubles the scroll, so the box started at size 12. The text overflows by far more
  // than 20 pixels on each side, so the clamp leaves the value alone.
  EXPECT_EQ(b.scroll, 20.0f);
  EXPECT_TRUE(b.field_stale && b.text_stale);
  // A text that fits after the change is centred again.
  TextBox narrow = box_with("abc", 3);
  narrow.scroll = 10;
  narrow.set_text_size(full_renderer(), 6);
  // Scaling alone would give 10 × 6 / 12 = 5. The text fits, so its scroll range is just 0 and the
  // clamp brings it there.
  EXPECT_EQ(narrow.scroll, 0.0f);
}

TEST(TextBox, ClickPlacesTheCaretAtTheNearestBoundary) {
  TextBox b = box_with("abcd", 4, 1);
  // Read once for all cases: the text fits its box, so no click scrolls it.
  const float left = b.text_left();
  struct Case {
    float x;
    std::size_t caret;
  };
  const float a0 = b.advances[0], a1 = b.advances[1];
  // The caret goes to the nearer edge of the character hit, so the switch lies at half its
  // advance: 0.1 before the middle of the first letter gives 0, and 0.1 after it gives 1. Clicks
  // beyond either end give that end. NaN compares false with everything and must still give a
  // valid caret, here the end.
  for (const Case& c : {Case{left - 5, 0}, Case{left, 0}, Case{left + a0 / 2 - 0.1f, 0}, Case{left + a0 / 2 + 0.1f, 1},
                        Case{left + a0 + a1 / 2 + 0.1f, 2}, Case{left + b.total_advance() + 3, 4},
                        Case{std::nanf(""), 4}}) {
    // Set again for each case, because the click before has cleared it.
    b.anchor = 1;
    EXPECT_EQ(b.on_click(c.x, 20, 0), kUsed);
    EXPECT_EQ(b.caret, c.caret) << c.x;
    EXPECT_FALSE(b.anchor.has_value());
  }
}

TEST(TextBox, FocusHoverAndFlags) {
  TextBox b(1);
  EXPECT_TRUE(b.accepts_text());
  EXPECT_TRUE(b.takes_focus());
  EXPECT_EQ(b.highlight_colour(), 0u);
  b.set_hovered(true);
  EXPECT_EQ(b.highlight_colour(), 0xF3F2F2u);
  // Put in the other phase first, so the check below shows that gaining the focus restarts the
  // blink.
  b.blink_phase = false;
  b.set_focused(true);
  EXPECT_TRUE(b.caret_shown && b.blink_phase);
  // The box is still hovered here, so the focus colour wins over the hover colour.
  EXPECT_EQ(b.highlight_colour(), 0x060809u);
  b.toggle_blink();
  // A blink changes the phase alone; caret_shown follows the focus.
  EXPECT_TRUE(b.caret_shown);
  EXPECT_FALSE(b.blink_phase);
  b.set_focused(false);
  EXPECT_FALSE(b.caret_shown);
  b.enabled = false;
  EXPECT_EQ(b.as_key(), nullptr);
  b.set_hovered(false);
  EXPECT_TRUE(b.hovered);  // a disabled box keeps its hover flag
}

TEST(TextBox, PaintsTheLeafPillItsTextAndIds) {
  TestCanvas canvas(200, 40);
  host::HitMask mask(200, 40);
  TextBox b(5);
  b.set_rect(100, 20, 180, 30);
  b.paint(full_renderer(), canvas.view, std::nullopt, &mask, 5);
  // Field from (10, 5) to (190, 35): the face inside, the rim in two tones.
  EXPECT_TRUE(shows(canvas.at(100, 20), 0xFFF9F7F6u));
  // The rim's top edge carries the lower-right colour and its bottom edge the upper-left one, so
  // the constants' names run opposite to where they appear here.
  EXPECT_TRUE(shows(canvas.at(60, 5), paint::SquircleColour::kBackingLowerRight));  // upper-left half
  EXPECT_TRUE(shows(canvas.at(150, 34), paint::SquircleColour::kBackingUpperLeft));
  EXPECT_EQ(canvas.at(10, 5) >> 24, 0u);  // a rounded corner
  EXPECT_EQ(mask.at(100, 20), 5);
  // The field starts at x = 10, so the pixel just left of it must keep id 0.
  EXPECT_EQ(mask.at(9, 20), 0);
  EXPECT_FALSE(b.field_stale || b.text_stale);
  EXPECT_EQ(b.last_field_rect, (PixelRect{10, 5, 190, 35}));

  // Text appears in the middle; a selection behind it in its colour.
  TestCanvas typed(200, 40);
  b.insert_str("mmmm", full_renderer());
  b.paint(full_renderer(), typed.view, std::nullopt, nullptr, 5);
  std::size_t inked = 0;
  for (std::size_t x = 80; x < 120; ++x) inked += typed.at(x, 20) != 0xFFF9F7F6u;
  EXPECT_GT(inked, 4u);
  // The caret stands at 4 after the insertion, so this anchor selects all four letters.
  b.anchor = 0;
  TestCanvas selected(200, 40);
  b.paint(full_renderer(), selected.view, std::nullopt, nullptr, 5);
  EXPECT_EQ(b.painted_selection, (std::pair<std::size_t, std::size_t>{0, 4}));
  const auto left = static_cast<std::size_t>(b.text_left());
  // Row 15 lies above the lowercase letters, so the selection's colour shows there without ink
  // over it.
  EXPECT_TRUE(shows(selected.at(left + 1, 15), 0xFFC4A77Au));
}

TEST(TextBox, ReserveStripKeepsTheTextOut) {
  TextBox b(1);
  b.set_rect(100, 20, 180, 30);
  // Keeps the right 40 of the field's 180 columns free of text. The 36 letters typed next are far
  // too wide for the rest, so they would run into the strip if nothing held them back.
  b.set_reserve(full_renderer(), 40);
  b.insert_str("mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", full_renderer());
  TestCanvas canvas(200, 40);
  b.paint(full_renderer(), canvas.view, std::nullopt, nullptr, 1);
  ASSERT_TRUE(b.field_mask.has_value());
  for (std::size_t y = 0; y < 30; ++y) {
    // The mask uses the field's own coordinates, with rows of 180 pixels, so the strip is columns
    // 140 to 179.
    for (std::size_t x = 140; x < 180; ++x) ASSERT_EQ(b.field_mask->pixels()[y * 180 + x], 0) << x;
  }
  // The same strip on the canvas, shifted by the field's left edge at 10. The loop stops before
  // column 189, which belongs to the rim.
  for (std::size_t x = 150; x < 189; ++x) {
    ASSERT_TRUE(shows(canvas.at(x, 20), 0xFFF9F7F6u)) << x;  // only the face where the strip is
  }
}

TEST(TextBox, FocusGlowAndCaret) {
  TextBox b = box_with("ab", 1);
  TestCanvas plain(200, 40), focused(200, 40);
  b.paint(full_renderer(), plain.view, std::nullopt, nullptr, 1);
  b.set_focused(true);
  b.paint(full_renderer(), focused.view, std::nullopt, nullptr, 1);
  EXPECT_EQ(plain.at(5, 20), 0u);
  EXPECT_NE(focused.at(5, 20), 0u);  // the glow left of the field
  ASSERT_TRUE(b.caret_drawn);
  const auto cx = static_cast<std::size_t>(b.text_left() + b.offset_of(1));
  // Phase true: heavy at the top, nothing left near the bottom.
  EXPECT_LT((focused.at(cx, 17) & 0xFF) + 100, plain.at(cx, 17) & 0xFF);
  EXPECT_EQ(focused.at(cx, 25), plain.at(cx, 25));
  // The rectangle reaches 7 pixels to the left of the caret's column and 7 to the right, 15 in
  // all, since its maximum is exclusive.
  EXPECT_EQ(b.last_caret_rect, (PixelRect{cx - 7, 14, cx + 8, 26}));
  // A selection hides the caret.
  b.anchor = 0;
  TestCanvas selected(200, 40);
  b.paint(full_renderer(), selected.view, std::nullopt, nullptr, 1);
  EXPECT_FALSE(b.caret_drawn);
}

TEST(TextBox, NoCaretWithinSevenPixelsOfTheCanvasSides) {
  struct Case {
    float centre;
    bool drawn;
  };
  // An empty box's caret sits at its centre x (truncated).
  for (const Case& c : {Case{6.5f, false}, Case{7.2f, true}, Case{92.9f, true}, Case{93.0f, false}}) {
    TextBox b(1);
    b.set_rect(c.centre, 20, 40, 30);
    b.set_focused(true);
    // Both canvases start opaque, so the field and the glow, composited under, add nothing. A
    // difference between the two can then come from the caret alone.
    TestCanvas with(100, 40, 0xFF808080u), without(100, 40, 0xFF808080u);
    b.paint(full_renderer(), with.view, std::nullopt, nullptr, 1);
    EXPECT_EQ(b.caret_drawn, c.drawn) << c.centre;
    b.caret_shown = false;
    b.paint(full_renderer(), without.view, std::nullopt, nullptr, 1);
    EXPECT_EQ(with.pixels != without.pixels, c.drawn) << c.centre;
  }
}

// At a size of 0, below 0 or NaN the box keeps zero advances and paints its
// field alone: no text, selection or caret.
TEST(TextBox, UnusableTextSizes) {
  // Infinity is held to the same rule as the other unusable sizes.
  for (float s : {0.0f, -3.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    TextBox b(1);
    b.set_rect(100, 20, 180, 30);
    b.set_text_size(full_renderer(), s);
    // The reference picture: the field as it looks before anything is typed.
    TestCanvas empty(200, 40);
    b.paint(full_renderer(), empty.view, std::nullopt, nullptr, 1);
    for (const char* t : {"a", "b", "c"}) b.on_key(KeyEvent::character(t), 0, full_renderer());
    // Editing still works at these sizes: the characters are kept and the caret moves on, although
    // nothing of them can be drawn.
    EXPECT_EQ(b.text(), "abc");
    EXPECT_EQ(b.caret, 3u);
    for (float a : b.advances) EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b.scroll, 0.0f);
    b.set_focused(true);
    b.anchor = 1;
    b.on_click(150, 20, 0);
    // With the caret placed by the click, this anchor sets up a selection for the next paint, so
    // that path also runs with zero advances.
    b.anchor = 0;
    TestCanvas typed(200, 40);
    b.field_stale = true;
    b.paint(full_renderer(), typed.view, std::nullopt, nullptr, 1);
    b.anchor.reset();
    TestCanvas caret(200, 40);
    b.paint(full_renderer(), caret.view, std::nullopt, nullptr, 1);
    EXPECT_FALSE(b.caret_drawn) << s;
    b.set_focused(false);
    TestCanvas unfocused(200, 40);
    b.paint(full_renderer(), unfocused.view, std::nullopt, nullptr, 1);
    // Back without the focus, the box must look exactly as it did when empty, though it holds
    // three characters.
    EXPECT_EQ(unfocused.pixels, empty.pixels) << s;
  }
}

}  // namespace
}  // namespace vimra::widgets
