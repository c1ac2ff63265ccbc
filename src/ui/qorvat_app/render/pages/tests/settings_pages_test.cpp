// The Settings screen's tabs and page buttons pressed through the program's
// own dispatcher: what a tab change cancels, keeps and starts, and what the
// page slots write, log and start.

#include "dispatch_fixture.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "text_testing.hpp"
#include "vimra/fake_shell.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// Tab indices of the signed-in list.
constexpr std::size_t kYouTab = 0, kFleetTab = 1, kSecurityTab = 2, kConversationsTab = 4, kWaveTab = 5,
                      kUpdatesTab = 7, kIdeasTab = 9, kVaultTab = 10, kLanguageTab = 11, kDozenalTab = 12;

std::uint8_t page_byte(SettingsPage p) { return static_cast<std::uint8_t>(p); }

// Each press is a hit id: a base from the app's blocks plus a tab or slot index, sent through the
// same dispatcher the program uses. The tests then read the app's state, the log lines, the work
// recorded in started and the settings saved in the vault.
class SettingsPageActions : public DispatchTest {
 protected:
  // The base fixture goes first, since the app and the vault come from it. Storage must be set
  // before the settings are loaded, and every test begins on the You page, so a test that needs
  // You entered anew has to leave it first.
  void SetUp() override {
    DispatchTest::SetUp();
    app->storage = h.vault;
    // Loaded once here: a later load would apply the stored base and language again.
    ASSERT_TRUE(ensure_settings_loaded(*app));
    // Replaced by a counter, so opening the Fleet tab can be checked without a real fetch.
    app->input_seams.fetch_retired_fleet_rows = [this](QorvatApp&) { ++retired_fetches; };
    app->screen = Screen::settings(page_byte(SettingsPage::you));
  }
  // Leaves app->screen alone, so the page being left is the one the previous step showed. That
  // matters wherever entering a page differs from pressing the tab already shown.
  void tab(std::size_t t) { press(app->blocks.settings_tab_hit_base + static_cast<host::HitId>(t)); }
  // Sets the screen directly instead of pressing a tab, so nothing that a tab change cancels or
  // starts gets in the way. The same slot number means a different button on each page, which is
  // why the page is passed with it.
  void slot(SettingsPage page, std::size_t s) {
    app->screen = Screen::settings(page_byte(page));
    press(app->blocks.settings_page_hit_base + static_cast<host::HitId>(s));
  }
  // Every arm the tab change looks at, set.
  void arm_everything() {
    // An arm counts as armed as soon as it holds a value, so a default Tap is enough.
    app->sign_out_armed.armed = Tap{};
    app->wipe_armed.armed = Tap{};
    for (DeviceArm* arm : {&app->fleet_page.release_armed, &app->fleet_page.revoke_armed, &app->fleet_page.reinstate_armed, &app->fleet_page.departure_armed}) {
      arm->armed = base::testing::filled(0x44);
    }
    // 1 is the state that a cancelling tab change turns into 2.
    app->proof_prompt = 1;
    app->proof_failed = true;
    // Any value but 0 would do; it lets the reset to the top show.
    app->settings_scroll_b = 120;
  }
  // Loads the store again from the vault under the device's public key, so a test sees what was
  // really saved and not what the app holds in memory. A key that was never written gives nullopt.
  std::optional<qxd::QxdType> stored(std::string_view key) {
    const auto s = storage::load_settings_store(*h.vault, app->services->device_keys()->ed25519_public_key());
    if (auto v = s.get(key)) return **v;
    return std::nullopt;
  }

  int retired_fetches = 0;
};

TEST_F(SettingsPageActions, WithoutAnIdentityOnlyThreeTabsAnswer) {
  app->live_session.reset();
  // Takes any redraw asked for during setup, so the check after the press sees only what the press
  // itself asked for.
  redraw_asked();
  tab(3);
  EXPECT_EQ(app->screen, Screen::settings(page_byte(SettingsPage::you))) << "tab 3 does nothing";
  EXPECT_FALSE(redraw_asked()) << "and does not redraw";
  // Without an identity the indices name other pages: 0 opens About here, while on the signed-in
  // list it opens You. A tab index therefore means nothing without knowing which list is in use.
  tab(0);
  EXPECT_EQ(app->screen, Screen::settings(page_byte(SettingsPage::about)));
  EXPECT_TRUE(redraw_asked());
  tab(2);
  EXPECT_EQ(app->screen, Screen::settings(page_byte(SettingsPage::security)));
}

