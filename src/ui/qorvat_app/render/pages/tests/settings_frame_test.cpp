// The Settings screen through the application's own render: the frame's
// layout, tab lists and back cell, the pane limits, and the Language and
// About pages with their actions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app_testing.hpp"
#include "manifest_testing.hpp"
#include "qorvat/network/updates/release_notes.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "settings_page_testing.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using testing::BaseScope;
using testing::glyphs;
using testing::LanguageScope;

// Ticks in one second, as the clock cases below show: 100 * 86400 seconds' worth of ticks must
// come out as 8'640'000'000 ms. It isn't a multiple of 1000, so one millisecond is about
// 1'420'407.8 ticks and integer division loses a fraction.
constexpr std::int64_t kTicks = 1'420'407'826;

// Adds a press and a reading-order lookup to the shared settings fixture. Neither helper draws:
// after a press or a change to `app`, a test calls frame() before it looks at `runs` again.
class SettingsFrame : public testing::SettingsPageTest {
 protected:
  // Presses `id` as a completed click does.
  void press(host::HitId id) {
    // The action gets a fresh context that carries only the viewport, so an action tested through
    // here can't depend on other host state.
    host::HostCtx ctx;
    ctx.viewport = viewport;
    app->dispatch_action(id, 0, ctx);
  }
  // The drawn labels among `texts`, top to bottom.
  std::vector<std::string> drawn_in_order(const std::vector<std::string>& texts) const {
    // Pointers into `runs`, valid because nothing is drawn before the texts are copied out below.
    // A text drawn twice appears twice in the result and one that wasn't drawn is left out, so
    // comparing with the full list also checks presence.
    std::vector<const vimra::text::DrawnRun*> found;
    for (const auto& r : runs) {
      if (std::ranges::find(texts, r.text) != texts.end()) found.push_back(&r);
    }
    // Sorts by height alone. The sort isn't stable, so runs at exactly the same y have no promised
    // order between them.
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
  // For 900 x 600, t = 720 / 32 = 22.5 and u = 46.15. The unit is their harmonic mean, about
  // 30.25, which stays nearer the smaller of the two.
  const float t = 2.0f * 900 * 600 / 1500 / 32, u = 600.0f / 13;
  EXPECT_FLOAT_EQ(wide.unit, 2 * t * u / (t + u));
  // Here the unit decides the bar: 2.1 * 30.25 = 63.5, against caps of 117 from the width and 90
  // from the height.
  EXPECT_FLOAT_EQ(wide.bar_height, std::min({2.1f * wide.unit, 0.13f * 900, 0.15f * 600}));
  // The tab column takes a third of the width, 300, and the panel the other 600. A margin of 6% of
  // the panel on each side leaves 88% for the content, from x = 336 and 528 wide.
  EXPECT_FLOAT_EQ(wide.content.x, 300 + 0.06f * 600);
  EXPECT_FLOAT_EQ(wide.content.w, 0.88f * 600);
  EXPECT_FLOAT_EQ(wide.body_size, 0.54f * wide.unit);

  // A tall window moves the top bar only.
  const SettingsLayout tall = settings_layout(400, 800, 1.0f);
  // Portrait starts the bar 12% in, at 48 of 400, and shortens it to 352 so that it still ends at
  // the right edge. The column and panel keep the one-third split.
  EXPECT_TRUE(tall.portrait);
  EXPECT_FLOAT_EQ(tall.bar.x, 0.12f * 400);
  EXPECT_FLOAT_EQ(tall.bar.w, 0.88f * 400);
  EXPECT_FLOAT_EQ(tall.column.x, 0);
  EXPECT_FLOAT_EQ(tall.column.w, 400.0f / 3);
  EXPECT_FLOAT_EQ(tall.panel.x, 400.0f / 3);
  EXPECT_FLOAT_EQ(tall.column.y, tall.bar_height);

  // Zoom has a floor: 0.1 gives the same unit as 0.2, while 0.3 already gives a larger one. Later
  // tests use 0.2 to get small text, so that long pages and sentences fit.
  EXPECT_FLOAT_EQ(settings_layout(900, 600, 0.1f).unit, settings_layout(900, 600, 0.2f).unit);
  EXPECT_LT(settings_layout(900, 600, 0.2f).unit, settings_layout(900, 600, 0.3f).unit);
}

TEST_F(SettingsFrame, TabListsTitleAndBackCell) {
  struct Case {
    bool identity;
    std::vector<std::string> tabs;
  };
  // The case without an identity has to come first: the loop starts a live session for the second
  // case and never ends it.
  const Case cases[] = {
      {false, {"About", "Updates", "Security"}},
      {true,
       {"You", "Fleet", "Security", "Recovery", "Conversations", "Wave", "Notifications", "Updates", "Diagnostics",
        "Ideas", "Vault", "Language", "Base", "About"}},
  };
  // Holds every label to look for, plus "Appearance", which neither case expects. Were such a tab
  // drawn, it would be collected and the comparison would fail.
  const std::vector<std::string> all = {"You",   "Fleet", "Security", "Recovery", "Conversations", "Wave",
                                        "Notifications", "Updates", "Diagnostics", "Ideas", "Vault", "Language",
                                        "Base",  "About", "Appearance"};
  // Tall enough for the back cell and all fourteen tabs without scrolling, since the labels are
  // gathered from what one frame draws.
  resize(900, 2000);
  for (const Case& c : cases) {
    if (c.identity) app->live_session.emplace();
    show(SettingsPage::about);
    frame();
    const SettingsLayout l = layout();
    std::vector<std::string> labels;
    for (const auto& r : runs) {
      // Only the left third counts, because the page itself may draw the same words, such as its
      // own title. The labels stay in drawing order, so the comparison checks the order of the
      // tabs too.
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
    const auto* back = run("\u2039 Back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->colour, theme::kAccent);
    // The back cell lies directly under the bar and is 1.5 units high, like each tab, so 0.75
    // units down is the middle of a row.
    const float cell_top = l.top + l.bar_height;
    EXPECT_EQ(hit_at(5, cell_top + 0.75f * l.unit), app->blocks.panel_back_hit);
    const float first_tab = cell_top + 1.5f * l.unit;
    // Tab ids count the rows of the list being shown, not fixed pages: the base id belongs to
    // "About" in the first case and to "You" in the second.
    EXPECT_EQ(hit_at(5, first_tab + 0.75f * l.unit), app->blocks.settings_tab_hit_base);
    EXPECT_EQ(hit_at(5, first_tab + 1.5f * l.unit + 0.75f * l.unit), app->blocks.settings_tab_hit_base + 1);
    // The page side has no tab ids.
    EXPECT_NE(hit_at(l.width / 3 + 5, first_tab + 0.75f * l.unit), app->blocks.settings_tab_hit_base);
  }
}

TEST_F(SettingsFrame, TitleStandsBesideTheChromeBadgeOrCentredInTheBar) {
  show(SettingsPage::about);
  const SettingsLayout l = layout();
  ASSERT_TRUE(app->chrome.has_value());
  ASSERT_TRUE(app->chrome->accent.has_value()) << "init gives the chrome its badge";
  frame();
  // The expected place comes from the host's own calculation for this chrome, so the title is
  // checked against the badge and not against fixed coordinates.
  const auto beside = host::title_beside_badge(*app->chrome);
  ASSERT_TRUE(beside.has_value());
  const auto* title = run("Settings");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->anchor, vimra::text::Alignment::left);
  EXPECT_FLOAT_EQ(title->x, beside->x);
  EXPECT_FLOAT_EQ(title->y, beside->y);
  EXPECT_FLOAT_EQ(title->size, std::min(1.05f * l.unit, 0.72f * l.bar_height));
  EXPECT_EQ(title->weight, 600);
  EXPECT_EQ(title->colour, theme::kInk);

  // Without picture or accent the chrome shows no badge: the title is centred in the bar.
  app->chrome->backdrop.reset();
  app->chrome->accent.reset();
  hold_view_data();
  frame();
  title = run("Settings");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->anchor, vimra::text::Alignment::centre);
  // The centre is a third of the way across the window, on the line between the tab column and the
  // page, not the middle of the bar.
  EXPECT_FLOAT_EQ(title->x, l.width / 3);
  EXPECT_FLOAT_EQ(title->y, l.top + 0.5f * l.bar_height);
}

TEST_F(SettingsFrame, TabHalfUnderTheBackCellAnswersOnlyBelowIt) {
  show(SettingsPage::about);
  const SettingsLayout l = layout();
  // Half a tab's height. The first tab then reaches from 0.75 units above the back cell's bottom
  // edge to 0.75 units below it, and its upper half shares the space with the back cell.
  app->settings_scroll_a = 0.75f * l.unit;
  frame();
  // The bottom edge of the back cell. Just above it the cell must win over the scrolled tab; just
  // below it the first tab answers for its remaining 0.75 units, and then the second one does.
  const float c0 = l.top + l.bar_height + 1.5f * l.unit;
  EXPECT_EQ(hit_at(5, c0 - 2), app->blocks.panel_back_hit) << "the back cell keeps its bottom";
  EXPECT_EQ(hit_at(5, c0 + 1), app->blocks.settings_tab_hit_base);
  EXPECT_EQ(hit_at(5, c0 + 0.75f * l.unit + 1), app->blocks.settings_tab_hit_base + 1);
  // The pressed back cell takes the pressed fill.
  pressed = app->blocks.panel_back_hit;
  frame();
  const std::uint32_t fill = pixel(5, static_cast<std::size_t>(c0 - 2));
  // Compares the three lower bytes one at a time with a tolerance of 2, which allows for rounding
  // in the blend. The top byte isn't compared.
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(static_cast<int>((fill >> shift) & 0xFFu), static_cast<int>((0xFFBEB860u >> shift) & 0xFFu), 2)
        << shift;
  }
}

