// The notice list in order and colour, the clock and update texts, the
// backdrop's tint and the "Selected!" window.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/value.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

// The display base is process-wide; each test sets its own and restores it.
class DisplayBase {
 public:
  explicit DisplayBase(std::uint8_t base) : saved_(text::display_base()) { text::set_display_base(base); }
  ~DisplayBase() { text::set_display_base(saved_); }

 private:
  std::uint8_t saved_;
};

TEST(ClockOffText, AmountUnitAndDirection) {
  struct Case {
    std::uint8_t base;
    std::int64_t seconds;
    const char* want;
  };
  const Case cases[] = {
      {10, 3599, "clock off \u2014 59m behind"},
      {10, 3600, "clock off \u2014 1h behind"},
      {10, 59, "clock off \u2014 59s behind"},
      {10, 0, "clock off \u2014 0s behind"},
      {10, -150, "clock off \u2014 2m ahead"},
      {16, 3600, "clock off \u2014 e10s behind"},
      {10, std::numeric_limits<std::int64_t>::min(), "clock off \u2014 4294967295h ahead"},
  };
  for (const Case& c : cases) {
    DisplayBase base(c.base);
    std::string want = c.want;
    if (c.base == 16) want = "clock off \u2014 " + text::format_u32_in_base(3600) + "s behind";
    EXPECT_EQ(clock_off_text(c.seconds), want) << c.seconds;
  }
}

class FrameNotices : public testing::ScreenTest {};

TEST_F(FrameNotices, InOrderAndColour) {
  DisplayBase base(10);
  app->build_version = {0, 118, 0};
  struct Case {
    const char* what;
    std::function<void(QorvatApp&)> set;
    std::vector<Notice> want;
  };
  const Case cases[] = {
      {"nothing", [](QorvatApp&) {}, {}},
      {"lost and degraded give one",
       [](QorvatApp& a) { a.storage_lost_data = a.storage_degraded = true; },
       {{"storage lost data", theme::kEmphasis}}},
      {"degraded", [](QorvatApp& a) { a.storage_degraded = true; }, {{"storage degraded", theme::kDegraded}}},
      {"all four in order",
       [](QorvatApp& a) {
         a.storage_degraded = true;
         a.unattended_reboot = true;
         a.clock_off_shown = true;
         a.clock_off_seconds = -150;
         a.update_offer = network::UpdateVersion{0, 119, 2};
       },
       {{"storage degraded", theme::kDegraded},
        {"auto-attest on reboot", theme::kNotice},
        {"clock off \u2014 2m ahead", theme::kNotice},
        {"Qorvat 119.2 available \u2014 Settings \u2192 Updates", theme::kAccent}}},
      {"the same version as the running build", [](QorvatApp& a) { a.update_offer = a.build_version; }, {}},
      {"automatic updates off",
       [](QorvatApp& a) {
         a.update_offer = network::UpdateVersion{1, 0, 0};
         a.settings.emplace();
         a.settings->set("updates.auto", qxd::QxdType::u0(false), 1);
       },
       {}},
      {"a number 0 is off too",
       [](QorvatApp& a) {
         a.update_offer = network::UpdateVersion{1, 0, 0};
         a.settings.emplace();
         a.settings->set("updates.auto", qxd::QxdType::n(0), 1);
       },
       {}},
      {"a clock offset of the flag only", [](QorvatApp& a) { a.clock_off_shown = true; },
       {{"clock off \u2014 0s behind", theme::kNotice}}},
  };
  for (const Case& c : cases) {
    app = testing::make_test_app(testing::services_with_keys(clock));
    app->build_version = {0, 118, 0};
    c.set(*app);
    EXPECT_EQ(build_notices(*app), c.want) << c.what;
    EXPECT_EQ(storage_tint(*app).has_value(), app->storage_lost_data || app->storage_degraded) << c.what;
  }
}

TEST_F(FrameNotices, TheLaunchScreenEndsWithTheStackAndTheTintReachesTheBackdrop) {
  app->screen = Screen::launch(LaunchStatus::Idle);
  frame();
  const std::uint32_t plain = pixel(320, 390);
  EXPECT_FALSE(run("storage degraded"));
  app->storage_degraded = true;
  frame();
  const vimra::text::DrawnRun* notice = run("storage degraded");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->colour, theme::kDegraded);
  EXPECT_EQ(notice->weight, 600);
  EXPECT_EQ(notice->family, "Oxanium");
  EXPECT_EQ(notice->anchor, vimra::text::Alignment::centre);
  const float line = 400.0f / 32.0f * 1.5f;
  EXPECT_FLOAT_EQ(notice->x, 320.0f);
  EXPECT_FLOAT_EQ(notice->y, 400.0f - 0.5f * line) << "the first notice sits lowest";
  EXPECT_FLOAT_EQ(notice->size, 0.6f * line);
  EXPECT_NE(pixel(8, 200), plain) << "the tinted backdrop";
}

TEST_F(FrameNotices, SelectedWindowLiesUnderWhatWasDrawn) {
  app->screen = Screen::launch(LaunchStatus::Idle);
  app->storage_lost_data = true;
  app->join_bound = true;
  frame();
  const vimra::text::DrawnRun* selected = run("Selected!");
  ASSERT_TRUE(selected);
  const float hm = 2.0f * 640 * 400 / 1040;
  EXPECT_EQ(selected->colour, theme::kInk);
  EXPECT_EQ(selected->weight, 800);
  EXPECT_FLOAT_EQ(selected->size, hm / 8);
  EXPECT_FLOAT_EQ(selected->y, 160.0f);
  const vimra::text::DrawnRun* confirm = run("Confirm on your other device to finish.");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->weight, 500);
  EXPECT_FLOAT_EQ(confirm->size, hm / 24);
  const vimra::text::DrawnRun* earlier = run("storage lost data");
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->colour, theme::kEmphasis) << "earlier text keeps its colour";
  EXPECT_EQ(pixel(40, 250), vimra::paint::under(0, theme::kSelectedFill)) << "the background is the fill";
}

}  // namespace
}  // namespace qorvat::ui