TEST_F(SettingsPageActions, EachTabCancelsAndKeepsItsArms) {
  struct Case {
    std::size_t tab;
    bool security_arms_kept;  // sign-out, wipe and the handle confirmation
    bool device_arms_kept;    // release and revoke
  };
  // One tab that keeps the device arms, one that keeps the security arms, and one that keeps
  // neither.
  for (const Case c : {Case{kFleetTab, false, true}, Case{kSecurityTab, true, false}, Case{kWaveTab, false, false}}) {
    SCOPED_TRACE(c.tab);
    // Starts from About each time, so every press is a change of page, and arms everything again
    // because the previous case cancelled some of it.
    app->screen = Screen::settings(page_byte(SettingsPage::about));
    arm_everything();
    tab(c.tab);
    EXPECT_EQ(app->sign_out_armed.is_armed(), c.security_arms_kept);
    EXPECT_EQ(app->wipe_armed.is_armed(), c.security_arms_kept);
    EXPECT_EQ(app->proof_prompt, c.security_arms_kept ? 1 : 2);
    EXPECT_EQ(app->proof_failed, c.security_arms_kept);
    EXPECT_EQ(app->fleet_page.release_armed.is_armed(), c.device_arms_kept);
    EXPECT_EQ(app->fleet_page.revoke_armed.is_armed(), c.device_arms_kept);
    EXPECT_TRUE(app->fleet_page.reinstate_armed.is_armed()) << "a tab change never ends it";
    EXPECT_TRUE(app->fleet_page.departure_armed.is_armed());
    EXPECT_EQ(app->settings_scroll_b, 0);
  }
  // The counter runs across all three cases, so 1 means that neither Security nor Wave fetched.
  EXPECT_EQ(retired_fetches, 1) << "only the Fleet tab fetches the retired devices";
}

TEST_F(SettingsPageActions, EachPageStartsWhatItShows) {
  // The fixture already shows You, so the test goes to Fleet first to make the second press a real
  // entry.
  app->profile_fields_loaded = true;
  tab(kFleetTab);
  tab(kYouTab);
  EXPECT_FALSE(app->profile_fields_loaded) << "You reloads its fields";

  // Notes from an earlier visit must go at once, before the new ones arrive, or the page would
  // show old text.
  app->update_notes = "old";
  tab(kUpdatesTab);
  EXPECT_FALSE(app->update_notes);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started.back().first, "release-notes");

  tab(kIdeasTab);
  EXPECT_EQ(started.size(), 1u) << "no ideas: nothing to ask after";

  add_row(kFriend, 10, true, "hello");
  // Bin 1 holds waves. The one row is plain text, so the rebuilt list comes out empty; back in bin
  // 0 the same row counts as 5 bytes, the length of "hello", in 1 row.
  app->vault_bin = 1;
  tab(kVaultTab);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started.back().first, "vault-stats");
  EXPECT_TRUE(app->vault_bin_rows.empty()) << "the list rebuilt for the chosen bin (waves: none)";
  app->vault_bin = 0;
  app->vault_status_rx.reset();
  tab(kVaultTab);
  EXPECT_EQ(app->vault_bin_rows, (std::vector<VaultBinEntry>{{contact_label(*app, kFriend), 5, 1}}));
  started.clear();
  IdeaRecord kept;
  kept.id = base::testing::filled(0x31);
  kept.kind = "idea";
  kept.text = "dark mode";
  ASSERT_TRUE(ensure_settings_loaded(*app));
  // Writes the idea straight to the store and leaves app->my_ideas alone, so the one entry found
  // later can only have come from opening the tab.
  ASSERT_TRUE(write_device_setting(*app, settings_key::gripes_mine,
                                   qxd::QxdType::bytes(qxd::Kind::hR, encode_my_ideas({&kept, 1}, clock))));
  tab(kVaultTab);
  tab(kIdeasTab);
  ASSERT_EQ(app->my_ideas.size(), 1u) << "loaded from the store";
  EXPECT_EQ(started.back().first, "") << "the status query runs on an unnamed thread";

  ASSERT_TRUE(ensure_settings_loaded(*app));
  // The microphone's name is part of the settings key, and the Wave tab builds its profile rows
  // from such keys. One stored level is enough for a row.
  ASSERT_TRUE(*write_device_setting(*app, settings_key::voice_cal("mic", "voiced"), qxd::QxdType::f5(0.5f)));
  tab(kWaveTab);
  ASSERT_EQ(app->mic_profile_rows.size(), 1u);
  EXPECT_EQ(app->mic_profile_rows[0].mic, "mic");
}