TEST_F(SettingsFrame, PaneLimitsFromRowsOrTheReportedHeight) {
  const SettingsLayout l = settings_layout(900, 600, 1.0f);
  const float below = l.height - l.bar_height;
  const PaneLimits by_rows = settings_pane_limits(l, 14, 26.0f, std::nullopt);
  // Fourteen tabs plus the back cell make 15 rows of 1.5 units. At a unit of 30.25 that is about
  // 680.7 against 536.5 below the bar, so the tabs can scroll by about 144.
  EXPECT_FLOAT_EQ(by_rows.tabs, std::max(0.0f, 15 * 1.5f * l.unit - below));
  // Without a reported height the page is estimated as rows of 1.25 units: 26 rows are about 983,
  // and 94% of the space below the bar is about 504, which leaves about 479 to scroll.
  EXPECT_FLOAT_EQ(by_rows.page, std::max(0.0f, 26 * 1.25f * l.unit - 0.94f * below));
  // A reported extent replaces the row estimate: 900 of content in 400 of room scrolls by 500.
  // Content shorter than its room, 300 in 400, gives 0 and not a negative limit.
  EXPECT_FLOAT_EQ(settings_pane_limits(l, 3, 26.0f, PageExtent{900, 400}).page, 500);
  EXPECT_FLOAT_EQ(settings_pane_limits(l, 3, 26.0f, PageExtent{300, 400}).page, 0);
  // Three tabs and the back cell need only about 181 of the 536 available, so this pane doesn't
  // scroll.
  EXPECT_FLOAT_EQ(settings_pane_limits(l, 3, 8.0f, std::nullopt).tabs, 0);
}

