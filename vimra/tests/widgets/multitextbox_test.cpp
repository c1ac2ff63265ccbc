// The multi-line text box: line breaking, caret moves, spans, keys and painting.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "paint/paint_reference.hpp"
#include "text/text_fixture.hpp"
#include "vimra/widgets/multitextbox.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::kDeclined;
using host::kUsed;
using host::NamedKey;
using paint::testing::TestCanvas;
using Lines = std::vector<std::size_t>;

using text::testing::full_renderer;

constexpr std::uint32_t kLink = 0xFF40A0F0u;

float width_of(std::string_view s, float size = 12) {
  text::TextStyle style;
  style.family = "Oxanium";
  style.size = size;
  return full_renderer().measure(s, style);
}

// A box whose wrap width is exactly `wrap` at text size 12.
MultiTextBox box_wrapping_at(float wrap) {
  MultiTextBox b(1);
  b.set_rect(200, 100, wrap + 1.1f * 12, 200);
  return b;
}

void press(MultiTextBox& b, NamedKey k, host::Modifiers mods = 0) {
  EXPECT_EQ(b.on_key(KeyEvent::named(k), mods, full_renderer()), kUsed) << int(k);
}
void type(MultiTextBox& b, std::string_view s) {
  for (char c : s) b.on_key(KeyEvent::character(std::string(1, c)), 0, full_renderer());
}

TEST(MultiTextBox, AdvancesAreSingleCharacterMeasures) {
  MultiTextBox b(1);
  b.set_rect(300, 100, 500, 200);
  b.set_text("Hi\nyou", full_renderer());
  ASSERT_EQ(b.advances.size(), 6u);
  EXPECT_EQ(b.advances[2], 0.0f);  // the newline
  EXPECT_EQ(b.advances[0], width_of("H"));
  EXPECT_EQ(b.advances[4], width_of("o"));
  EXPECT_EQ(b.line_starts, (Lines{0, 3}));
  EXPECT_EQ(b.text(), "Hi\nyou");
}

TEST(MultiTextBox, TextReadsBackWhatWasSet) {
  // ASCII runs beside two-, three- and four-byte characters, at either end.
  for (std::string_view s : {"", "plain words", "\u00dfcharf", "ends in \u00e9", "\u263a", "a\U0001F600b\u00e9\u00e9c",
                             "\u00e9\u263a\U0001F600", "line\nnext \u263a\n"}) {
    MultiTextBox b(1);
    b.set_rect(300, 100, 500, 200);
    b.set_text(s, full_renderer());
    EXPECT_EQ(b.text(), s);
  }
}

TEST(MultiTextBox, WordWrapBreaksAfterTheLastSpace) {
  const float four = width_of("a") + width_of("b") + width_of(" ") + width_of("c");
  MultiTextBox b = box_wrapping_at(four + 0.01f);
  type(b, "ab cd");
  EXPECT_EQ(b.line_starts, (Lines{0, 3}));
  // A word longer than the line breaks inside, at the first character that does not fit.
  MultiTextBox w = box_wrapping_at(width_of("a") * 3.5f);
  type(w, "aaaaaaa");
  EXPECT_EQ(w.line_starts, (Lines{0, 3, 6}));
  // A single character wider than the line still takes a line of its own.
  MultiTextBox narrow = box_wrapping_at(1);
  narrow.set_rect(200, 100, 12 * 1.1f + 12, 200);  // wrap width max(…, s) = 12
  narrow.set_text("WW", full_renderer());
  EXPECT_EQ(narrow.line_starts, (Lines{0, 1}));
}

TEST(MultiTextBox, ArrowDownKeepsTheGoalX) {
  MultiTextBox b(1);
  b.set_rect(300, 100, 500, 200);
  b.set_text("a long first line\nab\nanother long line", full_renderer());
  b.caret = 17;  // the end of the first line
  press(b, NamedKey::arrow_down);
  EXPECT_EQ(b.caret, 20u);  // the end of "ab", before its newline
  ASSERT_TRUE(b.goal_x.has_value());
  press(b, NamedKey::arrow_down);
  // Back at the first line's x on the third line.
  float first = 0;
  for (std::size_t i = 0; i < 17; ++i) first += b.advances[i];
  EXPECT_EQ(*b.goal_x, first);
  float third = 0;
  std::size_t i = 21;
  while (third + b.advances[i] / 2 <= first) third += b.advances[i++];
  EXPECT_EQ(b.caret, i);
  press(b, NamedKey::arrow_down);  // the last line: nothing changes
  EXPECT_EQ(b.caret, i);
  press(b, NamedKey::arrow_left);
  EXPECT_FALSE(b.goal_x.has_value());
  press(b, NamedKey::home);
  EXPECT_EQ(b.caret, 21u);
  press(b, NamedKey::end, host::kShift);
  EXPECT_EQ(b.caret, b.chars.size());
  EXPECT_EQ(b.anchor, 21u);
}