TEST_F(SettingsPageActions, TheShownTabKeepsTheNameBoxAndTheDozenalStamp) {
  tab(kDozenalTab);
  ASSERT_TRUE(app->dozenal_opened_at);
  const std::int64_t first = *app->dozenal_opened_at;
  app->device_name_box.emplace(app->hit_ids.next());
  // Moves the clock so that a stamp taken again would differ from the first. Pressing the shown
  // tab must keep the old stamp, while leaving and coming back must take a new one.
  clock.advance(std::chrono::seconds(5));
  tab(kDozenalTab);
  EXPECT_EQ(app->dozenal_opened_at, first);
  EXPECT_TRUE(app->device_name_box) << "the page already shown keeps the box";
  tab(kLanguageTab);
  EXPECT_FALSE(app->device_name_box);
  tab(kDozenalTab);
  EXPECT_GT(*app->dozenal_opened_at, first) << "entered again from another page";
}

TEST_F(SettingsPageActions, SlotsWriteOnlyWhatChanges) {
  testing::LanguageScope english{0};
  {
    // With 11 in use, the base 12 button counts as no change: the value stays 11 and no line is
    // logged.
    testing::BaseScope eleven{11};
    slot(SettingsPage::dozenal, 2);  // base 12 while the byte is 11
    EXPECT_EQ(text::display_base(), 11);
    EXPECT_TRUE(lines_starting("SETTINGS: display.base").empty());
  }
  testing::BaseScope twelve{12};
  // Slots 0 and 1 choose 10 and 16. Both differ from the base in use, so each press writes once
  // and logs once, and the list checked below holds both lines in order.
  slot(SettingsPage::dozenal, 0);
  EXPECT_EQ(text::display_base(), 10);
  EXPECT_EQ(stored(settings_key::display_base), qxd::QxdType::u6(10));
  slot(SettingsPage::dozenal, 1);
  EXPECT_EQ(text::display_base(), 16);
  EXPECT_EQ(lines_starting("SETTINGS: display.base"),
            (std::vector<std::string>{"SETTINGS: display.base = 10 (linked write)",
                                      "SETTINGS: display.base = 16 (linked write)"}));

  slot(SettingsPage::language, 2);  // English, the language in use
  EXPECT_TRUE(lines_starting("SETTINGS: display.lang").empty());
  // The missing key shows that nothing was saved, which a stored value equal to the default would
  // not.
  EXPECT_FALSE(stored(settings_key::display_lang));

  // Slot 1 turns the setting on and slot 0 turns it off; they are not toggles. The second press of
  // slot 1 finds it already on and logs nothing, so three presses leave two lines.
  slot(SettingsPage::conversations, 1);
  slot(SettingsPage::conversations, 1);
  slot(SettingsPage::conversations, 0);
  // Off is stored as an explicit 0 and not by removing the key.
  EXPECT_EQ(stored(settings_key::history_from_genesis), qxd::QxdType::u6(0));
  EXPECT_EQ(lines_starting("SETTINGS: molecule.history_from_genesis"),
            (std::vector<std::string>{"SETTINGS: molecule.history_from_genesis = true (linked write)",
                                      "SETTINGS: molecule.history_from_genesis = false (linked write)"}));

  std::vector<std::size_t> muted;
  // The first two slots belong to the history setting, so slot 2 is group 0 and slot 3 is group 1.
  // With a single group, slot 3 must be dropped before it reaches the mute call with an index past
  // the end.
  app->dispatch_seams.toggle_molecule_mute = [&](QorvatApp&, std::size_t m) { muted.push_back(m); };
  app->molecules.resize(1);
  slot(SettingsPage::conversations, 2);
  slot(SettingsPage::conversations, 3);  // past the groups
  EXPECT_EQ(muted, std::vector<std::size_t>{0});
}