TEST_F(SettingsFrame, LanguagePageLimitEndsAtItsLastButton) {
  resize(900, 500);
  show(SettingsPage::language);
  frame();
  // The limit is known only after a frame has laid the page out, hence the frame() before this
  // read and a second one once the scroll position is set.
  const float limit = app->settings_scroll_b_max;
  ASSERT_GT(limit, 0);
  EXPECT_NE(limit, settings_pane_limits(layout(), 3, 8.0f, std::nullopt).page) << "the page's own height counts";
  app->settings_scroll_b = limit;
  frame();
  const auto* last = run("\u0939\u093F\u0928\u094D\u0926\u0940");
  ASSERT_NE(last, nullptr);
  const SettingsLayout l = layout();
  // The label's y plus 1.8 body sizes is the lower end of the last button's space. At the limit it
  // must meet the bottom of the content column, with nothing cut off and no empty space left over.
  EXPECT_NEAR(last->y + 1.8f * l.body_size, l.content.y + l.content.h, 0.01f);
}

TEST_F(SettingsFrame, LanguageRowsAndSelection) {
  struct Case {
    std::uint8_t language;
    std::size_t row;
  };
  // Codes past the sixteen known ones, here 16 and 255, fall back to the row of language 0. The
  // other cases show that a row number is a place in the table and not the language code.
  for (const Case c : {Case{0, 2}, Case{16, 2}, Case{255, 2}, Case{11, 15}, Case{5, 0}, Case{1, 3}}) {
    EXPECT_EQ(language_row_of(c.language), c.row) << int{c.language};
  }
  std::vector<std::uint8_t> values;
  for (const LanguageRow& r : kLanguageRows) values.push_back(r.language);
  std::ranges::sort(values);
  // Once sorted, code i must stand at index i. A repeated or missing code among the sixteen would
  // push a later one off its index.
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
  // The button's id carries the row, 1, while the language it selects has code 6. The action has
  // to translate through the table; using the row as a code would choose another language.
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
  // Large on purpose: this is about 1.2e16 ticks, and multiplying it by 1000 before dividing would
  // overflow a signed 64-bit integer. The conversion has to reach 8'640'000'000 ms without that
  // product.
  const std::int64_t hundred_days = 100 * 86400 * kTicks;
  // Milliseconds are cut towards zero: minus half a millisecond prints as +0, and minus one and a
  // half as -1. Three times the truncated 1'420'407 plus 2 is 4'261'223 ticks, a fraction short of
  // 3 ms, so it prints 2. In base 16 the line counts in seconds, through the hexadecimal
  // formatter.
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
    // The number base is ambient state that the formatter reads, so the scope must be alive while
    // the line is built.
    BaseScope base(c.base);
    EXPECT_EQ(about_clock_line(c.offset), c.text);
  }
  EXPECT_EQ(ticks_to_ms(hundred_days), 8'640'000'000);
  EXPECT_EQ(ticks_to_ms(-kTicks / 2000), 0);
  EXPECT_EQ(ticks_to_ms(-kTicks / 2), -500);
}

