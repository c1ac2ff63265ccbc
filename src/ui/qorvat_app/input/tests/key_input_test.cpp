// Keys and committed text through the chrome event hook: the Tab order, Escape
// and Enter by screen and focus, the pairing-words filter, the chord keys and
// the device rename.

#include "base/testing/bytes.hpp"
#include "input_fixture.hpp"
#include "qorvat/ui/qorvat_app/input/keys.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/deferred_sends.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using host::NamedKey;
using host::HitId;

// Drives keyboard events into the app through the fixture's named(), key() and type(), then checks
// the focus, the screen, the box texts and the returned host request. Modifiers are not part of a
// named key: a test sets ctx.shift or ctx.control before the event, and the setting holds until
// the test changes it back. Sends and worker queries are read from a replaced send hook or the
// scripted worker's queue. Table-driven tests run all their cases on one app, so they reset
// whatever an earlier case could leave behind.
class KeyInput : public InputTest {
 protected:
  // The window controls in the order Tab visits them, which is not the order they are stored in:
  // index 3 comes first, then 0, 1 and 2.
  std::vector<HitId> chrome_ids() const {
    const auto& b = app->chrome->buttons;
    return {b[3].hit_id, b[0].hit_id, b[1].hit_id, b[2].hit_id};
  }
  // Where Tab takes the focus, press after press, from no focus: one round and the wrap.
  std::vector<HitId> tab_round(std::size_t n, bool back = false) {
    // Starting from no focus makes the first press show where a walk begins: the first stop going
    // forward, the last one going back.
    app->set_focus(std::nullopt);
    ctx.shift = back;
    std::vector<HitId> out;
    // One press more than there are stops. The launch screen has 2 widgets and 4 window controls,
    // so 7 presses are made and the seventh must land where the first did.
    for (std::size_t i = 0; i <= n; ++i) {
      EXPECT_EQ(named(NamedKey::tab), host::request::kNothing);
      // A lost focus is recorded as kNoHit, so it shows up as a mismatch in the compared lists.
      out.push_back(app->focus.value_or(host::kNoHit));
    }
    // ctx is shared with later events, so a Shift left on would turn the next forward round into a
    // backward one.
    ctx.shift = false;
    return out;
  }
  void open_conversation() {
    testing::open_woven_conversation(*app);
    app->screen = Screen::conversation();
  }
};

TEST_F(KeyInput, TabWalksTheScreenThenTheWindowControls) {
  app->pair_words_box->insert_str("alice", renderer);
  const HitId handle = app->pair_words_box->id, attest = app->attest_button->id;
  const HitId search = app->search_box->id, add = app->add_button->id;
  const HitId dropdown = app->chrome_theme_dropdown->id, slider = app->zoom_slider->id;
  const auto check = [this](SettingsCheck row) { return app->settings_checkbox(row)->id; };
  struct Case {
    Screen screen;
    std::vector<HitId> order;
  } cases[] = {
      {Screen::launch(LaunchStatus::Idle), {handle, attest}},
      {Screen::ready(), {search, add}},
      {Screen::settings(static_cast<std::uint8_t>(SettingsPage::appearance)), {dropdown, slider}},
      {Screen::settings(static_cast<std::uint8_t>(SettingsPage::notifications)),
       {check(SettingsCheck::chime_message), check(SettingsCheck::vibrate_message), check(SettingsCheck::edit_history)}},
      {Screen::searching(), {}},
  };
  // The expected stops are the screen's own widgets followed by the window controls. The searching
  // screen adds no widget, so its forward round is just the controls at 3, 0, 1, 2 and then 3
  // again.
  for (Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.screen.tag));
    app->screen = c.screen;
    std::vector<HitId> order = c.order;
    for (HitId id : chrome_ids()) order.push_back(id);
    std::vector<HitId> forward = order;
    forward.push_back(order.front());
    EXPECT_EQ(tab_round(order.size()), forward);
    // Going back is the exact mirror: the last control first, the screen's first widget last, then
    // the wrap to the last control again.
    std::vector<HitId> backward(order.rbegin(), order.rend());
    backward.push_back(order.back());
    EXPECT_EQ(tab_round(order.size(), true), backward);
  }
}

