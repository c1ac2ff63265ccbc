// The pump's switches step: each switch whose click counter moved gets its
// settings write and its line once per tick, in the scope its key has.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "logging/log_sink.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using qxd::QxdType;
using vimra::widgets::Checkbox;

// Drives the switches through whole ticks against an in-memory vault: a test clicks a widget,
// ticks, then compares the log lines, the widget and the settings read back from the vault.
class TogglesStep : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
    // The step skips a switch that does not exist, and pill() dereferences without checking, so
    // every box is created before a test runs.
    for (auto& box : app->settings_checkboxes) box.emplace(app->hit_ids.next());
    app->voice_processing_checkbox.emplace(app->hit_ids.next());
    app->handle_confirm_box.emplace(app->hit_ids.next());
  }
  void TearDown() override {
    // The hard-log deadline lives in the log sink rather than in the app, so one left armed would
    // carry over into the next test.
    logging::set_log_hard_until(0);
    TickTest::TearDown();
  }
  static void click(Checkbox& box) { box.on_click(0, 0, 0); }
  Checkbox& pill(SettingsCheck row) { return *app->settings_checkbox(row); }
  // The store as the vault holds it now.
  storage::FleetSettings stored() { return storage::load_settings_store(*vault.vault, device()); }
  zemk::Bytes32 device() const { return app->services->device_keys()->ed25519_public_key(); }
  // The settings lines but the push's (no fleet key here: every push is skipped).
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (std::string& line : testing::log_lines_starting("SETTINGS:")) {
      if (!line.starts_with("SETTINGS: push")) out.push_back(std::move(line));
    }
    return out;
  }

  yelb::MemoryVaultHandle vault;
};