TEST_F(SettingsPageActions, ALanguageButtonRelabelsTheSwitchesAndProfileRows) {
  testing::LanguageScope english{0};
  // The button order is not the language number: slot 1 sets language 6. The store holds the code
  // "de" instead of either number.
  slot(SettingsPage::language, 1);  // Deutsch
  EXPECT_EQ(text::interface_language(), 6);
  EXPECT_EQ(stored(settings_key::display_lang), qxd::QxdType::x("de"));
  const auto& chime = app->settings_checkbox(SettingsCheck::chime_message);
  ASSERT_TRUE(chime);
  // The label is kept in the checkbox itself, so it must be replaced when the language changes.
  // Comparing with the text looked up now fails if the switch still carries the English caption.
  EXPECT_EQ(chime->label, text::ui_text(text::ui_key<400>()).to_string());
  EXPECT_EQ(lines_starting("SETTINGS: display.lang"), std::vector<std::string>{"SETTINGS: display.lang = de (fleet-linked)"});
  slot(SettingsPage::language, 1);
  EXPECT_EQ(lines_starting("SETTINGS: display.lang").size(), 1u) << "the language in use writes nothing";
}

TEST_F(SettingsPageActions, TheWaveSlotsMoveTheTrimAndForgetAProfile) {
  // Starts one step below the top, so the first press reaches 6 and the second meets the limit.
  // The second must also write nothing, hence the single log line below.
  app->earpiece_trim = 5;
  slot(SettingsPage::wave, 1);
  slot(SettingsPage::wave, 1);  // stays at 6
  EXPECT_EQ(app->earpiece_trim, 6);
  EXPECT_EQ(stored(settings_key::earpiece_trim), qxd::QxdType::i6(6));
  EXPECT_EQ(lines_starting("AUDIO: earpiece trim"),
            std::vector<std::string>{"AUDIO: earpiece trim = 6 stop(s) (device-local)"});
  slot(SettingsPage::wave, 0);
  EXPECT_EQ(app->earpiece_trim, 5);

  // A measurement arrives through a queue, and apply_calibration_result takes it and saves it as a
  // profile. The name holds a dot and a space to check that both survive being part of a settings
  // key.
  app->services->calibration_results().push(wave::VoiceCalibration{"usb.mic 2", 0.5f, 0.02f, 10});
  apply_calibration_result(*app);
  // The rows are a list the page keeps, normally filled on entering the tab. Since slot() skips
  // the tab change, the test fills it by hand.
  app->mic_profile_rows = list_mic_profiles(*app);
  ASSERT_EQ(app->mic_profile_rows.size(), 1u);
  // Profile rows begin at slot 8, so slot 9 is row 1. With one row it must do nothing.
  slot(SettingsPage::wave, 9);  // no second row
  EXPECT_EQ(app->mic_profile_rows.size(), 1u);
  slot(SettingsPage::wave, 8);
  EXPECT_TRUE(app->mic_profile_rows.empty());
  EXPECT_EQ(lines_starting("CAL: profile forgotten"),
            std::vector<std::string>{
                "CAL: profile forgotten \u2014 mic \"usb.mic 2\" (the next wave measures from nothing)"});
  // Measured again, the level is taken as it comes.
  app->services->calibration_results().push(wave::VoiceCalibration{"usb.mic 2", 0.9f, 0.04f, 10});
  apply_calibration_result(*app);
  ASSERT_EQ(list_mic_profiles(*app).size(), 1u);
  // Any mix with the forgotten 0.5 would land below 0.9, so the exact value shows that nothing of
  // the old profile was left.
  EXPECT_FLOAT_EQ(list_mic_profiles(*app)[0].voiced, 0.9f);

  slot(SettingsPage::wave, 2);
  EXPECT_EQ(lines_starting("CAL: measure now"),
            std::vector<std::string>{"CAL: measure now \u2014 the audio session refused to open"});
  // Once the audio opens, a press adds no second refusal, so the count stays at the one line from
  // before.
  app->open_calibration_audio = [] { return true; };
  slot(SettingsPage::wave, 2);
  EXPECT_EQ(lines_starting("CAL: measure now").size(), 1u);
}