TEST_F(SettingsFrame, AboutPageTextsLinkAndVersionWords) {
  BaseScope dozenal(12);
  LanguageScope english(0);
  // The page shows the middle number in the current base. In base twelve, 118 is 9 * 12 + 10,
  // written 9X, which is the text looked up further down.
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
  EXPECT_EQ(link->colour, theme::kLive);
  EXPECT_EQ(link->weight, 500);
  EXPECT_GE(run_contrast(*link), 3.0) << "the link reads on the dark backdrop";
  EXPECT_EQ(hit_at(link->x, link->y), app->blocks.settings_page_hit_base + kAboutLinkSlot);
  const SettingsLayout l = layout();
  // The link answers only where its words are; the start of the same line must not open it. The
  // version line differs: further down it is pressed at that very left edge.
  EXPECT_NE(hit_at(l.content.x + 2, link->y), app->blocks.settings_page_hit_base + kAboutLinkSlot);

  // The page is longer than the window: scrolled to its limit, the clock
  // line ends one line unit above the column's bottom.
  app->settings_scroll_b = app->settings_scroll_b_max;
  frame();
  const float unit = 1.25f * l.unit;
  const auto* clock_line = run("Clock \u2014 not yet checked");
  ASSERT_NE(clock_line, nullptr);
  // A line here is 1.25 layout units high. Half a line from the text's y to the line's end, plus
  // one line of space beneath, makes the 1.5.
  EXPECT_NEAR(clock_line->y + 1.5f * unit, l.content.y + l.content.h, 0.01f);
  const std::string version = "Version " + glyphs("9X");
  const auto* line = run(version);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(run("Stel Stela"), nullptr);
  const host::HitId id = hit_at(l.content.x + 2, line->y);
  EXPECT_EQ(id, app->blocks.settings_page_hit_base + kAboutVersionSlot);
  // The same slot both shows and hides the words, so the id found once serves for the second press
  // as well. They appear below the clock line.
  press(id);
  frame();
  const auto* words = run("Stel Stela");
  ASSERT_NE(words, nullptr);
  const auto* clock = run("Clock \u2014 not yet checked");
  ASSERT_NE(clock, nullptr);
  EXPECT_GT(words->y, clock->y);
  press(id);
  frame();
  EXPECT_EQ(run("Stel Stela"), nullptr);
}

// Adds lookups by label and slot for the pages' buttons. Slots are numbered per page: slot 1 is
// "Revoke" on the security page and the release channel on the updates page.
class SettingsPages : public SettingsFrame {
 protected:
  // Gives the id that answers at the label's position in the last frame. A missing label is
  // recorded as a failure and returns kNoHit, so the test goes on without following a null
  // pointer.
  host::HitId id_under(std::string_view label) const {
    const auto* r = run(label);
    EXPECT_NE(r, nullptr) << label;
    return r == nullptr ? host::kNoHit : hit_at(r->x, r->y);
  }
  host::HitId slot(host::HitId i) const { return static_cast<host::HitId>(app->blocks.settings_page_hit_base + i); }
  // A sibling device of ours with a known key.
  void add_sibling(std::uint8_t key) {
    types::Contact c;
    c.sibling = true;
    c.pubkey.emplace();
    // Every byte of the key is the same value, which lets a case write the key's hex form by
    // repeating two digits.
    c.pubkey->fill(key);
    app->contacts.push_back(std::move(c));
  }
};

