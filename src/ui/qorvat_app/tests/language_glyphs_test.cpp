// Every letter the program draws has a glyph, in every language: the Ready
// list, each Settings page, the contact panel, a conversation and the
// add-device screen are drawn, and each drawn run is laid out again through
// the same font fallback. A glyph id 0 is a box where a letter should be.
// And a right-to-left name keeps its direction inside a translated line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dispatch_fixture.hpp"
#include "qorvat/text/language_codes.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "text_testing.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/layout.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

class LanguageGlyphs : public DrawnFrameTest, public ::testing::WithParamInterface<std::uint8_t> {
 protected:
  // The characters of the drawn runs that laid out again come to glyph 0,
  // each with the run it stands in.
  std::vector<std::string> missing_glyphs() {
    std::vector<std::string> out;
    for (const vimra::text::DrawnRun& run : runs) {
      vimra::text::Attrs attrs;
      attrs.family = run.family;
      attrs.weight = run.weight;
      auto laid = renderer.layout(run.text, attrs, {run.size, 1.25f * run.size});
      if (!laid) continue;
      for (const vimra::text::LayoutLine& line : laid->lines()) {
        for (const vimra::text::LayoutGlyph& g : line.glyphs) {
          if (g.glyph != 0) continue;
          const std::string& text = laid->text();
          out.push_back("\"" + text.substr(g.start, g.end - g.start) + "\" in \"" + run.text + "\" (" + run.family +
                        " " + std::to_string(run.weight) + ")");
        }
      }
    }
    return out;
  }
};

TEST_P(LanguageGlyphs, EveryDrawnLetterHasAGlyphOnEveryScreen) {
  testing::LanguageScope language(GetParam());
  // The check sees a letter no face holds.
  runs = {vimra::text::DrawnRun{"a\U000F0041b", 0, 0, vimra::text::Alignment::left, "Oxanium", 16}};
  ASSERT_EQ(missing_glyphs().size(), 1u);
  add_row(0, 1'000, true, "hello");
  add_row(0, 2'000, false, "hi");
  struct Shown {
    std::string name;
    Screen screen;
  };
  std::vector<Shown> shown = {{"Ready", Screen::ready()},
                              {"contact panel", Screen::contact_panel(0)},
                              {"add device", Screen::add_device()}};
  for (std::uint8_t page = 0; page <= static_cast<std::uint8_t>(SettingsPage::about); ++page) {
    shown.push_back({"Settings page " + std::to_string(page), Screen::settings(page)});
  }
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.name);
    app->screen = s.screen;
    frame();
    EXPECT_FALSE(runs.empty());
    EXPECT_EQ(missing_glyphs(), std::vector<std::string>{});
  }
  SCOPED_TRACE("conversation");
  open_conversation_of(0);
  app->screen = Screen::conversation();
  frame();
  EXPECT_FALSE(runs.empty());
  EXPECT_EQ(missing_glyphs(), std::vector<std::string>{});
}

// A friend's right-to-left name inside a translated line is one right-to-left
// run, and the line around it reads left to right, whether the name opens the
// line (Hindi) or stands inside it (Russian).
TEST(LanguageBidi, ARightToLeftNameIsOneRunInsideALeftToRightLine) {
  vimra::text::TextRenderer renderer;
  for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  const std::string name = "مريم";
  for (const std::uint8_t language : {std::uint8_t{11}, std::uint8_t{10}}) {
    testing::LanguageScope scope(language);
    const std::string line = text::ui_text(text::ui_key<336>(name)).to_string();
    SCOPED_TRACE(line);
    const std::size_t at = line.find(name);
    ASSERT_NE(at, std::string::npos);
    vimra::text::Attrs attrs;
    attrs.family = "Open Sans";
    auto laid = renderer.layout(line, attrs, {20.0f, 25.0f});
    ASSERT_TRUE(laid);
    ASSERT_EQ(laid->lines().size(), 1u);
    float name_right = 0, words_right = 0;
    std::size_t name_glyphs = 0;
    for (const vimra::text::LayoutGlyph& g : laid->lines()[0].glyphs) {
      const bool in_name = g.start >= at && g.end <= at + name.size();
      if (in_name) {
        ++name_glyphs;
        EXPECT_EQ(g.level % 2, 1) << "the name reads right to left";
        name_right = std::max(name_right, g.x + g.w);
      } else if (g.start > at + name.size()) {
        EXPECT_EQ(g.level % 2, 0) << "the words after the name read left to right";
        words_right = std::max(words_right, g.x + g.w);
      }
    }
    EXPECT_GT(name_glyphs, 0u);
    EXPECT_LT(name_right, words_right) << "the name stands before the words that follow it";
  }
}

// A notice longer than the window is drawn smaller, whole inside it, on each
// screen that shows one.
class NoticeFit : public DrawnFrameTest {};

TEST_F(NoticeFit, ALongNoticeIsDrawnWholeInsideTheWindow) {
  testing::LanguageScope russian(10);
  const std::string line = text::ui_text(text::ui_key<336>("مريم")).to_string();
  const std::string notice = line + " " + line + " " + line + " " + line;
  add_row(0, 1'000, true, "hello");
  open_conversation_of(0);
  const float width = static_cast<float>(ctx.viewport.width);
  for (const Screen& screen : {Screen::ready(), Screen::conversation(),
                               Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet))}) {
    app->status_notice = notice;
    app->notice_screen.reset();
    app->screen = screen;
    frame();
    const auto drawn = std::ranges::find(runs, notice, &vimra::text::DrawnRun::text);
    ASSERT_NE(drawn, runs.end());
    const float w = renderer.measure(drawn->text, {drawn->family, drawn->size, 0, 0, 1, 0, drawn->weight});
    ASSERT_EQ(drawn->anchor, vimra::text::Alignment::centre);
    EXPECT_GE(drawn->x - w / 2, 0.0f);
    EXPECT_LE(drawn->x + w / 2, width);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageGlyphs, ::testing::Range<std::uint8_t>(0, 16),
                         [](const ::testing::TestParamInfo<std::uint8_t>& info) {
                           return std::string(text::language_code(info.param));
                         });

}  // namespace
}  // namespace qorvat::ui