// Without the chrome there are no window controls, and the searching screen has no stop of its
// own, so the Tab order is empty. Both the app's focus and the box's own focused flag must be
// cleared, or the box would still look active.
TEST_F(KeyInput, TabWithNothingToFocusClearsTheFocus) {
  app->chrome.reset();
  app->screen = Screen::searching();
  app->set_focus(app->search_box->id);
  EXPECT_EQ(named(NamedKey::tab), host::request::kNothing);
  EXPECT_FALSE(app->focus);
  EXPECT_FALSE(app->search_box->focused);
}

// Control takes Tab out of the focus walk: the box keeps the focus and receives a tab character.
TEST_F(KeyInput, CtrlTabGoesToTheFocusedBox) {
  app->screen = Screen::ready();
  app->set_focus(app->search_box->id);
  ctx.control = true;
  EXPECT_EQ(named(NamedKey::tab), host::request::kNothing);
  EXPECT_EQ(app->focus, app->search_box->id);
  EXPECT_EQ(app->search_box->text(), "\t");
}

// Escape undoes one layer per press. A reply is dropped before the conversation is left, a rename
// prompt closes before the settings do, and on the ready screen a focus is cleared first. Only
// ready with nothing focused asks the host to close.
TEST_F(KeyInput, EscapeByScreen) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    host::HostRequest result;
    std::function<bool()> after;
  } cases[] = {
      {"conversation", [&] { open_conversation(); }, host::request::kNothing,
       [&] { return app->screen.is(ScreenTag::ready) && !app->open_conversation; }},
      {"reply", [&] { open_conversation(); app->compose_refs.reply_to = 5; }, host::request::kNothing,
       [&] { return app->screen.is(ScreenTag::conversation) && !app->compose_refs.reply_to; }},
      {"add device", [&] { app->screen = Screen::add_device(); }, host::request::kNothing,
       [&] { return app->screen == Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet)); }},
      {"settings, no identity", [&] { app->screen = Screen::settings(4); app->set_focus(app->zoom_slider->id); },
       host::request::kNothing, [&] { return app->screen.is_launch(LaunchStatus::Idle) && !app->focus; }},
      {"settings", [&] { sign_in(); app->screen = Screen::settings(4); }, host::request::kNothing,
       [&] { return app->screen.is(ScreenTag::ready); }},
      {"contact panel", [&] { app->screen = Screen::contact_panel(0); }, host::request::kNothing,
       [&] { return app->screen.is(ScreenTag::conversation); }},
      {"molecule panel", [&] { app->screen = Screen::molecule_panel(0); }, host::request::kNothing,
       [&] { return app->screen.is(ScreenTag::conversation); }},
      {"attesting", [&] { app->screen = Screen::launch(LaunchStatus::Attesting); }, host::request::kNothing,
       [&] { return app->screen.is_launch(LaunchStatus::Idle); }},
      {"ready, focused", [&] { app->screen = Screen::ready(); app->set_focus(app->search_box->id); },
       host::request::kNothing, [&] { return !app->focus && app->screen.is(ScreenTag::ready); }},
      {"ready, unfocused", [&] { app->screen = Screen::ready(); }, host::request::kClose,
       [&] { return app->screen.is(ScreenTag::ready); }},
      {"rename prompt", [&] {
         // The prompt's box exists only while a rename is open, so it is created with a fresh hit
         // id before the focus can name it.
         app->screen = Screen::settings(1);
         app->device_name_box.emplace(app->hit_ids.next());
         app->set_focus(app->device_name_box->id);
       }, host::request::kNothing, [&] { return !app->device_name_box && !app->focus && app->screen.is(ScreenTag::settings); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Escape from settings leads to the idle launch screen without a session and to ready after
    // sign_in(). Dropping the session and the focus first means a case has only what its own setup
    // gives it.
    app->live_session.reset();
    app->set_focus(std::nullopt);
    c.setup();
    EXPECT_EQ(named(NamedKey::escape), c.result);
    EXPECT_TRUE(c.after());
  }
}