TEST_F(SettingsPages, AboutShowsTheLogoInItsRoomAndHandsTheLinkOn) {
  show(SettingsPage::about);
  resize(900, 1400);
  frame();
  const SettingsLayout l = layout();
  // Rebuilds the area from the layout and the viewport, with the whole window as the clip, so that
  // the logo's box can be computed outside the page's drawing and then compared with the pixels.
  SettingsPageArea area;
  area.column = l.content;
  area.canvas_width = static_cast<float>(viewport.width);
  area.canvas_height = static_cast<float>(viewport.height);
  area.clip = {0, 0, viewport.width, viewport.height};
  const LogoBox box = about_logo_box(area);
  ASSERT_GT(box.height, 8);
  EXPECT_GE(box.x0, static_cast<std::int64_t>(l.content.x));
  EXPECT_LE(box.x1, static_cast<std::int64_t>(l.content.x + l.content.w));
  // The wordmark's letters are black: opaque, the stored channels near full.
  std::size_t letters = 0;
  for (auto y = box.top; y < box.top + box.height; ++y) {
    for (auto x = box.x0; x < box.x1; ++x) {
      const std::uint32_t p = pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
      // Adds 1 for each pixel that is fully opaque and has both lower channels at 0xF0 or more;
      // the third channel isn't looked at.
      letters += (p >> 24) == 0xFF && (p & 0xFF) >= 0xF0 && ((p >> 8) & 0xFF) >= 0xF0;
    }
  }
  EXPECT_GT(letters, 50u);
  const auto* heading = run("killswitch ready");
  ASSERT_NE(heading, nullptr);
  EXPECT_GT(heading->y, static_cast<float>(box.top + box.height));

  // Without a window that opens addresses the press is logged.
  const host::HitId link = slot(kAboutLinkSlot);
  press(link);
  // The log line gives the address's length and not its text. The press must also leave the
  // version words closed, since link and version are neighbouring actions of one page.
  EXPECT_EQ(testing::log_lines_starting("CHAT: open link unsupported on this platform (19 bytes)").size(), 1u);
  EXPECT_FALSE(app->about_expanded);
}

TEST_F(SettingsPages, SecurityWithoutAnIdentityOffersOnlyWipe) {
  LanguageScope english(0);
  show(SettingsPage::security);
  // Wide and at the smallest zoom, so that the long sentence below stays on one line. It is looked
  // up as a single drawn run, and a wrapped paragraph would not match.
  resize(1800, 3000, 0.2f);
  frame();
  EXPECT_NE(run("Security"), nullptr);
  EXPECT_NE(run("Nothing is attested on this device, so there is one action: wipe. The colour is the warning."),
            nullptr);
  // "Wipe" keeps slot 2 even when it is the only action. The number names the action and not its
  // place among the visible rows.
  EXPECT_EQ(id_under("Wipe"), slot(2));
  for (const char* absent : {"Lock", "Kill", "Revoke", "Release", "Load on startup",
                             "Security: strong   \u00b7   Recovery: not set up"}) {
    EXPECT_EQ(run(absent), nullptr) << absent;
  }
  // The second tap's arm shows in the label and the description's emphasis.
  app->wipe_armed.press(Tap{});
  frame();
  EXPECT_EQ(run("Wipe"), nullptr);
  EXPECT_EQ(id_under("Wipe \u2014 sure?"), slot(2));
  const auto emphasised = std::ranges::count_if(runs, [](const auto& r) {
    return r.colour == theme::kEmphasis && r.weight == 600 && r.text.starts_with("Deletes everything");
  });
  EXPECT_EQ(emphasised, 1);
}

