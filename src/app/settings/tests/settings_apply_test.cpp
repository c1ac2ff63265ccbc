// The settings store loaded at its first need and pushed into the program: the
// display base, the language (seeded once from the locale), the per-device
// call values and the one-shot zoom and window.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/text/language_codes.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "logging/log_sink.hpp"
#include "qxd/orven_time.hpp"
#include "text_testing.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using qxd::QxdType;
using zemk::DeviceMap;
using zemk::DeviceMapRow;
using zemk::GlobalsRow;

// Writes settings rows into an in-memory vault, lets ensure_settings_loaded read and apply them,
// and checks what reaches the app, the text language and number base, the log sink and the
// published profile. The usual round is stored(), then dropping app->settings, then loading again,
// since the app otherwise already holds a store. Language, number base and the hard-log deadline
// live outside the app, so tests that depend on them set or reset them by hand. The two plain
// tests at the end check the key names and language codes that the rest builds on.
class SettingsApply : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    fresh_vault();
    // The lookup reads env at the time of the call, so a test may change env after SetUp as long
    // as it does so before the load. A name missing from the map reads as an unset variable.
    app->environment = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }
  // An empty vault bound to the identity, as the application's storage.
  void fresh_vault() {
    // The identity is set before any settings are saved, because the settings entry is addressed
    // by it. The app must be pointed at the new vault as well, or it would go on using the
    // previous one.
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(h.vault->set_identity(filled(0x02)));
    app->storage = h.vault;
  }
  zemk::Bytes32 device() const { return app->services->device_keys()->ed25519_public_key(); }
  // Stores fleet rows and this device's own rows.
  void stored(std::vector<GlobalsRow> globals, std::vector<DeviceMapRow> mine = {}) {
    // Each call replaces what an earlier one saved; tables that share one vault rely on this, so
    // that rows of one case do not show in the next. With no rows of its own the device gets no
    // map at all.
    std::vector<DeviceMap> devices;
    if (!mine.empty()) devices.push_back(DeviceMap{device(), 1, std::move(mine)});
    ASSERT_TRUE(storage::save_settings_blob(*h.vault, globals, devices, clock));
  }
  std::optional<std::string> stored_lang() {
    // Reads the vault and not app->settings, so a seeded language counts here only once it is
    // persisted. A row that holds no text gives nullopt, like a missing one.
    const auto s = storage::load_settings_store(*h.vault, device());
    auto ref = s.get("display.lang");
    if (!ref) return std::nullopt;
    auto text = (*ref)->as_string();
    return text ? std::optional(*text) : std::nullopt;
  }
  std::vector<std::string> settings_lines() { return lines_starting("SETTINGS:"); }

  // Tests start from base twelve and language 0, which is English, whatever ran before them.
  testing::BaseScope base{12};
  testing::LanguageScope language{0};
  // Empty by default: no locale is set, and so no language is seeded.
  std::map<std::string, std::string> env;
  yelb::MemoryVaultHandle h;
};

TEST_F(SettingsApply, TheFirstNeedLoadsOnlyWithAVaultAndKeys) {
  // Without a vault the call must fail and leave app->settings unset, so that the later call, made
  // once storage is there, can still load.
  app->storage.reset();
  EXPECT_FALSE(ensure_settings_loaded(*app));
  EXPECT_FALSE(app->settings);
  app->storage = h.vault;
  stored({GlobalsRow{"chat.history", QxdType::u0(true), 1, false}});
  EXPECT_TRUE(ensure_settings_loaded(*app));
  ASSERT_TRUE(app->settings);
  // Device rows are found by this key; with another one the device's own values would not be seen.
  EXPECT_EQ(app->settings->own_device, device());
  EXPECT_TRUE(app->chat_history) << "applied as it loaded";
}

