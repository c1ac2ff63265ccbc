// What the user set is there after a restart: one application changes
// switches, the display base, the language and a profile field; the next one,
// resumed over the same vault, shows all of them.

#include <gtest/gtest.h>

#include "resume_fixture.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

class SettingsRestart : public Resume {
 protected:
  void with_switches() {
    for (auto& box : app->settings_checkboxes) box.emplace(app->hit_ids.next());
  }
  ProfileRow* row(std::string_view key) {
    for (ProfileRow& r : app->profile_rows) {
      if (r.key == key) return &r;
    }
    return nullptr;
  }
  // The next run of the program: a new application, a new handle on the vault.
  void restart() {
    app = testing::make_test_app(testing::services_with_keys(clock));
    h = yelb::open_memory_vault(store);
    ASSERT_TRUE(h.vault->set_identity(roots.parts[1].span()));
    text::set_display_base(12);
    text::set_interface_language(0);
  }

  testing::BaseScope base{12};
  testing::LanguageScope language{0};
};

TEST_F(SettingsRestart, WhatTheUserSetIsThereAfterARestart) {
  with_switches();
  resume_now();
  ASSERT_TRUE(app->settings);
  vimra::widgets::Checkbox& history = *app->settings_checkbox(SettingsCheck::edit_history);
  vimra::widgets::Checkbox& hold = *app->settings_checkbox(SettingsCheck::hold_recordings);
  ASSERT_FALSE(history.ticked);
  ASSERT_TRUE(hold.ticked);
  history.on_click(0, 0, 0);
  hold.on_click(0, 0, 0);
  tick();
  ASSERT_TRUE(set_setting(*app, "display.base", qxd::QxdType::u3(10)));
  set_display_lang(*app, 6);
  profile_layout_pass(*app);
  row("nick")->box.replace_text("Addy");
  ASSERT_TRUE(commit_profile_edits(*app));

  restart();
  with_switches();
  resume_now();
  EXPECT_TRUE(app->settings_checkbox(SettingsCheck::edit_history)->ticked);
  EXPECT_TRUE(app->chat_history);
  EXPECT_FALSE(app->settings_checkbox(SettingsCheck::hold_recordings)->ticked);
  EXPECT_FALSE(app->waves_hold);
  EXPECT_EQ(text::display_base(), 10);
  EXPECT_EQ(text::interface_language(), 6);
  profile_layout_pass(*app);
  ASSERT_TRUE(row("nick"));
  EXPECT_EQ(row("nick")->box.text(), "Addy");
}

}  // namespace
}  // namespace qorvat::ui
