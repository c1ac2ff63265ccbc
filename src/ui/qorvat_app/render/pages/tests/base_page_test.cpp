// The Base page and its dozenal lesson through the application's render: the
// base that shows for each base byte, the clock and the time since opening,
// the digits table with its id and the verse it reveals, the clip to the
// panel, the page's height, the lesson's cards and tables in order, and the
// wrapped lines a second frame takes from the cache.

#include <gtest/gtest.h>

#include <algorithm>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/base_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/dozenal_lesson.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "settings_page_testing.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using testing::BaseScope;
using testing::glyphs;


// Opens the dozenal page once per test. The tests then change the app's state, call frame() to
// render, and read the result from the drawn runs, the pixels or the hit mask.
class BasePage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    show(SettingsPage::dozenal);
  }
  // The same 1.25 factor the pages apply to the area's unit, so that distances in the tests can be
  // written in page units.
  float unit() const { return 1.25f * layout().unit; }
  float b() const { return layout().body_size; }
  // The face of a base button just below its label.
  std::uint32_t face_under(std::string_view label) const {
    for (const auto* r : runs_of(label)) {
      if (std::abs(r->y - runs_of(label).front()->y) < 0.01f) {
        // Samples 0.675 body sizes below the label's centre, where the button's face shows instead
        // of the letters. A label that was not drawn gives 0.
        return pixel(static_cast<std::size_t>(r->x), static_cast<std::size_t>(r->y + 0.75f * 0.9f * b()));
      }
    }
    return 0;
  }
  // The run of a column head: the second run of the label, below its button.
  const vimra::text::DrawnRun* column_head(std::string_view label) const {
    const auto all = runs_of(label);
    // Exactly two runs are required. With one, the column head is missing, and with three it would
    // be unclear which run is the head; both give null and fail the test that asked.
    return all.size() == 2 ? all[1] : nullptr;
  }
  // Either part is enough to count as shown, so a false result means that the number and the words
  // are both absent.
  bool verse_shown() const { return run(glyphs("36")) != nullptr || run_starting("nobody can establish") != nullptr; }
};

TEST_F(BasePage, EachBaseByteShowsItsBaseAndSelectsItsButton) {
  struct Case {
    std::uint8_t base;
    ShownBase shown;
    std::string_view opening;  // the first thing below the clock
  };
  // Bytes 11 and 0 stand for values with no page of their own; they have to fall back to dozenal
  // just as 12 selects it.
  for (const Case c : {Case{10, ShownBase::arabic, "arabic numerals"}, Case{16, ShownBase::hexadecimal, "hexadecimal"},
                       Case{12, ShownBase::dozenal, "\u23F1\uFE0F live"}, Case{11, ShownBase::dozenal, "\u23F1\uFE0F live"},
                       Case{0, ShownBase::dozenal, "\u23F1\uFE0F live"}}) {
    SCOPED_TRACE(int{c.base});
    EXPECT_EQ(shown_base(c.base), c.shown);
    BaseScope scope(c.base);
    frame();
    EXPECT_NE(run(c.opening), nullptr);
    ASSERT_TRUE(run("Arabic") && run("Hexadecimal") && run("Dozenal"));
    // The hit is taken at the label's own position, which ties each button's text to its slot.
    EXPECT_EQ(hit_at(run("Arabic")->x, run("Arabic")->y), page_hit(kArabicSlot));
    EXPECT_EQ(hit_at(run("Dozenal")->x, run("Dozenal")->y), page_hit(kDozenalSlot));
  }
  // The chosen base's button wears the other face.
  {
    BaseScope scope(11);
    frame();
  }
  // The pixels still hold the dozenal frame although its scope has ended, so both faces must be
  // read before the next frame() repaints them in decimal.
  const std::uint32_t chosen = face_under("Dozenal"), plain = face_under("Arabic");
  EXPECT_NE(chosen, plain);
  EXPECT_EQ(face_under("Hexadecimal"), plain);
  frame();  // decimal
  EXPECT_EQ(face_under("Arabic"), chosen);
  EXPECT_EQ(face_under("Dozenal"), plain);
}