TEST_F(SettingsPageActions, TheVaultBinsCountTheirRows) {
  conversation::MessageRow& text = add_row(kFriend, 10, true, "hello");
  (void)text;
  conversation::MessageRow& kept = add_row(kFriend, 20, true, "kept words");
  kept.star = 1;
  // A call has no text here, so its size comes from the 40 bytes of its wave_env.
  conversation::MessageRow& call = add_row(kSibling, 30);
  call.wave_out = 1;
  call.wave_env = base::Bytes(40, 1);
  call.content.clear();
  // Deleted rows and control rows must count in no bin; if either did, the sibling's totals would
  // exceed 40 bytes in 1 row.
  conversation::MessageRow& hidden = add_row(kSibling, 40, true, "gone");
  hidden.deleted = true;
  conversation::MessageRow& control = add_row(kSibling, 50, true, "offer");
  control.control = conversation::ControlValue{};
  // A kept recording of a call: a file row in the recording role, a wave.
  conversation::MessageRow& recording = add_row(kFriend, 60);
  recording.content.clear();
  recording.file = conversation::RowFile{.file_role = kCallRecordingRole, .file_size = 100};
  conversation::MessageRow& song = add_row(kFriend, 70);
  // Without text the size is the file's 7 bytes, and the audio attachment places the row among
  // songs and not among files.
  song.content.clear();
  song.file = conversation::RowFile{.file_size = 7};
  song.attachment = conversation::RowAttachment{.attach_kind = static_cast<std::uint8_t>(types::AttachKind::Audio)};
  struct Case {
    std::size_t slot;
    std::vector<VaultBinEntry> rows;
  };
  const std::string friend_name = contact_label(*app, kFriend), sibling_name = contact_label(*app, kSibling);
  // For the friend, everything adds up to 5 + 10 + 100 + 7 = 122 bytes in 4 rows. The recording
  // counts as a wave, so slot 5, files, stays empty even though two rows carry a file.
  for (const Case& c : {Case{1, {{friend_name, 122, 4}, {sibling_name, 40, 1}}},
                        Case{2, {{friend_name, 100, 1}, {sibling_name, 40, 1}}}, Case{6, {{friend_name, 10, 1}}},
                        Case{3, {}}, Case{4, {{friend_name, 7, 1}}}, Case{5, {}}}) {
    SCOPED_TRACE(c.slot);
    slot(SettingsPage::vault, c.slot);
    // Slots 1 to 6 choose bins 0 to 5.
    EXPECT_EQ(app->vault_bin, c.slot - 1);
    EXPECT_EQ(app->vault_bin_rows, c.rows);
  }
}

TEST_F(SettingsPageActions, DiagnosticsButtonsWorkOnlyWithTheViewClosed) {
  // Puts a line in the log and flushes it, so the button has something to report.
  logging::info("a line for the snapshot", {});
  logging::flush_log();
  slot(SettingsPage::diagnostics, 1);
  ASSERT_TRUE(app->status_notice);
  EXPECT_TRUE(app->status_notice->starts_with("Log: "));
  slot(SettingsPage::diagnostics, 3);
  EXPECT_TRUE(app->log_viewer_open);
  EXPECT_TRUE(app->log_follow);
  // Cleared so that a notice set by the next press would show.
  app->status_notice.reset();
  slot(SettingsPage::diagnostics, 0);
  EXPECT_FALSE(app->status_notice) << "Clear waits for the view to close";
  slot(SettingsPage::diagnostics, 3);
  EXPECT_FALSE(app->log_viewer_open);
  EXPECT_FALSE(app->log_loader_channel);
  slot(SettingsPage::diagnostics, 0);
  EXPECT_EQ(app->status_notice, "Log cleared");
  // The same button that reported the log before now finds nothing, which confirms that Clear
  // emptied it.
  slot(SettingsPage::diagnostics, 1);
  EXPECT_EQ(app->status_notice, "Log is empty");
}

