// The Settings screen through the application's own render: the frame's
// layout, tab lists and back cell, the pane limits, and the Language and
// About pages with their actions.

#include <gtest/gtest.h>

#include <algorithm>

#include "app_testing.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/ui/qorvat_app/render/settings_frame.hpp"
#include "qorvat/ui/qorvat_app/render/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using testing::BaseScope;
using testing::glyphs;
using testing::LanguageScope;

// Each test sets state on the application, draws a frame, and reads back the recorded text runs,
// the hit mask or the pixels. Pure functions such as settings_layout and settings_pane_limits are
// also called directly, and their results compared with hand-written formulas. Drawing comes
// before reading: a frame clears the earlier runs and fills in the hit ids and scroll limits that
// the checks use. A press goes straight to the application's dispatch, so its effect on the screen
// shows in the next frame.
constexpr std::int64_t kTicks = 1'420'407'826;

// ScreenTest builds the application without running its init; this fixture runs it, because the
// page's hit ids are checked against the base it leaves behind.
class SettingsFrame : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The parent's set-up has already made a chrome layer through its own resize. Dropping it lets
    // init start without one, and the resize at the end brings the layer to 900 by 600.
    app->chrome.reset();
    vimra::host::HostCtx ctx;
    ctx.viewport = vimra::host::Viewport::of(900, 600, 1.0f);
    ctx.text = &renderer;
    app->init(ctx);
    // Page slots are compared as this base plus an index, so an unassigned base would make those
    // checks meaningless.
    ASSERT_NE(app->blocks.settings_page_hit_base, host::kNoHit);
    resize(900, 600);
  }
  void show(SettingsPage page) { app->screen = Screen::settings(static_cast<std::uint8_t>(page)); }
  // Computed afresh from the current viewport, so a copy taken before a resize no longer matches
  // the screen.
  SettingsLayout layout() const {
    return settings_layout(static_cast<float>(viewport.width), static_cast<float>(viewport.height), viewport.zoom);
  }
  // Coordinates are cut to whole pixels and must not be negative. The answer comes from the mask
  // as the last frame left it.
  host::HitId hit_at(float x, float y) const { return hit(static_cast<std::size_t>(x), static_cast<std::size_t>(y)); }
  // Presses `id` as a completed click does.
  void press(host::HitId id) {
    host::HostCtx ctx;
    ctx.viewport = viewport;
    app->dispatch_action(id, 0, ctx);
  }
  // The drawn labels among `texts`, top to bottom.
  std::vector<std::string> drawn_in_order(const std::vector<std::string>& texts) const {
    // These pointers point into runs, which the next frame clears, so the texts are copied out
    // before returning.
    std::vector<const vimra::text::DrawnRun*> found;
    for (const auto& r : runs) {
      if (std::ranges::find(texts, r.text) != texts.end()) found.push_back(&r);
    }
    // Runs are recorded in drawing order, which need not be screen order. The sort is not stable,
    // so labels at the same height may come out either way round.
    std::ranges::sort(found, {}, [](const auto* r) { return r->y; });
    std::vector<std::string> out;
    for (const auto* r : found) out.push_back(r->text);
    return out;
  }
};

TEST_F(SettingsFrame, LayoutOfLandscapePortraitAndSmallZoom) {
  const SettingsLayout wide = settings_layout(900, 600, 1.0f);
  EXPECT_FALSE(wide.portrait);
  EXPECT_FLOAT_EQ(wide.bar.x, 0);
  EXPECT_FLOAT_EQ(wide.bar.w, 900);
  // The unit is the harmonic mean of two sizes: t = 1080000 / 1500 / 32 = 22.5 and u = 46.15 give
  // about 30.25.
  const float t = 2.0f * 900 * 600 / 1500 / 32, u = 600.0f / 13;
  EXPECT_FLOAT_EQ(wide.unit, 2 * t * u / (t + u));
  // The smallest of three bounds wins: here 2.1 * 30.25 = 63.5, against 117 from the width and 90
  // from the height.
  EXPECT_FLOAT_EQ(wide.bar_height, std::min({2.1f * wide.unit, 0.13f * 900, 0.15f * 600}));
  // The panel is the right two thirds, 300 to 900. A margin of 6% of its width on each side leaves
  // the content 336 to 864.
  EXPECT_FLOAT_EQ(wide.content.x, 300 + 0.06f * 600);
  EXPECT_FLOAT_EQ(wide.content.w, 0.88f * 600);
  EXPECT_FLOAT_EQ(wide.body_size, 0.54f * wide.unit);

  // A tall window moves the top bar only.
  const SettingsLayout tall = settings_layout(400, 800, 1.0f);
  EXPECT_TRUE(tall.portrait);
  EXPECT_FLOAT_EQ(tall.bar.x, 0.12f * 400);
  EXPECT_FLOAT_EQ(tall.bar.w, 0.88f * 400);
  EXPECT_FLOAT_EQ(tall.column.x, 0);
  EXPECT_FLOAT_EQ(tall.column.w, 400.0f / 3);
  EXPECT_FLOAT_EQ(tall.panel.x, 400.0f / 3);
  EXPECT_FLOAT_EQ(tall.column.y, tall.bar_height);

  // Zoom has a floor: 0.1 and 0.2 give the same unit, while 0.3 already gives a larger one.
  EXPECT_FLOAT_EQ(settings_layout(900, 600, 0.1f).unit, settings_layout(900, 600, 0.2f).unit);
  EXPECT_LT(settings_layout(900, 600, 0.2f).unit, settings_layout(900, 600, 0.3f).unit);
}