TEST(MultiTextBox, SpanMadeExtendedEndedAndRestored) {
  MultiTextBox b(1);
  b.set_rect(300, 100, 500, 200);
  type(b, "hi :)");
  b.replace_with_span(3, 5, "☺", ":)", kLink, full_renderer());
  EXPECT_EQ(b.text(), "hi ☺");
  ASSERT_EQ(b.spans.size(), 1u);
  EXPECT_EQ(b.spans[0], (StyledSpan{":)", 3, 4, kLink}));
  EXPECT_EQ(b.anchor, 3u);
  EXPECT_EQ(b.caret, 4u);
  EXPECT_TRUE(b.span_mode);

  // Escape puts the two characters back.
  MultiTextBox escaped = b;
  press(escaped, NamedKey::escape);
  EXPECT_EQ(escaped.text(), "hi :)");
  EXPECT_TRUE(escaped.spans.empty());
  EXPECT_FALSE(escaped.span_mode);
  EXPECT_EQ(escaped.caret, 5u);
  // So does Backspace while the whole span is selected.
  MultiTextBox backspaced = b;
  press(backspaced, NamedKey::backspace);
  EXPECT_EQ(backspaced.text(), "hi :)");
  EXPECT_TRUE(backspaced.spans.empty());

  // A letter replaces the span's characters and stays a span; more letters extend it.
  type(b, "x");
  EXPECT_EQ(b.text(), "hi x");
  EXPECT_EQ(b.spans[0], (StyledSpan{":)", 3, 4, kLink}));
  EXPECT_FALSE(b.anchor.has_value());
  EXPECT_EQ(b.caret, 4u);
  type(b, "yz");
  EXPECT_EQ(b.spans[0], (StyledSpan{":)", 3, 6, kLink}));
  EXPECT_TRUE(b.span_mode);
  MultiTextBox extended_escape = b;
  press(extended_escape, NamedKey::escape);
  EXPECT_EQ(extended_escape.text(), "hi :)");
  // A space ends span mode and is not part of the span.
  type(b, " ");
  EXPECT_FALSE(b.span_mode);
  EXPECT_EQ(b.text(), "hi xyz ");
  EXPECT_EQ(b.spans[0], (StyledSpan{":)", 3, 6, kLink}));
  EXPECT_EQ(b.on_key(KeyEvent::named(NamedKey::escape), 0, full_renderer()), kDeclined);
}

TEST(MultiTextBox, SpanModeEndsOnMovesAndTypingAway) {
  MultiTextBox b(1);
  b.set_rect(300, 100, 500, 200);
  type(b, "ab cd");
  b.replace_with_span(0, 2, "XY", "ab", kLink, full_renderer());
  MultiTextBox moved = b;
  press(moved, NamedKey::arrow_right);
  EXPECT_FALSE(moved.span_mode);
  EXPECT_EQ(moved.caret, 2u);
  MultiTextBox clicked = b;
  clicked.on_click(0, 0, 0);
  EXPECT_FALSE(clicked.span_mode);
  // Text inserted as a whole over the selected span replaces it and stays a span.
  MultiTextBox pasted = b;
  pasted.insert_str("PQR", full_renderer());
  EXPECT_EQ(pasted.text(), "PQR cd");
  EXPECT_EQ(pasted.spans[0], (StyledSpan{"ab", 0, 3, kLink}));
  EXPECT_EQ(pasted.caret, 3u);
  EXPECT_TRUE(pasted.span_mode);
  // A span made over part of another drops it whole.
  b.replace_with_span(1, 4, "z", "Y c", 0xFF102030u, full_renderer());
  EXPECT_EQ(b.text(), "Xzd");
  EXPECT_EQ(b.spans, (std::vector<StyledSpan>{{"Y c", 1, 2, 0xFF102030u}}));
  // So does one over the whole of it.
  b.replace_with_span(0, 2, "q", "Xz", kLink, full_renderer());
  EXPECT_EQ(b.spans, (std::vector<StyledSpan>{{"Xz", 0, 1, kLink}}));
  // An empty range makes nothing.
  const std::uint64_t revision = b.revision;
  b.replace_with_span(1, 1, "q", "", kLink, full_renderer());
  b.replace_with_span(5, 9, "q", "", kLink, full_renderer());
  EXPECT_EQ(b.revision, revision);
  EXPECT_EQ(b.text(), "qd");
}