TEST_F(BasePage, TheClockAndTheTimeSinceOpening) {
  BaseScope dozenal(12);
  // Clears the opening moment so that the first frame shows the clock alone.
  app->dozenal_opened_at.reset();
  frame();
  const std::optional<text::LocalDateTime> local = local_now(*app);
  ASSERT_TRUE(local);
  const auto* time = run(text::format_time_of_day(*local));
  ASSERT_NE(time, nullptr);
  // The size counts bytes: the middle dot takes two in UTF-8 and each of the six digits one, which
  // makes eight.
  EXPECT_EQ(time->text.size(), 6u + std::string_view("\u00B7").size()) << "six dozenal digits after the point";
  ASSERT_NE(run("now, as a share of today"), nullptr);
  EXPECT_EQ(run("since you opened this"), nullptr) << "no opening moment yet";

  // Placed five seconds back from the fixture's clock, so the elapsed text can be computed exactly
  // from the same number of ticks.
  app->dozenal_opened_at = qxd::OrvenTime::now(clock) - 5 * qxd::OrvenTime::ticks_per_second;
  frame();
  ASSERT_NE(run("since you opened this"), nullptr);
  EXPECT_NE(run(text::format_seconds_in_base(5 * qxd::OrvenTime::ticks_per_second)), nullptr);
  EXPECT_LT(run("now, as a share of today")->y, run("since you opened this")->y);
}

