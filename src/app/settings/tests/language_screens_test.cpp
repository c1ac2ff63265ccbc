// A language chosen on the Language page through the program: the press
// writes display.lang, and Settings, the Ready screen, the Fleet page and a
// conversation draw in that language, with no text left in English where the
// language has one of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dispatch_fixture.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/text/language_codes.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_signatures.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "text_testing.hpp"
#include "translation_samples.hpp"

namespace qorvat::ui {
namespace {

// A language's row on the page and what its Settings screen must show.
struct Chosen {
  std::string_view row;                    // the button's caption
  std::uint8_t language;
  std::vector<std::string_view> settings;  // texts the Settings screen draws
};

// The English texts of the keys that take no values, mapped to the text the
// language gives the same key where the two differ; an English text the
// language also uses for some key of its own is left out.
std::map<std::string, std::string> english_left_behind(std::uint8_t language) {
  std::map<std::string, std::string> out;
  std::set<std::string> own;
  testing::LanguageScope scope(language);
  for (std::uint16_t id = 0; id < text::kUiTextKeyCount; ++id) {
    for (const testing::Sample& s : testing::samples_of(id)) {
      if (!s.values.empty()) continue;
      std::string english = text::ui_text_english(s.key).to_string();
      std::string translated = text::ui_text(s.key).to_string();
      own.insert(translated);
      if (!english.empty() && english != translated) out.emplace(std::move(english), std::move(translated));
    }
  }
  std::erase_if(out, [&](const auto& e) { return own.contains(e.first); });
  return out;
}

class LanguageScreens : public DrawnFrameTest, public ::testing::WithParamInterface<Chosen> {
 protected:
  void SetUp() override {
    DrawnFrameTest::SetUp();
    app->storage = h.vault;
    ASSERT_TRUE(ensure_settings_loaded(*app));
  }

  // The drawn runs that are English where the language has its own text.
  std::vector<std::string> english_runs(const std::map<std::string, std::string>& left) const {
    std::vector<std::string> out;
    for (const auto& r : runs) {
      if (left.contains(r.text)) out.push_back(r.text + " (wants \"" + left.at(r.text) + "\")");
    }
    return out;
  }
  std::size_t own_runs(const std::map<std::string, std::string>& left) const {
    std::set<std::string> own;
    for (const auto& [english, translated] : left) own.insert(translated);
    return static_cast<std::size_t>(std::ranges::count_if(runs, [&](const auto& r) { return own.contains(r.text); }));
  }

  std::optional<qxd::QxdType> stored_lang() {
    const auto s = storage::load_settings_store(*h.vault, app->services->device_keys()->ed25519_public_key());
    auto ref = s.get(settings_key::display_lang);
    return ref ? std::optional(**ref) : std::nullopt;
  }

  testing::LanguageScope english{0};
};

TEST_P(LanguageScreens, PressingTheRowRedrawsEveryScreenInTheLanguage) {
  const Chosen& c = GetParam();
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::language));
  frame();
  const vimra::text::DrawnRun* row = drawn(c.row);
  ASSERT_NE(row, nullptr) << "the page lists the language by its own name";
  if (row->y + row->size > static_cast<float>(ctx.viewport.height)) {
    // Below the fold: scrolled into view as a person would.
    app->settings_scroll_b =
        std::min(row->y - 0.5f * static_cast<float>(ctx.viewport.height), app->settings_scroll_b_max);
    frame();
    row = drawn(c.row);
    ASSERT_NE(row, nullptr);
  }
  // The button under the caption: a point inside its first letters, whichever
  // way the run is anchored.
  const float x = row->anchor == vimra::text::Alignment::left ? row->x + 0.5f * row->size : row->x;
  vimra::host::HitId hit = vimra::host::kNoHit;
  for (const float dy : {0.0f, -0.3f, 0.3f}) {
    if (hit == vimra::host::kNoHit) {
      hit = app->chrome->mask.at(static_cast<std::size_t>(x), static_cast<std::size_t>(row->y + dy * row->size));
    }
  }
  ASSERT_NE(hit, vimra::host::kNoHit) << row->x << "," << row->y << " in " << ctx.viewport.width << "x"
                                      << ctx.viewport.height;
  press(hit);
  EXPECT_EQ(text::interface_language(), c.language);
  EXPECT_EQ(stored_lang(), qxd::QxdType::x(std::string(text::language_code(c.language))));

  const std::map<std::string, std::string> left = english_left_behind(c.language);
  ASSERT_FALSE(left.empty());
  frame();
  for (std::string_view want : c.settings) EXPECT_NE(drawn(want), nullptr) << want;
  for (SettingsPage page : {SettingsPage::language, SettingsPage::you, SettingsPage::fleet}) {
    const std::string label = text::ui_text(text::ui_key<17>(static_cast<std::uint8_t>(page))).to_string();
    EXPECT_NE(drawn(label), nullptr) << "the tab " << label;
  }
  EXPECT_EQ(english_runs(left), std::vector<std::string>{}) << "Settings";

  struct Shown {
    const char* name;
    Screen screen;
  };
  for (const Shown& s : {Shown{"Ready", Screen::ready()},
                         Shown{"Fleet", Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet))}}) {
    SCOPED_TRACE(s.name);
    app->screen = s.screen;
    frame();
    EXPECT_GT(own_runs(left), 0u) << "the screen draws texts of the language";
    EXPECT_EQ(english_runs(left), std::vector<std::string>{});
  }
  // A friend's conversation: its header and call line.
  SCOPED_TRACE("Conversation");
  add_row(0, 1'000, true, "hello");
  open_conversation_of(0);
  app->screen = Screen::conversation();
  frame();
  EXPECT_GT(own_runs(left), 0u) << "the screen draws texts of the language";
  EXPECT_EQ(english_runs(left), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageScreens,
                         ::testing::Values(Chosen{"Español", 1, {"Idioma", "Tú", "Flota"}},
                                           Chosen{"Français", 4, {}}, Chosen{"Deutsch", 6, {}},
                                           Chosen{"Português", 3, {}}, Chosen{"Italiano", 13, {}},
                                           Chosen{"Русский", 10, {"Язык", "Ты", "Флот"}},
                                           Chosen{"Українська", 12, {"Мова", "Ти", "Флот"}},
                                           Chosen{"Polski", 14, {"Flota"}}, Chosen{"Türkçe", 9, {"Filo"}},
                                           Chosen{"Filipino", 15, {"Armada"}}, Chosen{"Tiếng Việt", 8, {"Đội"}},
                                           Chosen{"हिन्दी", 11, {"बेड़ा"}}, Chosen{"Māori", 2, {"Reo", "Ko koe", "Kāhui"}},
                                           Chosen{"Kiswahili", 7, {"Lugha", "Wewe", "Kundi"}},
                                           Chosen{"Bahasa Indonesia", 5, {"Bahasa", "Kamu", "Armada"}}),
                         [](const ::testing::TestParamInfo<Chosen>& info) {
                           return std::string(text::language_code(info.param.language));
                         });

}  // namespace
}  // namespace qorvat::ui
