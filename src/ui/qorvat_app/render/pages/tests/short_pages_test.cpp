// The Recovery, Notifications and Appearance pages through the application's
// render: the space each page keeps whether or not its switches exist, the
// switches' captions and ids, and the Appearance grid scrolling under widgets
// that stay where their placement put them.

#include <gtest/gtest.h>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/short_pages.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"

namespace qorvat::ui {
namespace {

// Distances are given in the layout's own body and title sizes, so the expected values follow the
// window's layout instead of fixed pixels.
class ShortPages : public testing::SettingsPageTest {
 protected:
  float b() const { return layout().body_size; }
  float t() const { return layout().title_size; }
};

TEST_F(ShortPages, RecoveryKeepsItsSpaceWithoutTheSwitch) {
  show(SettingsPage::recovery);
  frame();
  const auto* heading = run("Custodians");
  const auto* pill = run("Be a custodian for others");
  const auto* why = run_starting("One box on purpose");
  ASSERT_TRUE(heading && pill && why);
  EXPECT_NE(hit_at(pill->x, pill->y), vimra::host::kNoHit) << "the switch answers a press";
  // Measured now, because the next frame draws the runs again and these pointers belong to this
  // one.
  const float with_switch = why->y - heading->y;

  app->settings_checkbox(SettingsCheck::custodian).reset();
  frame();
  EXPECT_EQ(run("Be a custodian for others"), nullptr);
  ASSERT_NE(run("Custodians"), nullptr);
  ASSERT_NE(run_starting("One box on purpose"), nullptr);
  const float without = run_starting("One box on purpose")->y - run("Custodians")->y;
  // The heading's own line (1.6 × B), then 0.4 × B + 0.6 × B, then the line's centre (0.9 × B).
  EXPECT_NEAR(without, 1.6f * b() + 1.0f * b(), 0.01f);
  EXPECT_GT(with_switch, without + b()) << "the switch takes its own height";
}

TEST_F(ShortPages, NotificationsListsItsSwitchesAndKeepsTheSpaceWithoutThem) {
  show(SettingsPage::notifications);
  frame();
  for (std::string_view caption : {"Chime on new message", "Vibrate on new message", "Show edit history"}) {
    const auto* r = run(caption);
    ASSERT_NE(r, nullptr) << caption;
  }
  EXPECT_LT(run("Chime on new message")->y, run("Vibrate on new message")->y);
  EXPECT_LT(run("Vibrate on new message")->y, run("Show edit history")->y);
  // A press on the caption answers with the checkbox's own id, not with a page slot.
  EXPECT_EQ(hit_at(run("Show edit history")->x, run("Show edit history")->y),
            app->settings_checkbox(SettingsCheck::edit_history)->id);

  // Goes wider and then narrower again. run() looks for the whole caption, so one broken over two
  // lines would not be found.
  for (const std::uint32_t width : {900u, 1280u, 1000u}) {
    resize(width, 800);
    frame();
    for (std::string_view caption : {"Chime on new message", "Vibrate on new message", "Show edit history"}) {
      EXPECT_NE(run(caption), nullptr) << caption << " on one line at " << width;
    }
  }

  // Removes all three, so the distance measured next holds only the page's fixed spacing.
  for (auto c : {SettingsCheck::chime_message, SettingsCheck::vibrate_message, SettingsCheck::edit_history}) {
    app->settings_checkbox(c).reset();
  }
  frame();
  const auto* title = run("Notifications");
  const auto* hint = run("Per-contact override lives in each conversation.");
  ASSERT_TRUE(title && hint);
  // Adds up to 0.7 × T + 1.9 × B, with T the title size and B the body size; nothing in it depends
  // on the switches.
  EXPECT_NEAR(hint->y - title->y, 0.35f * t() + 0.35f * t() + 0.4f * b() + 0.6f * b() + 0.9f * b(), 0.01f);
}

TEST_F(ShortPages, ScrollingAppearanceMovesTheLabelsNotTheDropdownAndSlider) {
  show(SettingsPage::appearance);
  frame();  // the widget placement runs once
  hold_view_data();
  ASSERT_TRUE(app->chrome_theme_dropdown && app->zoom_slider);
  // Kept as plain numbers so they can be compared after the second frame.
  const float dropdown_y = app->chrome_theme_dropdown->centre_y, slider_y = app->zoom_slider->centre_y;
  const float theme_y = run("Theme")->y, zoom_y = run("Zoom / text size")->y;
  for (std::string_view label : {"Appearance", "Party colours", "Colour calibration (Android panel)"}) {
    EXPECT_NE(run(label), nullptr) << label;
  }
  // Rows are 1.25 units apart, so three rows make 3.75 units.
  EXPECT_NEAR(zoom_y - theme_y, 3 * 1.25f * layout().unit, 0.01f) << "rows 1 and 4 of the grid";

  app->settings_scroll_b = 30;
  frame();
  // Scrolling by 30 moves a label up by exactly 30.
  EXPECT_FLOAT_EQ(run("Theme")->y, theme_y - 30);
  EXPECT_FLOAT_EQ(run("Zoom / text size")->y, zoom_y - 30);
  // Compared exactly, since the widgets' centres must not change at all when the page scrolls.
  EXPECT_EQ(app->chrome_theme_dropdown->centre_y, dropdown_y);
  EXPECT_EQ(app->zoom_slider->centre_y, slider_y);
}

}  // namespace
}  // namespace qorvat::ui