TEST_F(SettingsApply, TheLocaleSeedsTheLanguageOnceAndOnlyWhenTheStoreNamesNone) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    // What the interface language must be after the load; 0 also stands for a locale that was not
    // taken up.
    std::uint8_t language;                 // afterwards
    std::optional<std::string> written;   // display.lang in the vault
  };
  // The variables are asked in the order LC_ALL, LC_MESSAGES, LANG. A value that is C, POSIX,
  // empty before its suffix or not UTF-8 passes the turn on; the first that names a language ends
  // the search even if the program lacks it, so ja_JP leaves English although LANG says French.
  // Region, encoding and modifier are cut off and the rest is lower-cased: pl_PL@euro gives pl,
  // FIL gives fil.
  const std::vector<Case> cases = {
      {"German", {{"LANG", "de_DE.UTF-8"}}, 6, "de"},
      {"Spanish", {{"LANG", "es_ES.UTF-8"}}, 1, "es"},
      {"C passes the turn", {{"LC_ALL", "C"}, {"LANG", "fr_FR"}}, 4, "fr"},
      {"POSIX and empty pass it too", {{"LC_ALL", "POSIX"}, {"LC_MESSAGES", ".UTF-8"}, {"LANG", "es"}}, 1, "es"},
      {"the first language decides", {{"LC_ALL", "ja_JP"}, {"LANG", "fr_FR"}}, 0, std::nullopt},
      {"English writes nothing", {{"LANG", "en_GB"}}, 0, std::nullopt},
      {"lower-cased", {{"LANG", "FIL"}}, 15, "fil"},
      {"not UTF-8", {{"LC_ALL", "de\xFF"}, {"LANG", "pl_PL@euro"}}, 14, "pl"},
      {"nothing set", {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // A seeded language is stored, and a stored language stops the next seeding, so each case
    // needs an empty vault.
    fresh_vault();
    // A case that seeds nothing leaves the language as it is, so the previous case's language
    // would otherwise show through.
    text::set_interface_language(0);
    app->settings.reset();
    env = c.env;
    ASSERT_TRUE(ensure_settings_loaded(*app));
    EXPECT_EQ(text::interface_language(), c.language);
    EXPECT_EQ(stored_lang(), c.written);
    if (c.written) {
      // Persisted, then offered to the fleet (no fleet key here).
      EXPECT_EQ(settings_lines(),
                (std::vector<std::string>{
                    "SETTINGS: display.lang seeded from OS locale = " + *c.written,
                    "SETTINGS: display.lang = " + *c.written + " (fleet-linked)",
                    "SETTINGS: push skipped \xE2\x80\x94 hp/keypair/fleet key not ready yet (will re-push when settled)"}));
      // Written fleet-wide: another device of the fleet reads it too.
      EXPECT_EQ(**storage::load_settings_store(*h.vault, filled(0x99)).get("display.lang"), QxdType::x(*c.written));
    } else {
      // Neither an unknown language nor English may leave a line, as nothing is written for them.
      EXPECT_TRUE(settings_lines().empty());
    }
  }
}

TEST_F(SettingsApply, AStoredLanguageIsComparedExactlyAndNeverSeeded) {
  env = {{"LANG", "de_DE"}};
  // A stored code is not lower-cased as a locale is, so FIL matches nothing here. It still counts
  // as a stored choice, which is why the German locale does not seed over it.
  stored({GlobalsRow{"display.lang", QxdType::x("FIL"), 1, false}});
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(text::interface_language(), 0) << "an unknown stored code leaves the language";
  EXPECT_TRUE(settings_lines().empty());

  app->settings.reset();
  // A second code for the same language: tl is understood on reading, while the language's own
  // code is fil.
  stored({GlobalsRow{"display.lang", QxdType::x("tl"), 1, false}});
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(text::interface_language(), 15);
}

TEST_F(SettingsApply, TheDisplayBaseFallsBackFromBaseToDozenalToTwelve) {
  struct Case {
    const char* name;
    std::vector<GlobalsRow> rows;
    // The base held before the load and the one expected after it.
    std::uint8_t before, after;
    // Whether the load logs a change of base; it must stay silent when the base in effect is
    // already the wanted one.
    bool line;
  };
  // A stored base of 8 or 11 is not accepted, and the dozenal flag then decides: false gives 10,
  // true gives 12, and a missing flag or one that is text gives 12. The flag may also be an
  // unsigned count, so a stored 0 means false and gives 10. A held base of 14 is treated as twelve
  // already, so going to 12 logs nothing.
  const std::vector<Case> cases = {
      {"hexadecimal", {GlobalsRow{"display.base", QxdType::u3(16), 1, false}}, 12, 16, true},
      {"a base outside the three falls to dozenal",
       {GlobalsRow{"display.base", QxdType::u3(11), 1, false}, GlobalsRow{"display.dozenal", QxdType::u0(false), 1, false}},
       12, 10, true},
      {"nothing stored", {}, 10, 12, true},
      {"unchanged", {GlobalsRow{"display.dozenal", QxdType::u0(true), 1, false}}, 12, 12, false},
      {"an odd base held counts as twelve", {}, 14, 12, false},
      {"base 8 without a dozenal flag", {GlobalsRow{"display.base", QxdType::u3(8), 1, false}}, 10, 12, true},
      {"a dozenal flag that is no flag",
       {GlobalsRow{"display.base", QxdType::u3(8), 1, false}, GlobalsRow{"display.dozenal", QxdType::x("no"), 1, false}},
       10, 12, true},
      {"a dozenal flag as a count", {GlobalsRow{"display.dozenal", QxdType::u6(0), 1, false}}, 12, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // Set before the load, because the log line depends on comparing the stored base with the one
    // held at that moment.
    text::set_display_base(c.before);
    app->settings.reset();
    stored(c.rows);
    ASSERT_TRUE(ensure_settings_loaded(*app));
    EXPECT_EQ(text::display_base(), c.after);
    const std::vector<std::string> want =
        c.line ? std::vector<std::string>{"SETTINGS: base \xE2\x86\x92 " + std::to_string(c.after) + " (fleet adopt)"}
               : std::vector<std::string>{};
    EXPECT_EQ(lines_starting("SETTINGS: base"), want);
  }
}

TEST_F(SettingsApply, DeviceValuesAreReadFromThisDevicesRowsOnly) {
  // An English locale seeds nothing, so the load adds no rows or log lines of its own to what the
  // test stored.
  env = {{"LANG", "en_US"}};
  // Fleet rows of device-only keys count for nothing.
  stored({GlobalsRow{"waves.hold", QxdType::u0(false), 1, false}, GlobalsRow{"audio.rx.trim", QxdType::i(3), 1, false},
          GlobalsRow{"chat.history", QxdType::u0(true), 1, false}});
  ASSERT_TRUE(ensure_settings_loaded(*app));
  // The hold stays on by default although the fleet row says false, and the trim stays 0 although
  // the fleet row says 3.
  EXPECT_TRUE(app->waves_hold);
  EXPECT_EQ(app->earpiece_trim, 0);
  EXPECT_TRUE(app->chat_history) << "a fleet key";

  struct Trim {
    QxdType value;
    std::int32_t want;
  };
  // The trim takes signed and unsigned integers and is held within -6 to 6: -100 gives -6 and 9
  // gives 6. The 64-bit value is first cut to its low 32 bits, which leaves 2; clamping it first
  // would have given 6. Text is no number and leaves 0.
  const std::vector<Trim> trims = {{QxdType::i(-100), -6}, {QxdType::i5(4), 4},          {QxdType::u6(9), 6},
                                   {QxdType::i6(0x1'0000'0002), 2}, {QxdType::x("3"), 0}};
  for (const Trim& t : trims) {
    SCOPED_TRACE(t.value.debug_string());
    app->settings.reset();
    stored({}, {DeviceMapRow{"audio.rx.trim", t.value, 1, false}, DeviceMapRow{"waves.hold", QxdType::u0(false), 1, false}});
    ASSERT_TRUE(ensure_settings_loaded(*app));
    EXPECT_EQ(app->earpiece_trim, t.want);
    EXPECT_FALSE(app->waves_hold);
  }
}

TEST_F(SettingsApply, ZoomAndWindowAreRestoredOncePerRunWhenTheyMakeSense) {
  env = {{"LANG", "en_US"}};
  // Positions are signed, since a window may lie left of or above the origin; sizes are unsigned.
  auto pos = [](std::int32_t x, std::int32_t y) { return QxdType::vector(qxd::ElementList(std::vector<std::int32_t>{x, y})); };
  auto size = [](std::uint32_t w, std::uint32_t hgt) {
    return QxdType::vector(qxd::ElementList(std::vector<std::uint32_t>{w, hgt}));
  };
  struct Case {
    const char* name;
    std::vector<DeviceMapRow> rows;
    // Nullopt means that the load must leave nothing pending for the window to take up.
    std::optional<float> zoom;
    std::optional<std::array<std::int64_t, 4>> window;  // x, y, width, height
  };
  // A zoom must be greater than 0, which also rules out NaN. The window needs both its position
  // and its size, and a width of 0 discards the two together, so a valid position is not restored
  // alone.
  const std::vector<Case> cases = {
      {"both", {{"display.zoom", QxdType::f5(1.25f), 1, false}, {"display.window.pos", pos(-20, 40), 1, false},
                {"display.window.size", size(800, 600), 1, false}}, 1.25f, std::array<std::int64_t, 4>{-20, 40, 800, 600}},
      {"zoom 0", {{"display.zoom", QxdType::f5(0), 1, false}}, std::nullopt, std::nullopt},
      {"negative zoom", {{"display.zoom", QxdType::f5(-1), 1, false}}, std::nullopt, std::nullopt},
      {"NaN zoom", {{"display.zoom", QxdType::f5(std::nanf("")), 1, false}}, std::nullopt, std::nullopt},
      {"no width", {{"display.window.pos", pos(1, 2), 1, false}, {"display.window.size", size(0, 600), 1, false}},
       std::nullopt, std::nullopt},
      {"a position without a size", {{"display.window.pos", pos(1, 2), 1, false}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->settings.reset();
    // The first apply sets this flag, so without clearing it only the first case would restore
    // anything.
    app->one_shot_restored = false;
    app->pending_zoom.reset();
    app->pending_geometry.reset();
    stored({}, c.rows);
    ASSERT_TRUE(ensure_settings_loaded(*app));
    EXPECT_EQ(app->pending_zoom, c.zoom);
    std::optional<std::array<std::int64_t, 4>> window;
    if (const auto& g = app->pending_geometry) window = std::array<std::int64_t, 4>{g->x, g->y, g->width, g->height};
    EXPECT_EQ(window, c.window);
    // The flag is set even when nothing was worth restoring: the one chance per run is used up
    // either way.
    EXPECT_TRUE(app->one_shot_restored);
  }
  // Later applies of the same run restore nothing again.
  logging::clear_log();
  // The restored flag stays set this time. The rows are those of the first case, which did yield a
  // zoom of 1.25, so an empty result can come only from the flag.
  app->settings.reset();
  app->pending_zoom.reset();
  stored({}, cases[0].rows);
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_FALSE(app->pending_zoom);
  EXPECT_TRUE(lines_starting("SETTINGS: restoring").empty());
}

TEST_F(SettingsApply, AnArmedHardLogRunsTwentyFourHoursFromItsTimeAndOnlyPerDevice) {
  env = {{"LANG", "en_US"}};
  constexpr std::int64_t kHour = 3600 * qxd::OrvenTime::ticks_per_second;
  // Read once from the test's clock, so the stored times and the expected deadlines are counted
  // from the same moment.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  struct Case {
    const char* name;
    std::vector<GlobalsRow> fleet;
    std::vector<DeviceMapRow> mine;
    std::int64_t deadline;
  };
  // The deadline is the stored time plus 24 hours: armed one hour ago it lies 23 hours ahead,
  // armed 25 hours ago it lies one hour back. A stored time of 0 means off and gives 0, not 24
  // hours after zero.
  const std::vector<Case> cases = {
      {"armed an hour ago", {}, {{"logs.hard", QxdType::e(qxd::OrvenTime::e6(now - kHour)), 1, false}}, now + 23 * kHour},
      {"armed 25 hours ago: already over", {}, {{"logs.hard", QxdType::e(qxd::OrvenTime::e6(now - 25 * kHour)), 1, false}},
       now - kHour},
      {"a fleet row arms nothing", {GlobalsRow{"logs.hard", QxdType::e(qxd::OrvenTime::e6(now)), 1, false}}, {}, 0},
      {"zero is off", {}, {{"logs.hard", QxdType::e(qxd::OrvenTime::e6(0)), 1, false}}, 0},
      {"not a time", {}, {{"logs.hard", QxdType::x("soon"), 1, false}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->settings.reset();
    stored(c.fleet, c.mine);
    ASSERT_TRUE(ensure_settings_loaded(*app));
    // The sink keeps its deadline between cases, so the expected zeros also show that a load with
    // nothing armed clears what the case before had set.
    EXPECT_EQ(logging::log_sink().hard_until(), c.deadline);
  }
  // The sink outlives this test, so its deadline is put back to 0 for the tests that follow.
  logging::set_log_hard_until(0);
}

TEST_F(SettingsApply, ThePillsShowTheStoredSwitches) {
  env = {{"LANG", "en_US"}};
  constexpr std::int64_t kHour = 3600 * qxd::OrvenTime::ticks_per_second;
  const std::int64_t now = qxd::OrvenTime::now(clock);
  // Loading ticks checkboxes that exist, so they are made first. The voice processing one is left
  // to each case, as one case checks that loading does not create it.
  for (SettingsCheck row : {SettingsCheck::auto_update, SettingsCheck::hard_logs, SettingsCheck::hold_recordings,
                            SettingsCheck::edit_history}) {
    app->settings_checkbox(row).emplace();
  }
  struct Case {
    const char* name;
    std::vector<GlobalsRow> fleet;
    std::vector<DeviceMapRow> mine;
    bool voice_pill;
    std::array<bool, 5> on;  // auto-update, hard logs, hold recordings, edit history, voice processing
  };
  // Auto-update and hold recordings are on by default, the others off. The hard logs pill follows
  // the deadline and not the mere presence of a row: armed 25 hours ago it shows off, although the
  // row is still stored.
  const std::vector<Case> cases = {
      {"nothing stored: the defaults", {}, {}, true, {true, false, true, false, false}},
      {"every switch flipped",
       {GlobalsRow{"updates.auto", QxdType::u0(false), 1, false}, GlobalsRow{"chat.history", QxdType::u0(true), 1, false}},
       {{"logs.hard", QxdType::e(qxd::OrvenTime::e6(now - kHour)), 1, false},
        {"waves.hold", QxdType::u0(false), 1, false},
        {"waves.voice_dsp", QxdType::u0(true), 1, false}},
       true,
       {false, true, false, true, true}},
      {"hard logs armed 25 hours ago show off",
       {},
       {{"logs.hard", QxdType::e(qxd::OrvenTime::e6(now - 25 * kHour)), 1, false}},
       true,
       {true, false, true, false, false}},
      {"no voice pill: none is made", {}, {{"waves.voice_dsp", QxdType::u0(true), 1, false}}, false,
       {true, false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->settings.reset();
    app->voice_processing_checkbox.reset();
    if (c.voice_pill) app->voice_processing_checkbox.emplace();
    stored(c.fleet, c.mine);
    ASSERT_TRUE(ensure_settings_loaded(*app));
    const std::array<bool, 4> shown = {app->settings_checkbox(SettingsCheck::auto_update)->ticked,
                                       app->settings_checkbox(SettingsCheck::hard_logs)->ticked,
                                       app->settings_checkbox(SettingsCheck::hold_recordings)->ticked,
                                       app->settings_checkbox(SettingsCheck::edit_history)->ticked};
    // The first four are compared together; the fifth is checked apart because its checkbox may
    // not exist.
    EXPECT_EQ(shown, (std::array<bool, 4>{c.on[0], c.on[1], c.on[2], c.on[3]}));
    EXPECT_EQ(app->voice_processing_checkbox.has_value(), c.voice_pill);
    if (c.voice_pill) {
      EXPECT_EQ(app->voice_processing_checkbox->ticked, c.on[4]);
    }
  }
  logging::set_log_hard_until(0);
}

// What pongs tell of us follows the store as it loads: a name that is no text
// and a pin that is not 64 bytes tell nothing.
TEST_F(SettingsApply, LoadingPublishesTheProfileNameAndAvatarPin) {
  env = {{"LANG", "en_US"}};
  auto& slots = *app->services->profile_slots();
  // Makes a byte value of a chosen length, so that a pin one byte short differs from a good one in
  // nothing but length and filling.
  auto pin_of = [](std::size_t n, std::uint8_t b) { return QxdType::bytes(qxd::Kind::ge, base::Bytes(n, b)); };
  stored({GlobalsRow{"profile.name", QxdType::x("Ada"), 1, false},
          GlobalsRow{"profile.avatar_pin", pin_of(64, 0x5A), 1, false}});
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(slots.read_profile_name(), base::Bytes({'A', 'd', 'a'}));
  network::status::ProfileSlots::AvatarPin pin;
  pin.fill(0x5A);
  EXPECT_EQ(slots.read_avatar_pin(), pin);

  // The second load meets slots that are already filled. The name is published anew with every
  // load, so a bad one empties it, while the pin is replaced only by a value of 64 bytes. The
  // other filling, 0x77, would show if the short pin were taken.
  app->settings.reset();
  stored({GlobalsRow{"profile.name", QxdType::u0(true), 1, false},
          GlobalsRow{"profile.avatar_pin", pin_of(63, 0x77), 1, false}});
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_FALSE(slots.read_profile_name()) << "the name is no text: the empty name is published";
  EXPECT_EQ(slots.read_avatar_pin(), pin) << "a 63-byte pin is no pin: the one held stays";
}

// A flag is a boolean or any unsigned integer (0 is off); any other kind reads
// as absent, so the key's default applies.
TEST_F(SettingsApply, FlagsFollowTheFlagRule) {
  env = {{"LANG", "en_US"}};
  // The flag is checked both through this pill and through updates_auto_on, which must agree.
  app->settings_checkbox(SettingsCheck::auto_update).emplace();
  struct Case {
    const char* name;
    std::optional<QxdType> stored;
    bool on;  // default on
  };
  // The default is on, so a value that is no flag shows as on. Text saying off and a signed 0
  // therefore both leave updates on, while an unsigned 0 turns them off.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, true},
      {"u64 zero", QxdType::u6(0), false},
      {"u8 two", QxdType::u3(2), true},
      {"false", QxdType::u0(false), false},
      {"text", QxdType::x("off"), true},
      {"signed zero", QxdType::i(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->settings.reset();
    std::vector<GlobalsRow> rows;
    // The absent case stores no row at all instead of a row with an empty value.
    if (c.stored) rows.push_back(GlobalsRow{"updates.auto", *c.stored, 1, false});
    stored(rows);
    ASSERT_TRUE(ensure_settings_loaded(*app));
    EXPECT_EQ(app->settings_checkbox(SettingsCheck::auto_update)->ticked, c.on);
    EXPECT_EQ(updates_auto_on(*app), c.on);
  }
}

// A device that pinned a key keeps its own value while the fleet's changes;
// lifting the pin shows the fleet's value again.
TEST_F(SettingsApply, APinOutlivesTheFleetsChangesUntilItIsLifted) {
  env = {{"LANG", "en_US"}};
  stored({GlobalsRow{"chat.history", QxdType::u0(false), 1, false}},
         {DeviceMapRow{"chat.history", QxdType::u0(true), 2, false}});
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_TRUE(app->chat_history);
  // A sibling changes the fleet's value.
  ASSERT_TRUE(storage::merge_settings_into_app(*app->settings, {GlobalsRow{"display.lang", QxdType::x("de"), 9, false},
                                                                GlobalsRow{"chat.history", QxdType::u0(false), 9, false}},
                                               {}));
  // The merge changes the store alone; the app's fields follow when the settings are applied.
  apply_settings(*app);
  EXPECT_TRUE(app->chat_history) << "the pin stands";
  // set_setting on the pinned key writes this device's entry.
  EXPECT_FALSE(set_setting(*app, "chat.history", QxdType::u0(true))) << "already its value";
  // The result tells whether the value changed, so writing the opposite of the default succeeds
  // here, while repeating the pinned value above gives false.
  ASSERT_TRUE(set_setting(*app, "waves.hold", QxdType::u0(false)));
  ASSERT_TRUE(app->settings->get("waves.hold"));
  EXPECT_FALSE(app->settings->get("waves.hold")->from_device_map) << "an unpinned key is written fleet-wide";
  // Called with false, this leaves the key pinned to the device: the next set_setting lands in the
  // device map. With true, as further down, the pin is lifted and the fleet's value shows again.
  app->settings->remove_device("waves.hold", false, 10);
  ASSERT_TRUE(set_setting(*app, "waves.hold", QxdType::u0(true)));
  EXPECT_TRUE(app->settings->get("waves.hold")->from_device_map);
  EXPECT_EQ(**app->settings->get_device("waves.hold"), QxdType::u0(true));
  // Lifted, the fleet's value shows.
  app->settings->remove_device("chat.history", true, 11);
  // Lifting the pin changes the store alone, so the app shows the fleet's false only after this
  // apply.
  apply_settings(*app);
  EXPECT_FALSE(app->chat_history);
}

// An entry that does not decode is logged and read as an empty store; the
// vault keeps its bytes until the next persist writes over them.
TEST_F(SettingsApply, AnUndecodableEntryLoadsEmptyAndStaysInTheVault) {
  // The locale matters here: a language to seed would be persisted during the load and would write
  // over the very bytes this test wants to find unchanged.
  env = {{"LANG", "en_US"}};
  // The same entry the settings store reads, so the junk put there takes the place of the saved
  // settings.
  const auto entry = yelb::identity_list_key(*h.vault, storage::kSettingsEntryName);
  const base::Bytes junk = {'n', 'o', 't', ' ', 'q', 'x', 'd'};
  ASSERT_TRUE(h.vault->put(entry, junk));
  // An unreadable entry does not make the load fail; the app goes on with an empty store.
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_TRUE(app->settings->globals.empty());
  EXPECT_TRUE(app->settings->devices.empty());
  // Matched by its beginning and its end, which leaves the detail in between free to change.
  const auto unreadable = lines_starting("SETTINGS: stored state unreadable");
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_TRUE(unreadable[0].ends_with(") \xE2\x80\x94 starting empty")) << unreadable[0];
  EXPECT_EQ(h.vault->get(entry).value(), junk);
}

TEST(SettingsKeys, FamiliesCarryTheirSuffix) {
  // Two different ids, so that a key built from both shows their order.
  std::array<std::uint8_t, 32> a{}, b{};
  a.fill(0xAB);
  b.fill(0x01);
  std::string ha, hb;  // the ids in lower-case hex
  for (int i = 0; i < 32; ++i) {
    ha += "ab";
    hb += "01";
  }
  struct Case {
    std::string got, want;
  };
  // Names go into the key as they stand, with dots and spaces unescaped: usb.mic 2 keeps both. A
  // reader must therefore not split such a key at each dot to get the name back.
  const std::vector<Case> cases = {
      {settings_key::react_recent(a), "react.recent." + ha},
      {settings_key::fleet_name(a), "fleet.name." + ha},
      {settings_key::fleet_locked(b), "fleet.locked." + hb},
      {settings_key::fleet_released(a), "fleet.released." + ha},
      {settings_key::fleet_unlockack(a, b), "fleet.unlockack." + ha + "." + hb},
      {settings_key::audio_vol("speaker"), "audio.vol.speaker"},
      {settings_key::voice_cal("usb.mic 2", "voiced"), "audio.cal.voice.usb.mic 2.voiced"},
      {settings_key::echo_cal("earpiece", "g"), "audio.cal.echo.earpiece.g"},
      {settings_key::profile_value("email3"), "profile.email3"},
      {settings_key::profile_label("phone2"), "profile.phone2_label"},
      {settings_key::profile_custom("pets"), "profile._custom.pets"},
      {settings_key::share("email"), "share.email"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Keys whose value is taken from the device's own rows; a fleet row under one of them has no
  // effect on the app.
  for (std::string_view k : {"waves.hold", "waves.voice_dsp", "logs.hard", "display.zoom", "display.window.pos",
                             "display.window.size", "audio.rx.trim"}) {
    EXPECT_TRUE(settings_key::read_from_device_entries(k)) << k;
  }
  // Keys match whole and not by their beginning: waves.hold2 is no device key although waves.hold
  // is one.
  for (std::string_view k : {"updates.auto", "audio.route", "chat.history", "display.base", "waves.hold2"}) {
    EXPECT_FALSE(settings_key::read_from_device_entries(k)) << k;
  }
}

TEST(LanguageCodes, CodesMapExactlyBothWays) {
  EXPECT_EQ(text::lang_index_from_code("en"), 0);
  EXPECT_EQ(text::lang_index_from_code("uk"), 12);
  EXPECT_EQ(text::lang_index_from_code("fil"), 15);
  EXPECT_EQ(text::lang_index_from_code("tl"), 15);
  // Neither another case nor a shorter or longer code is accepted: fi and fila both differ from
  // fil.
  for (std::string_view unknown : {"EN", "fi", "", "fila", "e"}) {
    EXPECT_EQ(text::lang_index_from_code(unknown), text::kUnknownLanguage) << unknown;
  }
  // The 16 languages survive the way to their code and back. The alias tl is not met here, as
  // language_code(15) gives fil.
  for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(text::lang_index_from_code(text::language_code(i)), i);
  // An index outside the table gives the English code, so a caller gets a usable code for any
  // number.
  EXPECT_EQ(text::language_code(200), "en");
}

}  // namespace
}  // namespace qorvat::ui