TEST_F(KeyInput, ShiftEscapeQuitsFromAnyScreen) {
  for (Screen s : {Screen::launch(LaunchStatus::Idle), Screen::ready(), Screen::settings(2)}) {
    app->screen = s;
    // Cleared for each screen, so the flag checked below comes from this press and not from the
    // previous round.
    app->quit_requested = false;
    ctx.shift = true;
    EXPECT_EQ(named(NamedKey::escape), host::request::kClose);
    EXPECT_TRUE(app->quit_requested);
    EXPECT_EQ(app->screen, s);
  }
}

// Enter on the handle has two meanings, chosen by the launch state: first it queues a probe and
// shows Attesting, and in ConfirmMint it queues the attestation. No probe answer is delivered
// here, so the test sets the state such an answer would leave.
TEST_F(KeyInput, EnterOnTheHandleProbesThenAttests) {
  scripted_worker();
  app->set_focus(app->pair_words_box->id);
  type("alice");
  EXPECT_EQ(named(NamedKey::enter), host::request::kNothing);
  auto probe = worker->queries.try_recv();
  ASSERT_TRUE(probe && std::holds_alternative<network::Probe>(*probe));
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Attesting));
  EXPECT_FALSE(app->focus);
  // The probe found the handle free; the same text confirmed attests.
  app->screen = Screen::launch(LaunchStatus::ConfirmMint);
  // Matches the text still in the box from the first half; the confirmation is for this probed
  // handle.
  app->probed_handle = "alice";
  app->probe_ready = true;
  // The first Enter dropped the focus, so the field needs it back before it can receive the
  // second.
  app->set_focus(app->pair_words_box->id);
  EXPECT_EQ(named(NamedKey::enter), host::request::kNothing);
  auto attest = worker->queries.try_recv();
  ASSERT_TRUE(attest && std::holds_alternative<network::AttestRoots>(*attest));
}

// A probe result or an error message belongs to the text it was given for, so a change to that
// text, by typing or by deleting, returns the launch screen to Idle.
TEST_F(KeyInput, EditingTheHandleReturnsToIdle) {
  app->screen = Screen::launch(LaunchStatus::ConfirmMint);
  app->set_focus(app->pair_words_box->id);
  type("alic");
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  app->screen = Screen::launch(LaunchStatus::Message, "no");
  EXPECT_EQ(named(NamedKey::backspace), host::request::kNothing);
  EXPECT_EQ(app->pair_words_box->text(), "ali");
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  // A key that changes nothing keeps the message.
  app->screen = Screen::launch(LaunchStatus::Message, "no");
  // Home can only move the caret; the text stays "ali", so the message stays too.
  named(NamedKey::home);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Message));
}

TEST_F(KeyInput, EnterInTheComposeBoxSendsAndShiftEnterBreaksTheLine) {
  open_conversation();
  std::vector<std::string> sent;
  // Stands in for the real send and records each body. Returning true reports the message as
  // taken.
  app->messaging.send = [&](AppState&, std::size_t, const ChatMessage& m) {
    sent.push_back(m.body);
    return true;
  };
  ASSERT_TRUE(app->set_focus(app->compose_box->id));
  type("hi");
  ctx.shift = true;
  EXPECT_EQ(named(NamedKey::enter), host::request::kNothing);
  ctx.shift = false;
  type("there");
  EXPECT_EQ(app->compose_box->text(), "hi\nthere");
  EXPECT_TRUE(sent.empty());
  // Sending needs a current contact, so this is checked before the plain Enter that sends.
  ASSERT_TRUE(current_contact_index(*app));
  EXPECT_EQ(named(NamedKey::enter), host::request::kNothing);
  EXPECT_EQ(app->compose_box->text(), "");
  // Posted: the pump's refold step sends it on the second tick after.
  for (int i = 0; i < 2; ++i) {
    ++app->tick_count;
    run_queued_sends(*app);
  }
  EXPECT_EQ(sent, std::vector<std::string>{"hi\nthere"});
}