TEST_F(SettingsPageActions, SubmitSendsTheNoteAndBackLeavesAnOpenRecordForTheList) {
  ASSERT_TRUE(app->note_box);
  app->note_box->replace_text("crashes after sleep");
  // A fixed size makes the choice to send again predictable, since that choice compares this size
  // with the last one sent.
  app->log_size_of = [] { return std::uint64_t{4096}; };
  std::optional<std::string> sent;
  // Stands in for the upload and keeps the note. It runs inside the started work, so sent is
  // filled only once run(0) carries that work out.
  app->submit_log = [&sent](std::string note, std::shared_ptr<const zemk::DeviceSigner>, std::array<std::uint8_t, 32>) {
    sent = note;
    return LogSendResult(4096);
  };
  started.clear();
  slot(SettingsPage::diagnostics, 2);
  ASSERT_EQ(started.size(), 1u);
  slot(SettingsPage::diagnostics, 2);
  EXPECT_EQ(started.size(), 1u) << "one send at a time";
  run(0);
  EXPECT_EQ(sent, "crashes after sleep");
  // The pump records what was sent; the same log is not sent again.
  app->log_send_in_flight = false;
  app->last_log_sent_size = 4096;
  slot(SettingsPage::diagnostics, 2);
  EXPECT_EQ(started.size(), 1u) << "this exact log was sent";
  app->log_size_of = [] { return std::uint64_t{5000}; };
  slot(SettingsPage::diagnostics, 2);
  EXPECT_EQ(started.size(), 2u) << "a grown log goes again";

  slot(SettingsPage::diagnostics, 3);
  ASSERT_TRUE(app->log_viewer_open);
  // Sets up an opened record over a list of three rows, with following switched off. Slot 3 then
  // steps back one level: it closes the record, keeps the viewer and its rows, and turns following
  // on again. With no record open the same slot closes the viewer.
  app->log_rows.resize(3);
  app->log_records = OpenedLogRecord{1, {}};
  app->log_follow = false;
  slot(SettingsPage::diagnostics, 3);
  EXPECT_FALSE(app->log_records);
  EXPECT_TRUE(app->log_viewer_open) << "Back from a record shows the list again";
  EXPECT_EQ(app->log_rows.size(), 3u);
  EXPECT_TRUE(app->log_follow);
}

TEST_F(SettingsPageActions, TheAboutLinkOpensOnlyWebAddresses) {
  auto state = loop.windows().back();
  slot(SettingsPage::about, 4);
  EXPECT_EQ(state->opened_addresses, std::vector<std::string>{std::string(kPrincipleAddress)});
  EXPECT_TRUE(lines_starting("CHAT: open link").empty());
  // A local file, a space inside the address, a script and a scheme with nothing after it. None
  // may reach the window, and the log gives only the length, 18, 11, 19 and 8 bytes, never the
  // address itself.
  for (std::string_view address : {"file:///etc/passwd", "https://a b", "javascript:alert(1)", "https://"}) {
    open_link(*app, ctx, address);
  }
  // Now the window turns down an address that passes the check. That ends in the same log line,
  // the fifth, and the list of opened addresses stays at one.
  state->open_refused = true;
  slot(SettingsPage::about, 4);
  EXPECT_EQ(state->opened_addresses.size(), 1u);
  EXPECT_EQ(lines_starting("CHAT: open link"),
            (std::vector<std::string>{"CHAT: open link unsupported on this platform (18 bytes)",
                                      "CHAT: open link unsupported on this platform (11 bytes)",
                                      "CHAT: open link unsupported on this platform (19 bytes)",
                                      "CHAT: open link unsupported on this platform (8 bytes)",
                                      "CHAT: open link unsupported on this platform (19 bytes)"}));
  slot(SettingsPage::about, 3);
  EXPECT_TRUE(app->about_expanded);
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// Base and language chosen on their pages hold after a restart over the same vault.
TEST_F(SettingsPageActions, BaseAndLanguageHoldAfterARestart) {
  testing::LanguageScope english{0};
  testing::BaseScope twelve{12};
  slot(SettingsPage::dozenal, 1);   // 16
  slot(SettingsPage::language, 5);  // Français
  // Base and language are held for the whole process, so both are set to other values first.
  // Otherwise the checks would pass on what the buttons left behind, without anything being read
  // from the vault.
  text::set_display_base(12);
  text::set_interface_language(0);
  open_vault();
  // Reopening replaces h.vault, so the app must be pointed at the new one before loading.
  app->storage = h.vault;
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(text::display_base(), 16);
  // Slot 5 stands for language 4, so the load has to get back from the stored choice to the
  // number.
  EXPECT_EQ(text::interface_language(), 4);
}

}  // namespace
}  // namespace qorvat::ui