// A link laid over a range: the range is clamped to the text, counted in
// characters, and the new span replaces every span it touches; spans stay
// ordered by start and the new words are selected.
TEST(MultiTextBox, LinkOverARange) {
  struct Step {
    std::size_t start, end;
    const char* shown;
    const char* value;
  };
  struct Case {
    const char* name;
    const char* typed;
    std::vector<Step> steps;
    const char* text;
    std::vector<StyledSpan> spans;
    std::optional<std::pair<std::size_t, std::size_t>> selected;  // anchor and caret after the last step
  };
  const std::vector<Case> cases = {
      {"an empty range inserts nothing", "hello", {{0, 1, "H", "h"}, {3, 3, "x", "v"}}, "Hello",
       {{"h", 0, 1, kLink}}, std::pair<std::size_t, std::size_t>{0, 1}},
      {"a range past the end is clamped", "hello", {{3, 99, "Y", "t"}}, "helY", {{"t", 3, 4, kLink}},
       std::pair<std::size_t, std::size_t>{3, 4}},
      {"a range starting at the end inserts nothing", "hello", {{5, 9, "Y", "t"}}, "hello", {}, std::nullopt},
      {"three characters of nine bytes cover three", "ab", {{1, 2, "\u65E5\u672C\u8A9E", "t"}},
       "a\u65E5\u672C\u8A9E", {{"t", 1, 4, kLink}}, std::pair<std::size_t, std::size_t>{1, 4}},
      {"a link over part of a link drops it whole", "abcdef", {{0, 4, "LINK", "x"}, {2, 5, "Q", "y"}}, "LIQf",
       {{"y", 2, 3, kLink}}, std::pair<std::size_t, std::size_t>{2, 3}},
      {"a link before another keeps them in order", "abcdef", {{4, 6, "Z", "z"}, {0, 1, "A", "a"}}, "AbcdZ",
       {{"a", 0, 1, kLink}, {"z", 4, 5, kLink}}, std::pair<std::size_t, std::size_t>{0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiTextBox b(1);
    b.set_rect(300, 100, 500, 200);
    type(b, c.typed);
    for (const Step& step : c.steps) b.replace_with_span(step.start, step.end, step.shown, step.value, kLink, full_renderer());
    EXPECT_EQ(b.text(), c.text);
    EXPECT_EQ(b.spans, c.spans);
    EXPECT_EQ(b.selection(), c.selected);
    if (c.selected) {
      EXPECT_EQ(b.anchor, c.selected->first);
    }
  }
}

TEST(MultiTextBox, SpanBookkeeping) {
  struct Case {
    const char* name;
    bool remove;  // else insert
    std::size_t a, b;  // removed [a, b), or k characters inserted at a
    std::vector<std::pair<std::size_t, std::size_t>> want;  // spans [2, 5) and [7, 9) afterwards
  };
  const std::vector<Case> cases = {
      {"remove before both", true, 0, 1, {{1, 4}, {6, 8}}},
      {"remove over the start", true, 1, 3, {{1, 3}, {5, 7}}},
      {"remove inside", true, 3, 4, {{2, 4}, {6, 8}}},
      {"remove over the end", true, 4, 6, {{2, 4}, {5, 7}}},
      {"remove the whole span", true, 2, 5, {{4, 6}}},
      {"remove across both", true, 3, 8, {{2, 3}, {3, 4}}},
      {"insert before", false, 1, 2, {{4, 7}, {9, 11}}},
      {"insert at the start", false, 2, 2, {{4, 7}, {9, 11}}},
      {"insert inside", false, 3, 2, {{2, 7}, {9, 11}}},
      {"insert at the end does not grow", false, 5, 2, {{2, 5}, {9, 11}}},
  };
  for (const Case& c : cases) {
    MultiTextBox b(1);
    b.set_text("0123456789", full_renderer());
    b.spans = {{"x", 2, 5, kLink}, {"y", 7, 9, kLink}};
    if (c.remove) {
      b.replace_range(c.a, c.b, "", full_renderer());
    } else {
      b.replace_range(c.a, c.a, std::string(c.b, '-'), full_renderer());
    }
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const StyledSpan& s : b.spans) got.emplace_back(s.start, s.end);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(MultiTextBox, KeyScripts) {
  MultiTextBox b(1);
  b.set_rect(300, 100, 500, 200);
  type(b, "ab");
  press(b, NamedKey::enter, host::kControl);
  EXPECT_EQ(b.text(), "ab\n");
  EXPECT_EQ(b.line_starts, (Lines{0, 3}));
  EXPECT_EQ(b.on_key(KeyEvent::character("a"), host::kControl, full_renderer()), kUsed);
  EXPECT_EQ(b.anchor, 0u);
  EXPECT_EQ(b.caret, 3u);
  press(b, NamedKey::arrow_left);  // collapses to the low end
  EXPECT_EQ(b.caret, 0u);
  EXPECT_FALSE(b.anchor.has_value());
  EXPECT_EQ(b.on_key(KeyEvent::named(NamedKey::tab), 0, full_renderer()), kDeclined);
  press(b, NamedKey::tab, host::kSuper);
  EXPECT_EQ(b.text(), "\tab\n");
  EXPECT_EQ(b.on_key(KeyEvent::character("q"), host::kControl, full_renderer()), kDeclined);
  EXPECT_EQ(b.on_key(KeyEvent::named(NamedKey::space, false), host::kControl, full_renderer()), kDeclined);
  EXPECT_EQ(b.on_key(KeyEvent::character("z", true), 0, full_renderer()), kDeclined);
  const std::uint64_t revision = b.revision;
  press(b, NamedKey::space);
  press(b, NamedKey::del);
  EXPECT_EQ(b.text(), "\t b\n");
  EXPECT_EQ(b.revision, revision + 2);
  press(b, NamedKey::home);
  press(b, NamedKey::backspace);  // at 0: nothing
  EXPECT_EQ(b.revision, revision + 2);
  b.clear();
  EXPECT_EQ(b.text(), "");
  EXPECT_EQ(b.line_starts, (Lines{0}));
  EXPECT_EQ(b.revision, revision + 3);
}

TEST(MultiTextBox, IndexAtPointAndCaretRect) {
  MultiTextBox b(1);
  b.set_rect(110, 60, 200, 100);  // field from (10, 10)
  b.set_text("ab\ncd", full_renderer());
  const float s = 12, lh = 1.4f * s;
  const float left = 10 + 0.55f * s, top = 10 + 0.45f * s;
  EXPECT_EQ(b.index_at_point(left + 1, top + 1), 0u);
  EXPECT_EQ(b.index_at_point(left + b.advances[0] / 2 + 0.5f, top + 1), 1u);
  EXPECT_EQ(b.index_at_point(left + 100, top + 1), 2u);  // before the newline
  EXPECT_EQ(b.index_at_point(left + 100, top + lh + 1), 5u);
  EXPECT_EQ(b.index_at_point(left, top + 10 * lh), 3u);  // past the last line: the last line
  EXPECT_EQ(b.index_at_point(left, -50), 0u);
  b.on_click(left + 100, top + lh + 1, 0);
  EXPECT_EQ(b.caret, 5u);
  const CaretBox r = b.caret_rect();
  EXPECT_FLOAT_EQ(r.x, left + b.advances[3] + b.advances[4] - s / 2);
  EXPECT_FLOAT_EQ(r.y, top + lh);
  EXPECT_FLOAT_EQ(r.width, s);
  EXPECT_FLOAT_EQ(r.height, lh);
  EXPECT_FLOAT_EQ(r.radius, 2 * s * lh / (s + lh));
}

TEST(MultiTextBox, ScrollFollowsTheCaretLine) {
  MultiTextBox b(1);
  b.set_rect(110, 60, 200, 60);
  b.set_text("1\n2\n3\n4\n5\n6\n7", full_renderer());
  const float lh = 1.4f * 12, visible = 60 - 0.9f * 12;
  EXPECT_FLOAT_EQ(b.scroll, 7 * lh - visible);
  b.caret = 0;
  press(b, NamedKey::arrow_right);
  press(b, NamedKey::arrow_left);
  EXPECT_EQ(b.scroll, 0.0f);
}

TEST(MultiTextBox, PaintsSpansSelectionAndCaret) {
  MultiTextBox b(1);
  b.set_rect(110, 50, 200, 80);
  b.set_text("abc\n\ndef", full_renderer());
  TestCanvas plain(220, 100);
  host::HitMask mask(220, 100);
  b.paint(full_renderer(), plain.view, &mask, 4, std::nullopt);
  EXPECT_EQ(mask.at(110, 50), 4);
  EXPECT_FALSE(b.caret_drawn);  // not focused
  // A selection from the middle of line 1 to the middle of line 3: the empty
  // line shows a box 0.35 × s wide at its start.
  b.anchor = 1;
  b.caret = 7;
  TestCanvas selected(220, 100);
  b.paint(full_renderer(), selected.view, nullptr, 4, std::nullopt);
  const float s = 12, lh = 1.4f * s;
  const auto x0 = static_cast<std::size_t>(10 + 0.55f * s);
  const auto empty_line = static_cast<std::size_t>(10 + 0.45f * s + lh + lh / 2);
  EXPECT_NE(selected.at(x0 + 1, empty_line), plain.at(x0 + 1, empty_line));
  EXPECT_EQ(selected.at(x0 + 6, empty_line), plain.at(x0 + 6, empty_line));
  // A span's characters take its colour; the caret in it in span mode too.
  MultiTextBox spanned(1);
  spanned.set_rect(110, 50, 200, 80);
  spanned.set_text("xx", full_renderer());
  spanned.replace_with_span(0, 2, "WWW", "xx", 0xFF00FFFFu, full_renderer());  // shows red
  spanned.anchor.reset();
  spanned.set_focused(true);
  TestCanvas red(220, 100);
  spanned.paint(full_renderer(), red.view, nullptr, 1, std::nullopt);
  ASSERT_TRUE(spanned.caret_drawn);
  bool reddish = false;
  for (std::size_t x = x0; x < x0 + 20; ++x) {
    const std::uint32_t p = red.at(x, static_cast<std::size_t>(10 + 0.45f * s + lh / 2));
    reddish = reddish || (((p >> 8) & 0xFF) > 0xF8 + 0 && (p >> 16 & 0xFF) < 0xC0);
  }
  EXPECT_TRUE(reddish);
  EXPECT_EQ(spanned.painted_caret_weights[0], 255u);
  EXPECT_EQ(spanned.painted_caret_weights[1], 0u);
  EXPECT_EQ(spanned.painted_caret_weights[2], 0u);
}

TEST(MultiTextBox, EmptyFocusedBoxShowsTheCaretAtTheStart) {
  MultiTextBox b(1);
  b.set_rect(110, 50, 200, 80);
  b.set_focused(true);
  TestCanvas canvas(220, 100);
  b.paint(full_renderer(), canvas.view, nullptr, 1, std::nullopt);
  ASSERT_TRUE(b.caret_drawn);
  const std::int64_t cx = static_cast<std::int64_t>(10 + 0.55f * 12);
  EXPECT_EQ(b.last_caret_rect, (paint::PixelRect{static_cast<std::size_t>(cx - 7), static_cast<std::size_t>(10 + 5.4f),
                                                 static_cast<std::size_t>(cx + 8),
                                                 static_cast<std::size_t>(10 + 5.4f) + 16}));
  // Within 7 pixels of the left edge: no caret.
  b.set_rect(96, 50, 200, 80);
  TestCanvas edge(220, 100);
  b.paint(full_renderer(), edge.view, nullptr, 1, std::nullopt);
  EXPECT_FALSE(b.caret_drawn);
}

// At a size of 0, below 0 or NaN: zero advances, one line per paragraph, the
// field alone, and index_at_point answers 0.
TEST(MultiTextBox, UnusableTextSizes) {
  for (float s : {0.0f, -2.0f, std::nanf("")}) {
    MultiTextBox b(1);
    b.set_rect(110, 50, 200, 80);
    b.set_text_size(full_renderer(), s);
    TestCanvas empty(220, 100);
    b.paint(full_renderer(), empty.view, nullptr, 1, std::nullopt);
    b.set_focused(true);
    type(b, "hello world");
    press(b, NamedKey::enter);
    type(b, "x");
    press(b, NamedKey::arrow_up);
    press(b, NamedKey::arrow_down);
    EXPECT_EQ(b.text(), "hello world\nx") << s;
    for (float a : b.advances) EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b.line_starts, (Lines{0, 12})) << s;
    EXPECT_EQ(b.index_at_point(150, 60), 0u) << s;
    EXPECT_EQ(b.scroll, 0.0f) << s;
    b.on_click(150, 60, 0);
    EXPECT_EQ(b.caret, 0u);
    TestCanvas typed(220, 100);
    b.anchor = 3;
    b.paint(full_renderer(), typed.view, nullptr, 1, std::nullopt);
    EXPECT_EQ(typed.pixels, empty.pixels) << s;
    b.anchor.reset();
    TestCanvas caret(220, 100);
    b.paint(full_renderer(), caret.view, nullptr, 1, std::nullopt);
    EXPECT_FALSE(b.caret_drawn);
    EXPECT_EQ(caret.pixels, empty.pixels) << s;
  }
}

}  // namespace
}  // namespace vimra::widgets