// The three columns are arabic, hexadecimal and dozenal. Arabic stops after 9 and dozenal after
// 11, and from there a column holds an empty string, so row 12 has only its "C".
TEST_F(BasePage, DigitsRowsEndWhereTheirBaseDoes) {
  struct Case {
    std::uint32_t r;
    DigitsRow want;
  };
  const std::vector<Case> cases = {
      {0, {"0", "0", glyphs("0") + "  Zil"}},     {9, {"9", "9", glyphs("9") + "  Stel"}},
      {10, {"", "A", glyphs("X") + "  Stela"}},  {11, {"", "B", glyphs("E") + "  Stelor"}},
      {12, {"", "C", ""}},                       {15, {"", "F", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(digits_row(c.r), c.want) << c.r;
}

TEST_F(BasePage, TheDigitsTableAnswersOverItsWholeArea) {
  BaseScope hex(16);
  // Both the column head and the last row have to be drawn, since the hit points below are derived
  // from their positions.
  resize(900, 700, 0.3f);  // the whole table in the window
  frame();
  const auto* head = column_head("Hexadecimal");
  const auto* last = run("F");
  ASSERT_TRUE(head && last);
  const float left = layout().content.x, right = left + layout().content.w;
  // Four points just inside the left and right edges on the first and last line, plus the middle.
  // Together they show that the space between the columns answers as well as the text.
  for (const auto& [x, y] : {std::pair{left + 1, head->y}, std::pair{right - 2, head->y},
                             std::pair{left + 1, last->y}, std::pair{right - 2, last->y},
                             std::pair{left + 0.5f * (right - left), 0.5f * (head->y + last->y)}}) {
    EXPECT_EQ(hit_at(x, y), page_hit(kDigitsTableSlot)) << x << "," << y;
  }
  EXPECT_NE(hit_at(left + 1, head->y - 1.5f * unit()), page_hit(kDigitsTableSlot)) << "above the table";
}

TEST_F(BasePage, TheVerseShowsOnlyInDozenalAfterATap) {
  resize(900, 700, 0.3f);  // the whole table in the window: rows below the panel are not drawn
  struct Case {
    std::uint8_t base;
    bool tapped, shown;
  };
  // Base 12 is tried with and without the tap, and the other two bases with it, so neither
  // condition is enough alone.
  for (const Case c : {Case{12, false, false}, Case{12, true, true}, Case{10, true, false}, Case{16, true, false}}) {
    SCOPED_TRACE(::testing::Message() << int{c.base} << " " << c.tapped);
    BaseScope scope(c.base);
    app->dozenal_answer_shown = c.tapped;
    frame();
    EXPECT_EQ(verse_shown(), c.shown);
    if (c.shown) {
      const auto* number = run(glyphs("36"));
      const auto* verse = run_starting("nobody can establish");
      const auto* last_row = run("F");
      ASSERT_TRUE(number && verse && last_row);
      EXPECT_EQ(number->colour, theme::kAccent);
      EXPECT_LT(number->y, verse->y);
      // "F" is the table's last row, so the number has to lie beneath the whole table and not
      // merely beneath its heading.
      EXPECT_LT(last_row->y, number->y) << "below the table";
    }
  }
}

TEST_F(BasePage, HexadecimalShowsItsScalesAndArabicEndsAtTheTable) {
  {
    BaseScope hex(16);
    frame();
    // The numbers are hexadecimal counts: 3C is 60 seconds, E10 is 3600 and 1E13380 is 31,536,000,
    // a year of 365 days. The sizes count bits, so a megabyte is 8 * 2^20 = 800000 in hex.
    for (std::string_view row : {"3C  a minute", "E10  an hour", "1E13380  a year", "800000  a megabyte",
                                 "200000000  a gigabyte", "Lengths are the millimetre count in hex, linear."}) {
      EXPECT_NE(run(row), nullptr) << row;
    }
    // This heading opens a lesson card, which the hexadecimal page leaves out.
    EXPECT_EQ(run("\u2795 one and one"), nullptr);
  }
  frame();
  EXPECT_EQ(run("\u23F3 time ago"), nullptr);
  EXPECT_EQ(run("\u2795 one and one"), nullptr);
  EXPECT_NE(run("\U0001F522 the digits"), nullptr) << "the table has its heading";
}

TEST_F(BasePage, NothingOutsideThePanelMovesWithTheScroll) {
  BaseScope dozenal(12);
  app->dozenal_answer_shown = true;
  frame();
  // A copy is needed, because frame() renders into `pixels` again.
  const std::vector<std::uint32_t> first = pixels;
  const SettingsLayout l = layout();
  // Fractions of a unit, so that lines are cut partway through at the panel's edge instead of
  // landing neatly on it.
  for (float scroll : {0.37f * unit(), 1.9f * unit(), 7.3f * unit()}) {
    SCOPED_TRACE(scroll);
    app->settings_scroll_b = scroll;
    frame();
    std::size_t differ = 0;
    for (std::size_t y = 0; y < viewport.height; ++y) {
      for (std::size_t x = 0; x < viewport.width; ++x) {
        // Everything right of the panel's left edge and below its top counts as panel here. The
        // floor gives a partly covered edge pixel to the panel, since blending may change it.
        const bool in_panel = static_cast<float>(x) >= std::floor(l.panel.x) && static_cast<float>(y) >= std::floor(l.panel.y);
        if (!in_panel && pixel(x, y) != first[y * viewport.width + x]) ++differ;
      }
    }
    EXPECT_EQ(differ, 0u);
  }
}

TEST_F(BasePage, ScrolledToTheEndTheLastLineSitsAUnitAboveTheColumnsEnd) {
  // How far above the content's end the last line's centre lies: arabic ends
  // with the table (0.9 U to its end, 0.3 U and 0.6 U after it), dozenal with a
  // card's body line (0.4 U to its box's end, 0.3 U after the paragraph),
  // hexadecimal with a caption line (0.4 U).
  using Case = std::pair<std::uint8_t, float>;
  for (const auto& [base, above_end] : std::initializer_list<Case>{{10, 1.8f}, {12, 0.7f}, {16, 0.4f}}) {
    SCOPED_TRACE(int{base});
    BaseScope scope(base);
    // A frame at the top comes first because the limit is read after rendering, and each base has
    // a page of a different height. Only then can the scroll be set to the end.
    app->settings_scroll_b = 0;
    frame();
    const float limit = app->settings_scroll_b_max;
    ASSERT_GT(limit, 0.0f);
    app->settings_scroll_b = limit;
    frame();
    float lowest = 0;
    for (const auto& r : runs) lowest = std::max(lowest, r.y);
    const SettingsLayout l = layout();
    // The content's end lies U above the column's.
    const float end = l.content.y + l.content.h - unit();
    // For arabic the last centre must lie 0.9 + 0.3 + 0.6 = 1.8 units above the content's end. A
    // twentieth of a unit is allowed for rounding.
    EXPECT_NEAR(lowest, end - above_end * unit(), 0.05f * unit());
  }
}

TEST_F(BasePage, TheLessonCardsInOrderWithTheirTables) {
  BaseScope dozenal(12);
  frame();
  float above = 0;
  // `above` carries the lowest position reached so far. After a card with a table it is moved to
  // the table's last row, so the next title has to come after the whole table and not just after
  // the previous title.
  for (const LessonCard& card : lesson_cards()) {
    const std::string title = text::ui_text(card.title).to_string();
    const auto* r = run(title);
    ASSERT_NE(r, nullptr) << title;
    EXPECT_GT(r->y, above) << title;
    above = r->y;
    if (card.table) {
      const std::vector<std::string> rows = lesson_table_rows(*card.table);
      ASSERT_FALSE(rows.empty());
      ASSERT_NE(run(rows.front()), nullptr) << rows.front();
      EXPECT_GT(run(rows.front())->y, r->y);
      above = run(rows.back())->y;
    }
  }
  // Holds only if this card is the last one and has no table, as otherwise `above` would have
  // ended somewhere else.
  EXPECT_EQ(run("what stands behind it")->y, above);
}

TEST_F(BasePage, LessonTablesByTheirMagnitudes) {
  const std::vector<std::string> grades = lesson_table_rows(LessonTable::grades);
  ASSERT_EQ(grades.size(), 13u);
  EXPECT_TRUE(grades[11].starts_with("\u2191" + text::format_real_dozenal(1.0, 1) + "  ")) << "four for, four against";
  EXPECT_EQ(text::format_real_dozenal(1.0, 1), glyphs("0\u00B70"));
  EXPECT_TRUE(grades[12].starts_with("\u2193")) << "one for, four against";

  const std::vector<std::string> slide = lesson_table_rows(LessonTable::slide_rule);
  ASSERT_EQ(slide.size(), 6u);
  // Rows are joined with two spaces after the figure, so the first such pair marks where the
  // magnitude ends.
  const auto magnitude = [](const std::string& row) { return row.substr(0, row.find("  ")); };
  // One part in 1024 raises the power of two by only about 0.0014, too little to change the
  // printed figure.
  EXPECT_EQ(magnitude(slide[0]), magnitude(slide[5])) << "a kilobyte vanishes beside a megabyte";
  EXPECT_NE(magnitude(slide[0]), magnitude(slide[1]));

  const std::vector<std::string> cold = lesson_table_rows(LessonTable::temperatures);
  ASSERT_EQ(cold.size(), 8u);
  EXPECT_TRUE(cold[7].starts_with("\u2193")) << cold[7];
  EXPECT_TRUE(cold[7].ends_with("the coldest lab on Earth"));

  // The first row and the count are enough to pin each table. The counts agree with scale_rows,
  // which gives 11, 12 and 16 rows: "now" and "empty" add one each to the first two, and the
  // lengths begin at the step -11.
  for (const auto& [table, first, n] :
       std::vector<std::tuple<LessonTable, std::string, std::size_t>>{
           {LessonTable::ages, "now", 12}, {LessonTable::sizes, "empty", 13},
           {LessonTable::lengths, "\u2193" + glyphs("E") + "  \u2193Stelor  a hair", 16}}) {
    const std::vector<std::string> rows = lesson_table_rows(table);
    ASSERT_EQ(rows.size(), n);
    EXPECT_EQ(rows.front(), first);
  }
}

TEST_F(BasePage, CardFiveCountsTheTicksOfASecond) {
  const std::string body = text::ui_text(text::ui_key<116>()).to_string();
  EXPECT_NE(body.find("a second is " + text::format_real_dozenal(1'420'407'826.0, 1) + " of them"), std::string::npos);
  // The base-two logarithm is about 30.40. Thirty is 26 in dozenal, and 0.40 of twelve is about
  // 4.8, which is cut to 4 and not rounded up.
  EXPECT_EQ(text::format_real_dozenal(1'420'407'826.0, 1), glyphs("26\u00B74"));
}

// Counts wrapping work instead of timing it. The count must rise on the first frame, stand still
// on an unchanged second one, and rise again once the width differs, which guards against lines
// kept from the old width.
TEST_F(BasePage, ASecondFrameWrapsNothing) {
  BaseScope dozenal(12);
  app->dozenal_answer_shown = true;
  frame();
  const std::size_t wraps = app->base_page_wrapped.wraps();
  EXPECT_GT(wraps, 40u) << "every paragraph of the lesson";
  frame();
  EXPECT_EQ(app->base_page_wrapped.wraps(), wraps);
  resize(1000, 700);
  frame();
  EXPECT_GT(app->base_page_wrapped.wraps(), wraps) << "a new width wraps again";
}

}  // namespace
}  // namespace qorvat::ui