TEST_F(SettingsPages, SecurityRowsFollowTheSiblingsThatCouldReinstate) {
  LanguageScope english(0);
  app->live_session.emplace();
  show(SettingsPage::security);
  resize(1800, 3000, 0.2f);
  struct Case {
    const char* name;
    std::function<void()> setup;
    bool usable;
  };
  // One usable sibling and the ways of not having one: none at all, locked out, no key, key in the
  // retired list, or a lock marker in the settings.
  const Case cases[] = {
      {"a fleet of one", [] {}, false},
      {"a sibling", [&] { add_sibling(0x31); }, true},
      {"a locked-out sibling", [&] { add_sibling(0x32); app->contacts.back().locked_out = true; }, false},
      {"a sibling without a key", [&] { add_sibling(0x33); app->contacts.back().pubkey.reset(); }, false},
      {"a retired sibling", [&] { add_sibling(0x34); app->retired_devices.push_back(*app->contacts.back().pubkey); }, false},
      {"a sibling under a lock marker",
       [&] {
         add_sibling(0x35);
         app->settings.emplace();
         std::string hex;
         // The marker's settings key is the prefix followed by the sibling's public key in hex:
         // 0x35 thirty-two times gives 64 digits. It has to match the key from add_sibling, or the
         // sibling would still count.
         for (int i = 0; i < 32; ++i) hex += "35";
         app->settings->set(std::string(kFleetLockPrefix) + hex, qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(32, 0x35)),
                            1);
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case starts without contacts, retired devices or settings; otherwise the usable sibling
    // of the second case would carry over into the later ones.
    app->contacts.clear();
    app->retired_devices.clear();
    app->settings.reset();
    c.setup();
    EXPECT_EQ(has_reinstating_sibling(*app), c.usable) << c.name;
    frame();
    EXPECT_EQ(id_under("Lock"), slot(0)) << c.name;
    EXPECT_EQ(id_under("Kill"), slot(4)) << c.name;
    EXPECT_EQ(id_under("Wipe"), slot(2)) << c.name;
    // Without a usable sibling, "Revoke" and "Release" are still drawn but don't answer with their
    // slots. Each then has a line saying what it needs, which makes the two counted below.
    EXPECT_EQ(id_under("Revoke") == slot(1), c.usable) << c.name;
    EXPECT_EQ(id_under("Release") == slot(3), c.usable) << c.name;
    const auto needs = std::ranges::count_if(runs, [](const auto& r) { return r.text.starts_with("Needs another of your"); });
    EXPECT_EQ(needs, c.usable ? 0 : 2) << c.name;
  }
  // The rows stand in order of how much they destroy, then the status line.
  EXPECT_EQ(drawn_in_order({"Lock", "Kill", "Revoke", "Wipe", "Release",
                            "Security: strong   \u00b7   Recovery: not set up"}),
            (std::vector<std::string>{"Lock", "Kill", "Revoke", "Wipe", "Release",
                                      "Security: strong   \u00b7   Recovery: not set up"}));
}

TEST_F(SettingsPages, SecurityApprovalWordsStartupBandAndHandleConfirmation) {
  LanguageScope english(0);
  app->live_session.emplace();
  show(SettingsPage::security);
  resize(1800, 3000, 0.2f);
  const SettingsLayout l = layout();
  const float b = l.body_size;
  const std::string status = "Security: strong   \u00b7   Recovery: not set up";
  const std::string after = "Starts qorvat in the background at login and keeps it running when the window";
  // Finds a paragraph by its opening words, because a wrapped paragraph is drawn as several runs
  // and its full text may not be in any one of them.
  const auto first_line_of = [&](const std::string& start) -> const vimra::text::DrawnRun* {
    for (const auto& r : runs) {
      if (r.text.starts_with(start)) return &r;
    }
    return nullptr;
  };
  // Without the switch the band still takes 2.8 × B.
  app->settings_checkbox(SettingsCheck::load_on_startup).reset();
  frame();
  ASSERT_NE(run(status), nullptr);
  ASSERT_NE(first_line_of(after.substr(0, 20)), nullptr);
  const float gap = first_line_of(after.substr(0, 20))->y - run(status)->y;
  // The status line's box (1.6 × B), the band (2.8 × B), then the next
  // paragraph's first line 0.9 of its size into its box.
  EXPECT_NEAR(gap, 1.6f * b + 2.8f * b + 0.9f * 0.9f * b - 0.9f * b, 0.01f);
  EXPECT_EQ(run("Approval words: Stel Tera"), nullptr);
  app->own_departure.emplace();
  frame();
  EXPECT_EQ(run("Approval words: Stel Tera"), nullptr) << "no words, no block";
  app->own_departure->approval_words = "Stel Tera";
  frame();
  ASSERT_NE(run("Approval words: Stel Tera"), nullptr);
  EXPECT_EQ(run("Approval words: Stel Tera")->colour, theme::kAccent);
  EXPECT_EQ(drawn_in_order({"Release", "Approval words: Stel Tera", status}),
            (std::vector<std::string>{"Release", "Approval words: Stel Tera", status}));

  // A pending confirmation hides the auto-attest switch; a mismatch adds its line.
  ASSERT_TRUE(app->unattended_checkbox());
  frame();
  EXPECT_NE(run(app->unattended_checkbox()->label), nullptr);
  // A non-zero value opens the handle confirmation and 0 closes it. The mismatch line has its own
  // flag, so the two are set and cleared together here.
  app->proof_prompt = 1;
  app->proof_failed = true;
  frame();
  EXPECT_EQ(run(app->unattended_checkbox()->label), nullptr);
  const auto* prompt = first_line_of("Re-type your handle to ARM.");
  ASSERT_NE(prompt, nullptr);
  ASSERT_NE(run("Handle didn't match \u2014 try again."), nullptr);
  EXPECT_LT(prompt->y, run("Handle didn't match \u2014 try again.")->y);
  EXPECT_EQ(drawn_in_order({"Handle didn't match \u2014 try again.", "Arm", "Cancel"}),
            (std::vector<std::string>{"Handle didn't match \u2014 try again.", "Arm", "Cancel"}));
  // The confirmation's buttons count from their own base, so they can't be mistaken for the slots
  // of the page's rows.
  EXPECT_EQ(id_under("Arm"), app->blocks.confirm_hit_base);
  EXPECT_EQ(id_under("Cancel"), app->blocks.confirm_hit_base + 1);
  app->proof_prompt = 0;
  app->proof_failed = false;
  frame();
  EXPECT_NE(run("Disarm"), nullptr);
  EXPECT_EQ(run("Handle didn't match \u2014 try again."), nullptr);
}

TEST_F(SettingsPages, UpdatesChannelsNotesAndProgress) {
  LanguageScope english(0);
  BaseScope decimal(10);
  app->build_version = network::UpdateVersion{0, 118, 0};
  show(SettingsPage::updates);
  resize(1800, 3000, 0.2f);
  frame();
  EXPECT_NE(run("Qorvat 118"), nullptr);
  ASSERT_TRUE(app->settings_checkbox(SettingsCheck::auto_update));
  const vimra::widgets::Checkbox& pill = *app->settings_checkbox(SettingsCheck::auto_update);
  ASSERT_NE(run("If you want to beta test features, this one's for you!"), nullptr);
  EXPECT_GT(pill.centre_y, run("If you want to beta test features, this one's for you!")->y) << "placed below the line";
  EXPECT_GT(pill.width, 0.0f);
  // Until a manifest arrives the channel buttons are drawn with a waiting label but must not
  // answer, as there is nothing to install yet.
  EXPECT_NE(id_under("Checking release\u2026"), slot(1));
  EXPECT_NE(id_under("Checking dev\u2026"), slot(2));
  EXPECT_EQ(run("What's new in 118"), nullptr);

  struct Case {
    network::UpdateVersion version;
    bool installing;
    std::string label;
    bool answers;
  };
  // Against the running 118, only the newer 119 can be pressed. The older 117 keeps its "Get"
  // label without answering, and 119 stops answering while an update is in flight.
  const Case cases[] = {
      {{0, 118, 0}, false, "Already on release 118", false},
      {{0, 119, 0}, false, "Get release 119", true},
      {{0, 117, 0}, false, "Get release 117", false},
      {{0, 119, 0}, true, "Get release 119", false},
  };
  for (const Case& c : cases) {
    app->release_manifest = testing::manifest_entry(c.version);
    app->update_in_flight = c.installing;
    frame();
    EXPECT_EQ(id_under(c.label) == slot(1), c.answers) << c.label;
  }
  app->update_in_flight = false;

  // The notes of the offered release: downloaded, else the program's own.
  app->release_manifest = testing::manifest_entry({0, 118, 0});
  // Two sections, of which only the one for the offered release may appear. The bold marks are
  // dropped and the dash becomes a bullet.
  app->update_notes = "## v118\n- **Faster:** start\n## v117\n- old";
  frame();
  EXPECT_NE(run("What's new in 118"), nullptr);
  EXPECT_NE(run("\u2022 Faster: start"), nullptr);
  EXPECT_EQ(run("\u2022 old"), nullptr);
  // The count is taken after a frame has already shown these notes, so a second frame with the
  // same text and release must leave it unchanged.
  const std::size_t parses = app->release_notes_view.parses();
  frame();
  EXPECT_EQ(app->release_notes_view.parses(), parses) << "parsed once per text and release";
  app->update_notes = "## v200\n- elsewhere";
  frame();
  const std::string own =
      "\u2022 " + network::release_note_lines(network::embedded_release_notes(), "v118").at(0).substr(0, 10);
  EXPECT_TRUE(std::ranges::any_of(runs, [&](const auto& r) { return r.text.starts_with(own); }))
      << "the program's own notes when the download has none for the release";
  // A failed check is a state of its own: it reads "release unavailable", while a manifest that
  // hasn't arrived yet reads as still checking.
  app->release_manifest = CheckFailedSlot{};
  frame();
  EXPECT_EQ(run("What's new in 118"), nullptr) << "no manifest, no notes";
  EXPECT_NE(run("release unavailable"), nullptr);
}

TEST_F(SettingsPages, UpdatesProgressStandsUnderTheInstallingChannel) {
  LanguageScope english(0);
  BaseScope decimal(10);
  show(SettingsPage::updates);
  resize(1800, 3000, 0.2f);
  // The channel buttons, the progress and the development channel's line, top to bottom.
  const auto order = [&] {
    std::vector<std::pair<float, std::string>> found;
    for (const auto& r : runs) {
      // Sorting the pairs puts them in order of height. The last line is shortened to its opening
      // words so that the comparison doesn't depend on where it wraps.
      if (r.text == "Downloading" || r.text.starts_with("Checking")) found.emplace_back(r.y, r.text);
      if (r.text.starts_with("If you want")) found.emplace_back(r.y, "If you want");
    }
    std::ranges::sort(found);
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  };
  app->update_progress = std::pair<std::uint64_t, std::uint64_t>{10, 100};
  struct Case {
    std::uint8_t channel;
    std::vector<std::string> order;
  };
  // The progress follows the button of channel 0 or 1. For channel 2 it comes after the
  // development channel's explanatory line.
  const Case cases[] = {
      {0, {"Checking release\u2026", "Downloading", "Checking dev\u2026", "If you want"}},
      {1, {"Checking release\u2026", "Checking dev\u2026", "Downloading", "If you want"}},
      {2, {"Checking release\u2026", "Checking dev\u2026", "If you want", "Downloading"}},
  };
  for (const Case& c : cases) {
    app->installing_channel = c.channel;
    frame();
    EXPECT_EQ(order(), c.order) << int(c.channel);
  }
  struct Text {
    std::pair<std::uint64_t, std::uint64_t> progress;
    std::string text;
  };
  // With all 100 of 100 bytes in, the text changes to updating. A total of 0 means the size isn't
  // known, so the amount received is shown instead: 5 << 20 bytes is 5 MiB.
  for (const Text& t : {Text{{100, 100}, "Updating\u2026"}, Text{{5u << 20, 0}, "Downloading 5 MiB\u2026"}}) {
    app->update_progress = t.progress;
    frame();
    EXPECT_NE(run(t.text), nullptr) << t.text;
  }
  app->update_progress.reset();
  app->update_status = "Installing release 119\u2026";
  frame();
  ASSERT_NE(run("Installing release 119\u2026"), nullptr);
  EXPECT_EQ(run("Installing release 119\u2026")->weight, 500);
}

TEST_F(SettingsPages, ConversationsHistoryChoiceAndGroupRows) {
  LanguageScope english(0);
  BaseScope decimal(10);
  app->live_session.emplace();
  show(SettingsPage::conversations);
  resize(1800, 6000, 0.2f);
  frame();
  EXPECT_NE(run("Atoms and molecules"), nullptr);
  EXPECT_NE(run("No atoms yet. Tap New atom on the contacts screen."), nullptr);
  // A pixel of each choice's face left of its label, where the row lays them out.
  const SettingsLayout l = layout();
  const std::vector<PillItem> items = {{"Newcomers see from when they bind"}, {"Newcomers see everything"}};
  // The row is laid out again only for its x positions and heights, so the cursor may start at y =
  // 0. The sampling below takes the vertical position from the drawn label.
  LayoutCursor cursor{l.content.x, 0, l.content.w};
  const std::vector<LayoutRect> rects = pill_row_layout(renderer, cursor, 0.9f * l.body_size, items, "Oxanium");
  const auto face = [&](const char* label) {
    const auto* r = run(label);
    EXPECT_NE(r, nullptr) << label;
    const LayoutRect& rect = rects[std::string_view(label) == items[0].label ? 0 : 1];
    // A quarter of the pill's height in from its left edge lands on the face beside the text, so
    // the sample shows the fill and not a letter.
    return r == nullptr ? 0u : pixel(static_cast<std::size_t>(rect.x + 0.25f * rect.h), static_cast<std::size_t>(r->y));
  };
  const std::uint32_t bind_face = face("Newcomers see from when they bind"), all_face = face("Newcomers see everything");
  EXPECT_NE(bind_face, all_face) << "absent: the first is selected";
  EXPECT_EQ(id_under("Newcomers see from when they bind"), slot(0));
  EXPECT_EQ(id_under("Newcomers see everything"), slot(1));
  app->settings.emplace();
  app->settings->set(settings_key::history_from_genesis, qxd::QxdType::u6(1), 1);
  frame();
  // The two fills must have changed places. Comparing with the colours sampled earlier checks the
  // selection without naming a theme colour.
  EXPECT_EQ(face("Newcomers see everything"), bind_face);
  EXPECT_EQ(face("Newcomers see from when they bind"), all_face);

  // One more group than the page lists. The first id byte makes each id distinct, which the mute
  // entry below relies on to find its group.
  for (std::uint32_t i = 0; i < 31; ++i) {
    types::Id32 id{};
    id[0] = static_cast<std::uint8_t>(i);
    id[1] = 0x77;
    groups::MoleculeRoster group{id, {}, {}};
    group.records.title = groups::TitleRecord{.t_title = "group " + std::to_string(i)};
    app->molecules.push_back(std::move(group));
  }
  app->molecule_locals.push_back({app->molecules[1].molecule_id, groups::MoleculeLocal{{}, true, 1}});
  frame();
  EXPECT_NE(run("group 0 \u00b7 0"), nullptr);
  EXPECT_NE(run("group 29 \u00b7 0"), nullptr);
  EXPECT_EQ(run("group 30 \u00b7 0"), nullptr) << "a 31st group has no row";
  const auto mutes = std::ranges::count_if(runs, [](const auto& r) { return r.text == "Mute"; });
  // Thirty rows are shown and group 1 is muted, which leaves 29 that offer "Mute" and one that
  // offers "Unmute".
  EXPECT_EQ(mutes, 29);
  ASSERT_NE(run("Unmute"), nullptr);
  // The two history choices hold slots 0 and 1, so the group rows start at 2 and group 1 answers
  // at 3.
  EXPECT_EQ(id_under("Unmute"), slot(3));
  EXPECT_EQ(run("group 0 \u00b7 0")->colour, group_name_colour(*app, app->molecules[0].molecule_id));
}

}  // namespace
}  // namespace qorvat::ui
