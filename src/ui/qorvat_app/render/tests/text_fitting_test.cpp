// Texts fitted to a width and drawn as blocks, with the embedded fonts and no
// window: the three wrapping rules, the character helpers, and where each
// block drawer puts its lines, moves its cursor and paints.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/utf8.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace qorvat::ui {
namespace {

using vimra::text::TextStyle;

// Text is measured and drawn with the real embedded fonts, and checked in two ways: the renderer
// reports each drawn run to `runs`, which gives text, place and style, and the pixels show what
// was really painted. Expected widths come from the same renderer through `width`, so no font
// measurements are written into the tests. Runs and pixels both pile up over a test, so one that
// draws several times clears what it is about to look at.
class TextFitting : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& run) { runs.push_back(run); });
    pixels.assign(kWidth * kHeight, 0);
  }
  float width(std::string_view text, const TextStyle& s) { return renderer.measure(text, s); }
  // Each call gives a new view of the same pixels and damage, so earlier painting stays visible.
  vimra::paint::Canvas canvas() { return vimra::paint::Canvas(pixels, damage, kWidth, kHeight); }
  // Painted pixels inside and outside the rows [top, bottom).
  std::pair<std::size_t, std::size_t> painted_rows(float top, float bottom) const {
    std::size_t in = 0, out = 0;
    for (std::size_t y = 0; y < kHeight; ++y) {
      for (std::size_t x = 0; x < kWidth; ++x) {
        if (pixels[y * kWidth + x] == 0) continue;
        (static_cast<float>(y) >= top && static_cast<float>(y) < bottom ? in : out) += 1;
      }
    }
    return {in, out};
  }

  static constexpr std::size_t kWidth = 400;
  static constexpr std::size_t kHeight = 200;
  const TextStyle body{.family = "Oxanium", .size = 20, .colour = 0xff000000u, .weight = 400};
  vimra::text::TextRenderer renderer;
  std::vector<vimra::text::DrawnRun> runs;
  std::vector<std::uint32_t> pixels;
  vimra::paint::PixelRect damage;
};