TEST_F(SettingsFrame, TabListsTitleAndBackCell) {
  struct Case {
    bool identity;
    std::vector<std::string> tabs;
  };
  // The order matters: the loop adds a session for the second case and does not remove it, so the
  // case without identity must run first.
  const Case cases[] = {
      {false, {"About", "Updates", "Security"}},
      {true,
       {"You", "Fleet", "Security", "Recovery", "Conversations", "Wave", "Notifications", "Updates", "Diagnostics",
        "Ideas", "Vault", "Language", "Base", "About"}},
  };
  // Holds a label that is in neither list, "Appearance", so that a tab drawn under that name would
  // fail the comparison.
  const std::vector<std::string> all = {"You",   "Fleet", "Security", "Recovery", "Conversations", "Wave",
                                        "Notifications", "Updates", "Diagnostics", "Ideas", "Vault", "Language",
                                        "Base",  "About", "Appearance"};
  // Tall enough for the long list. At 600 high, the back cell and fourteen tabs need 15 * 1.5 *
  // 30.25 = 681 pixels, with about 536 below the bar.
  resize(900, 2000);
  for (const Case& c : cases) {
    if (c.identity) app->live_session.emplace();
    show(SettingsPage::about);
    frame();
    const SettingsLayout l = layout();
    std::vector<std::string> labels;
    for (const auto& r : runs) {
      // Keeps to the left third, so that the same words drawn on the page side are not counted as
      // tabs.
      if (r.x < l.width / 3 && std::ranges::find(all, r.text) != all.end()) labels.push_back(r.text);
    }
    EXPECT_EQ(labels, c.tabs);
    const auto* about = run("About");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->colour, theme::kInk) << "the current page's tab";
    EXPECT_EQ(about->weight, 600);
    const auto* updates = run("Updates");
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->colour, theme::kMuted);
    EXPECT_EQ(updates->weight, 400);
    const auto* title = run("Settings");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->y, l.top + 0.5f * l.bar_height);
    const auto* back = run("\u2039 Back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->colour, theme::kAccent);
    const float cell_top = l.top + l.bar_height;
    // Cells are 1.5 units high, so 0.75 units down is the middle of one.
    EXPECT_EQ(hit_at(5, cell_top + 0.75f * l.unit), app->blocks.panel_back_hit);
    const float first_tab = cell_top + 1.5f * l.unit;
    // Tab ids follow the position in the list shown, not the page: the first row has the base id
    // whether it reads "About" or "You".
    EXPECT_EQ(hit_at(5, first_tab + 0.75f * l.unit), app->blocks.settings_tab_hit_base);
    EXPECT_EQ(hit_at(5, first_tab + 1.5f * l.unit + 0.75f * l.unit), app->blocks.settings_tab_hit_base + 1);
    // The page side has no tab ids.
    EXPECT_NE(hit_at(l.width / 3 + 5, first_tab + 0.75f * l.unit), app->blocks.settings_tab_hit_base);
  }
}

TEST_F(SettingsFrame, TabHalfUnderTheBackCellAnswersOnlyBelowIt) {
  show(SettingsPage::about);
  const SettingsLayout l = layout();
  // Half a row of scroll: the first tab now spans from 0.75 units above the back cell's bottom
  // edge, c0, to 0.75 units below it, and the second tab follows.
  app->settings_scroll_a = 0.75f * l.unit;
  frame();
  const float c0 = l.top + l.bar_height + 1.5f * l.unit;
  EXPECT_EQ(hit_at(5, c0 - 2), app->blocks.panel_back_hit) << "the back cell keeps its bottom";
  EXPECT_EQ(hit_at(5, c0 + 1), app->blocks.settings_tab_hit_base);
  EXPECT_EQ(hit_at(5, c0 + 0.75f * l.unit + 1), app->blocks.settings_tab_hit_base + 1);
  // The pressed back cell takes the pressed fill.
  pressed = app->blocks.panel_back_hit;
  // The pressed id is handed over with each frame, so the fill needs a new one.
  frame();
  const std::uint32_t fill = pixel(5, static_cast<std::size_t>(c0 - 2));
  // Compares the three low bytes one by one with a tolerance of 2; the top byte is left out.
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(static_cast<int>((fill >> shift) & 0xFFu), static_cast<int>((0xFFBEB860u >> shift) & 0xFFu), 2)
        << shift;
  }
}