TEST_F(TogglesStep, EachSwitchWritesItsKeyInItsScopeWithItsLine) {
  ASSERT_TRUE(ensure_settings_loaded(*app));
  // The share pill is looked up in profile_rows, so the layout pass has to run before the search
  // below.
  profile_layout_pass(*app);
  Checkbox* share_email = nullptr;
  for (ProfileRow& row : app->profile_rows) {
    if (row.key == "email") share_email = &*row.share_pill;
  }
  ASSERT_NE(share_email, nullptr);
  struct Case {
    Checkbox* box;
    std::string key;
    bool value;     // after the click
    bool device;    // kept in this device's own entries
    std::string line;
  };
  // Each value is the opposite of the fallback the step uses for that key. updates.auto falls back
  // to true, so the case switches it to false; a value equal to the fallback would count as
  // unchanged and log no line.
  const std::vector<Case> cases = {
      {&pill(SettingsCheck::auto_update), "updates.auto", false, false, "SETTINGS: updates.auto = false (linked write)"},
      {&pill(SettingsCheck::vibrate_message), "notify.vibrate_msg", true, false,
       "SETTINGS: notify.vibrate_msg = true (linked write)"},
      {&pill(SettingsCheck::ring_wave), "notify.ring_wave", false, false,
       "SETTINGS: notify.ring_wave = false (linked write)"},
      {&pill(SettingsCheck::vibrate_wave), "notify.vibrate_wave", true, false,
       "SETTINGS: notify.vibrate_wave = true (linked write)"},
      {&pill(SettingsCheck::edit_history), "chat.history", true, false, "SETTINGS: chat.history = true (linked write)"},
      {&pill(SettingsCheck::hold_recordings), "waves.hold", false, true, "SETTINGS: waves.hold = false (device-local)"},
      {&*app->voice_processing_checkbox, "waves.voice_dsp", true, true, "SETTINGS: waves.voice_dsp = true (device-local)"},
      {share_email, "share.email", true, false, "SETTINGS: share.email = true (default-share)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    logging::clear_log();
    // Set to the opposite so that the one click lands on the wanted value: for updates.auto,
    // ticked starts true and the click makes it false.
    c.box->ticked = !c.value;
    click(*c.box);
    ASSERT_EQ(c.box->ticked, c.value);
    EXPECT_TRUE(tick());
    EXPECT_EQ(lines(), std::vector<std::string>{c.line});
    const storage::FleetSettings s = stored();
    const auto ref = s.get(c.key);
    ASSERT_TRUE(ref);
    EXPECT_EQ(**ref, QxdType::u0(c.value));
    EXPECT_EQ(ref->from_device_map, c.device);
    // Taken once: the next tick writes nothing.
    logging::clear_log();
    tick();
    EXPECT_TRUE(lines().empty());
  }
  // The app's own copies follow the writes made in the loop: chat.history went to true and
  // waves.hold to false.
  EXPECT_TRUE(app->chat_history);
  EXPECT_FALSE(app->waves_hold);
}

// The clicks take the box from false to true and back. The step still sees a change, but linked()
// finds the box equal to the fallback, false, and returns before set_setting().
TEST_F(TogglesStep, TwoClicksBetweenTicksWriteNothing) {
  ASSERT_TRUE(ensure_settings_loaded(*app));
  Checkbox& box = pill(SettingsCheck::edit_history);
  click(box);
  click(box);
  tick();
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(stored().get("chat.history"));
  EXPECT_FALSE(vault.vault->get(yelb::identity_list_key(*vault.vault, "settings")).value()) << "nothing persisted";
}

// Before a vault is open a switch cannot be written: it shows what the store
// reads again instead of a value nothing keeps.
TEST_F(TogglesStep, ADroppedWriteRestoresTheStoredValue) {
  // With no storage the settings cannot load, so load_keeping() returns false. The linked switches
  // are then restored in linked(); hold_recordings gets there through device_local(), when
  // write_device_setting() returns no result.
  app->storage.reset();
  struct Case {
    SettingsCheck row;
    bool shown;  // the key's default
  };
  // For auto_update the box starts true, the click makes it false and the restore brings back
  // true.
  for (const Case& c : {Case{SettingsCheck::auto_update, true}, Case{SettingsCheck::edit_history, false},
                        Case{SettingsCheck::hold_recordings, true}, Case{SettingsCheck::ring_wave, true}}) {
    SCOPED_TRACE(static_cast<int>(c.row));
    Checkbox& box = pill(c.row);
    box.ticked = c.shown;
    click(box);
    tick();
    EXPECT_EQ(box.ticked, c.shown);
  }
  // These copies are assigned only after a successful write, so they still hold their defaults.
  EXPECT_FALSE(app->chat_history);
  EXPECT_TRUE(app->waves_hold);
  EXPECT_TRUE(lines().empty());
}

// What is stored is the arming time, not a flag, so a later load can work out the same deadline
// instead of starting a new 24 hours.
TEST_F(TogglesStep, HardLogsArmForADayAndReadBackAsWritten) {
  constexpr std::int64_t kDay = 86'400 * qxd::OrvenTime::ticks_per_second;
  ASSERT_TRUE(ensure_settings_loaded(*app));
  Checkbox& box = pill(SettingsCheck::hard_logs);
  // The test clock does not move before the tick, so the step reads this same time and the
  // deadline can be compared exactly.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  click(box);
  tick();
  EXPECT_EQ(logging::log_sink().hard_until(), now + kDay);
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: logs.hard armed (device-local, 24h self-expiry)"});
  const storage::FleetSettings after = stored();
  const auto armed = after.get_device("logs.hard");
  ASSERT_TRUE(armed);
  EXPECT_EQ(**armed, QxdType::e(qxd::OrvenTime::e6(now)));

  // Loaded again, the same deadline.
  logging::set_log_hard_until(0);
  // Dropping the loaded settings forces a fresh read from the vault. The deadline and the box are
  // cleared first, so the values checked below must come from the stored entry.
  app->settings.reset();
  box.ticked = false;
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(logging::log_sink().hard_until(), now + kDay);
  EXPECT_TRUE(box.ticked);

  logging::clear_log();
  click(box);
  tick();
  EXPECT_EQ(logging::log_sink().hard_until(), 0);
  // Disarming stores false over the arming time instead of removing the entry.
  EXPECT_EQ(**stored().get_device("logs.hard"), QxdType::u0(false));
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: logs.hard disarmed (device-local, 24h self-expiry)"});
}

// Arming again while armed moves the deadline on and logs it; disarming when
// already disarmed writes nothing but still clears the deadline.
TEST_F(TogglesStep, HardLogsArmAgainMovesTheDeadlineAndADisarmedSwitchWritesNothing) {
  constexpr std::int64_t kDay = 86'400 * qxd::OrvenTime::ticks_per_second;
  ASSERT_TRUE(ensure_settings_loaded(*app));
  Checkbox& box = pill(SettingsCheck::hard_logs);
  click(box);
  tick();
  // Moving the clock separates the two deadlines: the first arming gives its own time plus a day,
  // the second ends two hours later.
  clock.advance(std::chrono::hours(2));
  const std::int64_t later = qxd::OrvenTime::now(clock);
  logging::clear_log();
  // The box ends ticked, as it was. hard_logs() has no unchanged() check, unlike the other
  // device-local switches, so this still arms again from the current time.
  click(box);
  click(box);  // unticked and ticked again before the tick
  tick();
  EXPECT_EQ(logging::log_sink().hard_until(), later + kDay);
  EXPECT_EQ(**stored().get_device("logs.hard"), QxdType::e(qxd::OrvenTime::e6(later)));
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: logs.hard armed (device-local, 24h self-expiry)"});

  click(box);
  tick();  // disarmed
  logging::clear_log();
  logging::set_log_hard_until(later + kDay);  // armed again by a path other than the switch
  // The box ends unticked. The deadline is cleared before the write, and writing false over a
  // stored false changes nothing, so no line is logged.
  click(box);
  click(box);  // still disarmed
  tick();
  EXPECT_EQ(logging::log_sink().hard_until(), 0);
  EXPECT_TRUE(lines().empty());
}

// A key that follows the fleet again on this device is pinned anew by a
// device-local switch and takes the new value.
TEST_F(TogglesStep, ADeviceLocalSwitchRevivesAnEntryThatFollowedTheFleet) {
  ASSERT_TRUE(ensure_settings_loaded(*app));
  ASSERT_TRUE(app->settings->write_device("waves.voice_dsp", QxdType::u0(false), 1));
  // The row stays in the device's entries but is marked linked, which is the state the switch has
  // to undo.
  app->settings->remove_device("waves.voice_dsp", true, 2);
  ASSERT_TRUE(app->settings->device_row("waves.voice_dsp")->linked);
  Checkbox& box = *app->voice_processing_checkbox;
  box.ticked = false;
  click(box);
  tick();
  const storage::FleetSettings after = stored();
  ASSERT_NE(after.device_row("waves.voice_dsp"), nullptr);
  EXPECT_FALSE(after.device_row("waves.voice_dsp")->linked);
  EXPECT_EQ(**after.get_device("waves.voice_dsp"), QxdType::u0(true));
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: waves.voice_dsp = true (device-local)"});
}

TEST_F(TogglesStep, TheAutoAttestSwitchAsksForTheHandleFirst) {
  Checkbox& box = *app->unattended_checkbox();
  app->proof_failed = true;
  // Text left from an earlier attempt must not count as the answer to the new prompt, so the step
  // empties the field and moves the focus to it.
  app->handle_confirm_box->replace_text("typed before");
  click(box);
  ASSERT_TRUE(box.ticked);
  tick();
  // The prompt is 1 when the switch is being turned on and 0 when it is being turned off;
  // proof_wanted keeps the requested state while the box goes back to the device flag.
  EXPECT_EQ(app->proof_prompt, 1);
  EXPECT_TRUE(app->proof_wanted);
  EXPECT_FALSE(box.ticked) << "the switch shows the device flag until the handle passes";
  EXPECT_FALSE(app->proof_failed);
  EXPECT_TRUE(app->handle_confirm_box->chars.empty());
  EXPECT_EQ(app->focus, app->handle_confirm_box->hit_id());
}

// Switching on fails with a notice, unticks the box and leaves resident alone; switching off
// clears resident. It starts true here so that both outcomes show.
TEST_F(TogglesStep, BackgroundModeCanOnlyBeSwitchedOff) {
  app->resident = true;
  Checkbox& box = pill(SettingsCheck::load_on_startup);
  click(box);  // on
  tick();
  EXPECT_FALSE(box.ticked);
  EXPECT_EQ(app->status_notice, "Couldn't change login item: autostart not supported on this platform");
  EXPECT_TRUE(app->resident);
  // The failed attempt left the box unticked, so it is ticked by hand for the next click to mean
  // off.
  box.ticked = true;
  click(box);  // off
  tick();
  EXPECT_FALSE(app->resident);
  EXPECT_EQ(testing::log_lines_starting("RESIDENT: background"),
            std::vector<std::string>{"RESIDENT: background mode OFF (login item removed)"});
}

}  // namespace
}  // namespace qorvat::ui