// The three rules differ in what they keep. `wrap_text` keeps blank lines and repeated spaces and
// splits a word that is too wide. `wrap_words` drops blank lines and leaves such a word whole.
// `wrap_words_fitted` treats a line feed as any other space and fills lines to 0.96 of the width.
TEST_F(TextFitting, TheThreeWrapsOverTheirEdgeCases) {
  const TextStyle fitted{.family = "Oxanium", .size = 20, .colour = 0, .weight = 500};
  // Adds up the pieces measured one by one. Measuring the whole text at once could differ
  // slightly, and the test uses this sum as an exact limit.
  const float pair = width("alpha", body) + width(" ", body) + width("beta", body);
  const float fitted_pair = width("alpha beta", fitted);
  // The widest limit at which "alpha beta" no longer fits 0.96 of the width.
  float below = fitted_pair / 0.96f;
  while (0.96f * below >= fitted_pair) below = std::nextafter(below, 0.0f);
  enum Rule { text, words, fitted_words };
  struct Case {
    const char* what;
    Rule rule;
    std::string input;
    float max;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"an empty text is one empty line", text, "", 500, {""}},
      {"a blank line between words survives", text, "alpha\n\nbeta", 500, {"alpha", "", "beta"}},
      {"a final line feed gives a final empty line", text, "alpha\n", 500, {"alpha", ""}},
      {"two spaces stay inside a line that fits", text, "alpha  beta", 500, {"alpha  beta"}},
      {"words that fit exactly share a line", text, "alpha beta", pair, {"alpha beta"}},
      {"one pixel less breaks between them", text, "alpha beta", pair - 1, {"alpha", "beta"}},
      {"a character wider than the line stands alone", text, "WW", 1, {"W", "W"}},
      {"only the line feed splits; a carriage return draws nothing", text, "alpha\r\nbeta", 500,
       {"alpha\r", "beta"}},
      {"a text of spaces has no words", words, "   ", 500, {}},
      {"a blank line gives nothing", words, "alpha\n \nbeta", 500, {"alpha", "beta"}},
      {"lines wrap apart", words, "alpha\r\nbeta", 500, {"alpha", "beta"}},
      {"a long word stays whole", words, "alphabetagamma", 10, {"alphabetagamma"}},
      {"any white space separates", fitted_words, "alpha\r\n\u3000beta", 1000, {"alpha beta"}},
      {"equal to 0.96 of the width still fits", fitted_words, "alpha beta", fitted_pair / 0.96f, {"alpha beta"}},
      {"just past 0.96 of the width breaks", fitted_words, "alpha beta", below, {"alpha", "beta"}},
      {"no words, no lines", fitted_words, "\t\n", 1000, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    switch (c.rule) {
      case text: got = wrap_text(renderer, c.input, body, c.max); break;
      case words: got = wrap_words(renderer, c.input, body, c.max); break;
      // This rule takes a size and a colour in place of a style, which is why its limits were
      // measured with a separate style of weight 500.
      case fitted_words: got = wrap_words_fitted(renderer, c.input, 20, 0, c.max); break;
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

// The limit is the width of four of the word's letters, so it has to be split several times, and
// the accented letter and the euro sign take more than one byte each. A split by bytes could cut
// through them.
TEST_F(TextFitting, AWordWiderThanTheLineBreaksBetweenCharactersAndLosesNone) {
  const std::string word = "Qorvat\u00E9\u20ACmessenger";
  const float max = width("Qorv", body);
  const std::vector<std::string> lines = wrap_text(renderer, "ab " + word + " cd", body, max);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "ab");
  std::string joined;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Leaves a little room for rounding in the added widths.
    EXPECT_LE(width(lines[i], body), max + 0.01f) << lines[i];
    joined += lines[i];
  }
  // The word's last piece stays open: " cd" joins it when it fits.
  EXPECT_TRUE(joined == word + " cd" || joined == word + "cd") << joined;
  // Decoding replaces ill-formed bytes, so a line comes back unchanged only if it holds whole
  // characters.
  for (const std::string& l : lines) EXPECT_EQ(base::utf8_lossy(l), l) << "no character is cut";
}

// The result must fit, ellipsis included, and also be the longest that does. A text exactly as
// wide as the limit is left alone, and a limit of just the ellipsis gives the ellipsis by itself.
TEST_F(TextFitting, ATextCutToAWidthEndsInAnEllipsisAndTakesAllItCan) {
  const std::string text = "Network: \u00E9t\u00E9 \u20AC fixed ports busy - falling back to ephemeral";
  const float whole = width(text, body), ellipsis = width("\u2026", body);
  struct Case {
    float max;
    bool cut;
  };
  for (const Case& c : {Case{whole + 1, false}, Case{whole, false}, Case{whole - 1, true}, Case{0.5f * whole, true},
                        Case{ellipsis, true}}) {
    SCOPED_TRACE(c.max);
    const std::string out = cut_to_width(renderer, text, body, c.max);
    if (!c.cut) {
      EXPECT_EQ(out, text);
      continue;
    }
    ASSERT_TRUE(out.ends_with("\u2026"));
    // The ellipsis is three bytes in UTF-8, so its size is taken from the string and not assumed
    // to be one.
    const std::string kept = out.substr(0, out.size() - std::string("\u2026").size());
    EXPECT_TRUE(text.starts_with(kept));
    EXPECT_EQ(base::utf8_lossy(kept), kept) << "no character is cut";
    EXPECT_LE(width(out, body), c.max);
    // One character more would not fit.
    const std::size_t n = [&] {
      std::size_t count = 0;
      // Counts characters by skipping UTF-8 continuation bytes, whose top two bits are 10.
      for (char ch : kept) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      return count;
    }();
    // Proves that the cut is not too early: the kept text with one more character and the ellipsis
    // is wider than the limit.
    EXPECT_GT(width(take_chars(text, n + 1) + "\u2026", body), c.max);
  }
  EXPECT_EQ(cut_to_width(renderer, text, body, 0.5f * ellipsis), "") << "not even the ellipsis fits";
  EXPECT_EQ(cut_to_width(renderer, "", body, 0), "");
}

TEST_F(TextFitting, CharacterHelpersCountCharactersNotBytes) {
  EXPECT_EQ(take_chars("\u00E9t\u00E9", 2), "\u00E9t") << "the first two characters are three bytes";
  EXPECT_EQ(take_chars("ab", 5), "ab");
  EXPECT_EQ(take_chars("\U0001F600x", 1), "\U0001F600");
  EXPECT_EQ(take_chars("a\xE2\x82z", 2), "a\xE2\x82") << "an ill-formed sequence is one character";
  EXPECT_EQ(strip_line_end("line\r\n"), "line");
  // One line end is removed, not all of them, and a carriage return goes only together with its
  // line feed.
  EXPECT_EQ(strip_line_end("line\n\n"), "line\n");
  EXPECT_EQ(strip_line_end("line\r"), "line\r");
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\r\n\u00A0\u3000\u2028"));
  // A zero-width space is invisible but is not white space, so this text is not blank.
  EXPECT_FALSE(is_blank(" \u200B "));
  EXPECT_FALSE(is_blank("  .  "));
  EXPECT_EQ(question_mark_string(), "?");
  // A final line feed adds no empty line here, and an empty text has no lines at all, whereas
  // `wrap_text` gives an empty line in both cases.
  EXPECT_EQ(text_lines("a\r\n\nb\n"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_TRUE(text_lines("").empty());
}

// The cursor goes down by 0.35 of the size plus 1.25 for each line: from 30 at size 20, one line
// ends at 62 and three at 112. An empty text still takes up a line and draws an empty run, so the
// layout below it does not jump.
TEST_F(TextFitting, SettingsTextMovesTheCursorByItsLines) {
  const float s = 20;
  struct Case {
    std::string text;
    float box_width;
    std::size_t lines;
  };
  const Case cases[] = {
      {"", 300, 1},  // one empty line
      {"alpha", 300, 1},
      {"alpha alpha alpha", width("alpha", body) + 0.6f * s + 1, 3},
  };
  for (const Case& c : cases) {
    runs.clear();
    auto target = canvas();
    TextCursor cursor{.x = 10, .y = 30, .width = c.box_width};
    EXPECT_EQ(draw_settings_text(cursor, target, renderer, c.text, s, 0xff000000u, 400), c.lines) << c.text;
    const float n = static_cast<float>(std::max<std::size_t>(c.lines, 1));
    EXPECT_FLOAT_EQ(cursor.y, 30 + 0.35f * s + n * 1.25f * s) << c.text;
    EXPECT_FLOAT_EQ(cursor.x, 10);
    ASSERT_EQ(runs.size(), c.lines);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_FLOAT_EQ(runs[i].x, 10 + 0.3f * s);
      // Lines are placed by their centres: the first is at 30 + 18 = 48, and the next ones follow
      // 25 apart.
      EXPECT_FLOAT_EQ(runs[i].y, 30 + 0.9f * s + static_cast<float>(i) * 1.25f * s);
      EXPECT_EQ(runs[i].family, "Oxanium");
    }
  }
}

TEST_F(TextFitting, ABlockPaintsInsideItsLineBoxAndNothingOutsideTheClip) {
  auto target = canvas();
  const float s = 20;
  ASSERT_EQ(draw_text_block(target, renderer, {.x = 0, .y = 40, .width = 400}, "Qorvat", s, 0xff000000u, 600), 1u);
  // The line's centre is 40 + 18 = 58, so the painted rows must lie from 46 up to 70.
  const float centre = 40 + 0.9f * s;
  const auto [in, out] = painted_rows(centre - 0.6f * s, centre + 0.6f * s);
  EXPECT_GT(in, 0u);
  EXPECT_EQ(out, 0u);

  // The first block's pixels would otherwise be counted along with the paragraph's.
  pixels.assign(kWidth * kHeight, 0);
  const vimra::paint::PixelRect clip{0, 0, kWidth, 60};
  // Two words fit on a line, so six words make three lines, at 20, 50 and 80. The clip ends at 60,
  // yet the returned end is still 110: clipping limits the painting and not the layout.
  const float end = draw_centred_paragraph(target, renderer, "one one one one one one", body, clip, 20, 30, 200,
                                           width("one one", body) + width(" ", body) + 1);
  EXPECT_FLOAT_EQ(end, 20 + 3 * 30) << "three lines of 30";
  const auto [inside, outside] = painted_rows(0, 60);
  EXPECT_GT(inside, 0u);
  EXPECT_EQ(outside, 0u) << "the lines below the clip are not painted";
}

TEST_F(TextFitting, CentredTextsStepDownFromTheTop) {
  auto target = canvas();
  const TextStyle title{.family = "Oxanium", .size = 24, .colour = 0xff000000u, .weight = 600};
  const float m = 20;
  // With m = 20 the title takes 28 and each paragraph 16 plus a gap of 6, so the end is 10 + 28 +
  // 66 = 104.
  const float end = draw_titled_explanation(target, renderer, "Title", "one\r\n\r\ntwo", 200, 380, 10, m, title, body,
                                            std::nullopt);
  // Three paragraphs (the middle one empty), one line each.
  EXPECT_FLOAT_EQ(end, 10 + 1.4f * m + 3 * (0.8f * m + 0.3f * m));
  // The empty paragraph draws a run as well, which is why "two" is the fourth and not the third.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "Title");
  EXPECT_FLOAT_EQ(runs[0].y, 10 + 0.9f * m);
  // Each line is centred in its 0.8·m line box, 0.4·m below the line's top.
  EXPECT_EQ(runs[1].text, "one");
  EXPECT_FLOAT_EQ(runs[1].y, 10 + 1.4f * m + 0.4f * m);
  EXPECT_EQ(runs[3].text, "two");
  EXPECT_FLOAT_EQ(runs[3].y, 10 + 1.4f * m + 2 * (0.8f * m + 0.3f * m) + 0.4f * m);
  EXPECT_FLOAT_EQ(draw_titled_explanation(target, renderer, "T", "", 200, 380, 10, m, title, body, std::nullopt),
                  10 + 1.4f * m)
      << "an empty body has no paragraph";

  runs.clear();
  // The wording behind the keys may wrap differently, so only the title's text and a least height
  // of one body line are checked.
  const float after = draw_titled_explanation_keys(target, renderer, text::ui_key<145>(), text::ui_key<146>(), 200, 380,
                                                   0, m, title, body, std::nullopt);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].text, text::ui_text(text::ui_key<145>()).view());
  EXPECT_GT(after, 1.4f * m + 0.8f * m);

  runs.clear();
  const std::vector<std::string> lines = {"a", "b", "c"};
  // The block has 0.3·m above it and 0.9·m for each line: from 50 it ends at 110, with the line
  // centres at 66, 84 and 102.
  EXPECT_FLOAT_EQ(draw_centred_lines(200, body, m, std::nullopt, target, renderer, lines, 50), 50 + 0.3f * m + 2.7f * m);
  ASSERT_EQ(runs.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(runs[i].x, 200);
    EXPECT_FLOAT_EQ(runs[i].y, 50 + 0.3f * m + static_cast<float>(i) * 0.9f * m + 0.5f * m);
  }

  runs.clear();
  draw_label(target, renderer, {.x = 20, .y = 100, .width = 200, .height = 40}, "label", 16, 0xff000000u, 500);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FLOAT_EQ(runs[0].x, 20 + 0.3f * 16);
  // The label is centred in height: the box starts at 100 and is 40 high, which gives 120.
  EXPECT_FLOAT_EQ(runs[0].y, 120);
  EXPECT_EQ(runs[0].weight, 500);
}