TEST_F(SettingsFrame, PaneLimitsFromRowsOrTheReportedHeight) {
  const SettingsLayout l = settings_layout(900, 600, 1.0f);
  const float below = l.height - l.bar_height;
  const PaneLimits by_rows = settings_pane_limits(l, 14, 26.0f, std::nullopt);
  // Fifteen rows are the fourteen tabs plus the back cell: 680.7 - 536.5 leaves about 144 pixels
  // to scroll.
  EXPECT_FLOAT_EQ(by_rows.tabs, std::max(0.0f, 15 * 1.5f * l.unit - below));
  // With no reported height the page is estimated at 1.25 units a row: 983 - 504 gives about 479.
  EXPECT_FLOAT_EQ(by_rows.page, std::max(0.0f, 26 * 1.25f * l.unit - 0.94f * below));
  // A reported extent replaces the row estimate: 900 of content in 400 of view leaves 500, and 300
  // in 400 stops at 0 instead of going negative.
  EXPECT_FLOAT_EQ(settings_pane_limits(l, 3, 26.0f, PageExtent{900, 400}).page, 500);
  EXPECT_FLOAT_EQ(settings_pane_limits(l, 3, 26.0f, PageExtent{300, 400}).page, 0);
  EXPECT_FLOAT_EQ(settings_pane_limits(l, 3, 8.0f, std::nullopt).tabs, 0);
}

TEST_F(SettingsFrame, LanguagePageLimitEndsAtItsLastButton) {
  resize(900, 500);
  show(SettingsPage::language);
  frame();
  // Drawing the page sets this limit, so one frame is needed to learn it and a second to draw the
  // page scrolled to it.
  const float limit = app->settings_scroll_b_max;
  ASSERT_GT(limit, 0);
  EXPECT_NE(limit, settings_pane_limits(layout(), 3, 8.0f, std::nullopt).page) << "the page's own height counts";
  app->settings_scroll_b = limit;
  frame();
  const auto* last = run("\u0939\u093F\u0928\u094D\u0926\u0940");
  ASSERT_NE(last, nullptr);
  const SettingsLayout l = layout();
  // The label's y lies 1.8 body sizes above the point that must meet the content's bottom edge at
  // full scroll.
  EXPECT_NEAR(last->y + 1.8f * l.body_size, l.content.y + l.content.h, 0.01f);
}

TEST_F(SettingsFrame, LanguageRowsAndSelection) {
  struct Case {
    std::uint8_t language;
    std::size_t row;
  };
  // Language numbers run from 0 to 15 and differ from row numbers: language 11 is in row 15.
  // Values past the range, 16 and 255, fall back to row 2, the row of language 0.
  for (const Case c : {Case{0, 2}, Case{16, 2}, Case{255, 2}, Case{11, 15}, Case{5, 0}, Case{1, 3}}) {
    EXPECT_EQ(language_row_of(c.language), c.row) << int{c.language};
  }
  std::vector<std::uint8_t> values;
  for (const LanguageRow& r : kLanguageRows) values.push_back(r.language);
  std::ranges::sort(values);
  // Once sorted, a duplicate or a gap among the sixteen would shift a value away from its index.
  for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(values[i], i) << "every language once";

  LanguageScope english(0);
  show(SettingsPage::language);
  frame();
  std::vector<std::string> labels;
  for (const LanguageRow& r : kLanguageRows) labels.emplace_back(r.label);
  EXPECT_EQ(drawn_in_order(labels), labels);
  ASSERT_NE(run("Language"), nullptr);
  // Pressing "Deutsch" (row 1) switches the interface.
  const auto* deutsch = run("Deutsch");
  ASSERT_NE(deutsch, nullptr);
  const host::HitId id = hit_at(deutsch->x, deutsch->y);
  // The slot counts rows, not languages: row 1 carries language 6, which is what the press
  // selects.
  EXPECT_EQ(id, app->blocks.settings_page_hit_base + 1);
  press(id);
  EXPECT_EQ(text::interface_language(), 6);
  EXPECT_EQ(language_row_of(text::interface_language()), 1u);
}