// The filter works character by character and keeps the case. The single keys leave "aB ", and the
// committed "c4d-e" loses only its 4 and hyphen, giving "aB cde". It depends on the screen, not on
// the box: the same box takes 3 and a hyphen on the launch screen.
TEST_F(KeyInput, PairingWordsTakeOnlyLettersAndSpaces) {
  app->screen = Screen::add_device();
  app->set_focus(app->pair_words_box->id);
  for (const char* k : {"a", "3", "-", "B", " "}) key(host::KeyEvent::character(k));
  type("c4d-e");
  EXPECT_EQ(app->pair_words_box->text(), "aB cde");
  // Elsewhere the same keys are typed.
  app->screen = Screen::launch(LaunchStatus::Idle);
  key(host::KeyEvent::character("3"));
  type("-");
  EXPECT_EQ(app->pair_words_box->text(), "aB cde3-");
}

// A bracket is half of a chord but still ordinary text, so its press both types it and records the
// time. The release is recorded separately and goes through the same hook.
TEST_F(KeyInput, ABracketIsTypedAndStamped) {
  app->set_focus(app->pair_words_box->id);
  key(host::KeyEvent::character("["));
  EXPECT_EQ(app->pair_words_box->text(), "[");
  EXPECT_EQ(app->chord_keys.open_press, clock.monotonic_now());
  EXPECT_TRUE(redraw_asked());
  key(host::KeyEvent::character("[", true));
  EXPECT_EQ(app->chord_keys.open_release, clock.monotonic_now());
}

TEST_F(KeyInput, TheChordTakesALetterButNeverARepeat) {
  app->set_focus(app->pair_words_box->id);
  key(host::KeyEvent::character("["));
  key(host::KeyEvent::character("]"));
  // Taken after both brackets are down, so the later checks measure only what the letters add.
  const std::string typed = app->pair_words_box->text();
  host::KeyEvent repeat = host::KeyEvent::character("h");
  // An auto-repeated letter must not fire the chord, or holding a key would flip the view again
  // and again. It is typed like any other letter.
  repeat.repeat = true;
  key(repeat);
  EXPECT_FALSE(app->hitmask_view);
  EXPECT_EQ(app->pair_words_box->text(), typed + "h");
  // A fresh press with both brackets held toggles the view and is consumed, so the text does not
  // grow.
  EXPECT_EQ(key(host::KeyEvent::character("H")), host::request::kNothing);
  EXPECT_TRUE(app->hitmask_view);
  EXPECT_EQ(app->pair_words_box->text(), typed + "h");
  // A digit is no chord letter: it is typed.
  key(host::KeyEvent::character("5"));
  EXPECT_EQ(app->pair_words_box->text(), typed + "h5");
  key(host::KeyEvent::character("H"));  // the view off again, as the other tests expect
}

TEST_F(KeyInput, ARenameIsStoredTrimmedUnderTheDevicesKey) {
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
  app->device_name_box.emplace(app->hit_ids.next());
  // The device's key bytes name the setting: 32 bytes of 0xAB become "fleet.name." followed by
  // "ab" 32 times, 64 lowercase hex digits.
  app->fleet_page.name_box_device = base::testing::filled(0xAB);
  ASSERT_TRUE(vault.vault->set_identity(base::testing::filled(0x02)));
  app->storage = vault.vault;
  ASSERT_TRUE(app->set_focus(app->device_name_box->id));
  // Only the outer blanks are trimmed; the one between the words is stored.
  type("  kitchen laptop ");
  EXPECT_EQ(named(NamedKey::enter), host::request::kNothing);
  EXPECT_FALSE(app->device_name_box);
  EXPECT_FALSE(app->focus);
  ASSERT_TRUE(app->settings);
  std::string key_name = "fleet.name.";
  for (int i = 0; i < 32; ++i) key_name += "ab";
  const auto stored = app->settings->get(key_name);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*(*stored)->get_if<std::string>(), "kitchen laptop");
  EXPECT_EQ(lines_starting("SETTINGS: fleet.name.").size(), 1u);
}

// A release types nothing and answers kHandled, whereas the presses a box accepts in the tests
// above answer kNothing.
TEST_F(KeyInput, AReleasedKeyIsNotTaken) {
  app->set_focus(app->pair_words_box->id);
  EXPECT_EQ(key(host::KeyEvent::character("a", true)), host::request::kHandled);
  EXPECT_EQ(app->pair_words_box->text(), "");
}

}  // namespace
}  // namespace qorvat::ui