// Notices are stacked upwards from the given bottom, so the first stays nearest the edge however
// many lines the others take.
TEST_F(TextFitting, TheFirstNoticeSitsLowestAndEachWrapsOnItsOwn) {
  auto target = canvas();
  const float h = 30;
  const Notice notices[] = {{"first notice", 0xff0000ffu}, {"second notice with many words to wrap", 0xff00ff00u}};
  // The returned value is the height of one line and not of the whole stack.
  EXPECT_FLOAT_EQ(draw_notice_stack(target, renderer, notices, 200, 190, h, target.bounds()), h);
  ASSERT_GE(runs.size(), 3u) << "the second notice takes more than one line at this width";
  EXPECT_EQ(runs[0].text, "first notice");
  EXPECT_FLOAT_EQ(runs[0].y, 190 - 0.5f * h);
  EXPECT_FLOAT_EQ(runs[0].size, 0.6f * h);
  const std::size_t second = runs.size() - 1;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_LT(runs[i].y, runs[0].y) << "above the first";
    // A notice's own lines still read downwards. If the second has two, they are centred at 115
    // and 145, both above the first notice at 175.
    EXPECT_FLOAT_EQ(runs[i].y, 190 - h - (static_cast<float>(second - (i - 1)) - 0.5f) * h);
    EXPECT_EQ(runs[i].colour, 0xff00ff00u);
  }
}

}  // namespace
}  // namespace qorvat::ui