TEST_F(SettingsFrame, ClockLines) {
  struct Case {
    std::uint8_t base;
    std::optional<ClockOffset> offset;
    std::string text;
  };
  // kTicks is one second of ticks. This span is about 1.2e16 ticks, and multiplying it by 1000
  // before dividing would overflow 64 bits, so the conversion has to avoid that.
  const std::int64_t hundred_days = 100 * 86400 * kTicks;
  // Milliseconds are cut toward zero: -1.5 ms reads -1, and -0.5 ms reads +0, without a minus
  // sign. The fourth case is 4261223 ticks, just short of the 4261223.478 in 3 ms, so it reads 2.
  // Base 16 switches the line from milliseconds to seconds.
  const Case cases[] = {
      {10, std::nullopt, "Clock \u2014 not yet checked"},
      {10, ClockOffset{-kTicks / 2000, 0}, "Clock +0 ms off true (\u00B10 ms)"},
      {10, ClockOffset{-(3 * kTicks / 2000), kTicks}, "Clock -1 ms off true (\u00B11000 ms)"},
      {10, ClockOffset{kTicks / 1000 * 3 + 2, 0}, "Clock +2 ms off true (\u00B10 ms)"},
      {10, ClockOffset{hundred_days, 0}, "Clock +8640000000 ms off true (\u00B10 ms)"},
      {10, ClockOffset{-hundred_days, 0}, "Clock -8640000000 ms off true (\u00B10 ms)"},
      {16, ClockOffset{-(3 * kTicks / 2), kTicks}, "Clock -" + text::format_ms_hex(1500) + " s off true (\u00B1" +
                                                       text::format_ms_hex(1000) + " s)"},
  };
  for (const Case& c : cases) {
    BaseScope base(c.base);
    EXPECT_EQ(about_clock_line(c.offset), c.text);
  }
  EXPECT_EQ(ticks_to_ms(hundred_days), 8'640'000'000);
  EXPECT_EQ(ticks_to_ms(-kTicks / 2000), 0);
  EXPECT_EQ(ticks_to_ms(-kTicks / 2), -500);
}

TEST_F(SettingsFrame, AboutPageTextsLinkAndVersionWords) {
  // Base 12 makes the version 9X further down: 118 = 9 * 12 + 10, with X as the digit ten.
  BaseScope dozenal(12);
  LanguageScope english(0);
  app->build_version = network::UpdateVersion{0, 118, 0};
  show(SettingsPage::about);
  resize(900, 1400);
  frame();
  for (const char* text : {"killswitch ready", "velmask", "learn more about velmask at", "consent", "TOKEN",
                           "wave + beam", "Clock \u2014 not yet checked"}) {
    EXPECT_NE(run(text), nullptr) << text;
  }
  const auto* link = run(kPrincipleAddress);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->colour, theme::kHighlight);
  EXPECT_EQ(link->weight, 500);
  EXPECT_EQ(hit_at(link->x, link->y), app->blocks.settings_page_hit_base + kAboutLinkSlot);
  const SettingsLayout l = layout();
  // The link answers on its own text, not across the whole line: the content's left edge gives
  // another id.
  EXPECT_NE(hit_at(l.content.x + 2, link->y), app->blocks.settings_page_hit_base + kAboutLinkSlot);

  // The page is longer than the window: scrolled to its limit, the clock
  // line ends one line unit above the column's bottom.
  app->settings_scroll_b = app->settings_scroll_b_max;
  frame();
  const float unit = 1.25f * l.unit;
  const auto* clock_line = run("Clock \u2014 not yet checked");
  ASSERT_NE(clock_line, nullptr);
  // A run's y is the middle of its line, so half a unit reaches the line's bottom and one more is
  // the free space.
  EXPECT_NEAR(clock_line->y + 1.5f * unit, l.content.y + l.content.h, 0.01f);
  const std::string version = "Version " + glyphs("9X");
  const auto* line = run(version);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(run("Stel Stela"), nullptr);
  // Unlike the link, the version line answers right from the content's left edge.
  const host::HitId id = hit_at(l.content.x + 2, line->y);
  EXPECT_EQ(id, app->blocks.settings_page_hit_base + kAboutVersionSlot);
  press(id);
  // This frame clears the runs, so line and clock_line are no longer usable; the id was taken
  // beforehand and the clock line is looked up again.
  frame();
  const auto* words = run("Stel Stela");
  ASSERT_NE(words, nullptr);
  const auto* clock = run("Clock \u2014 not yet checked");
  ASSERT_NE(clock, nullptr);
  EXPECT_GT(words->y, clock->y);
  // The same id toggles: a second press takes the words away.
  press(id);
  frame();
  EXPECT_EQ(run("Stel Stela"), nullptr);
}

}  // namespace
}  // namespace qorvat::ui
