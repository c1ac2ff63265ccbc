// Keys and committed text: the chord keys are stamped, named keys act by the
// focused widget and the screen, other keys go to the focused widget.

#include "qorvat/ui/qorvat_app/input/keys.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "qorvat/ui/qorvat_app/debug_chord.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/input/escape.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_paint.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using host::NamedKey;

// False when the widget is absent or nothing is focused, so both dereferences run only on values
// that exist. Callers can therefore ask about a widget that the current screen has not built.
bool is_focused(const QorvatApp& app, const auto& widget) {
  return widget && app.focus && widget->hit_id() == *app.focus;
}

// The press or release instant of a "[" or "]" key; whether it was one.
bool stamp_chord_key(ChordKeys& keys, const host::KeyEvent& key, base::Clock::Monotonic now) {
  if (key.kind != host::KeyEvent::Kind::character) return false;
  const bool open = key.characters == "[";
  if (!open && key.characters != "]") return false;
  // Press and release have a slot each, so letting go of a key keeps the instant of its press:
  // releasing "]" writes close_release and leaves close_press alone.
  auto& slot = open ? (key.released ? keys.open_release : keys.open_press)
                    : (key.released ? keys.close_release : keys.close_press);
  slot = now;
  return true;
}

// The first character of `text`, ASCII letters lower-cased.
std::optional<char32_t> chord_letter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // A plain char may be signed, and a byte such as 0xC3 would then be negative and slip past the
  // 0x80 test below.
  const auto c = static_cast<unsigned char>(text[0]);
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, which never form a chord, so they
  // give no letter.
  if (c >= 0x80) return std::nullopt;
  // Folding the case makes Shift and Caps Lock irrelevant: 'X' is 88, and 88 - 65 + 97 = 120,
  // which is 'x'.
  return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The same search box and button serve two actions, and new_atom_mode picks which one runs. An
// unset seam makes this a no-op. Both Enter in the search box and a press of the add button end
// here.
void confirm_search(QorvatApp& app) {
  auto& seam = app.new_atom_mode ? app.input_seams.found_molecule : app.input_seams.add_friend;
  if (seam) seam(app);
}

// Hands the key to the focused widget; on the Launch screen an edit of the
// handle returns the attestation to idle. The widget's answer.
std::uint8_t route_to_focus(QorvatApp& app, const host::KeyEvent& key, host::HostCtx& ctx) {
  // Without a focused widget or a text renderer the key is declined, which callers can tell apart
  // from a key the widget used.
  if (!app.focus || ctx.text == nullptr) return host::kDeclined;
  const bool launch = app.screen.is(ScreenTag::launch) && app.pair_words_box;
  std::vector<char32_t> before;
  // The characters are copied before routing because route_key may edit them in place. Comparing
  // afterwards means a key that leaves the text as it was does not disturb the attestation.
  if (launch) before = app.pair_words_box->chars;
  const std::uint8_t answer = route_key(app, key, ctx.modifiers(), *ctx.text);
  if (launch && app.pair_words_box && app.pair_words_box->chars != before) reset_attest_to_idle(app);
  return answer;
}

// Translates the widget's answer for the host: declined becomes not taken, used becomes taken with
// a redraw and a fresh caret blink, and any other value is passed on unchanged.
host::HostRequest routed(QorvatApp& app, const host::KeyEvent& key, host::HostCtx& ctx) {
  if (!app.focus) return kNotTaken;
  const std::uint8_t answer = route_to_focus(app, key, ctx);
  if (answer == host::kDeclined) return kNotTaken;
  // A chrome control answers with its window action.
  if (answer != host::kUsed) return answer;
  ask_redraw(ctx);
  app.caret_blink.restart(app.clock().monotonic_now());
  return kTaken;
}

// Enter on a widget without an Enter of its own: the widget takes it (a
// button counts a press), then the pressed buttons act.
host::HostRequest enter_on_widget(QorvatApp& app, const host::KeyEvent& key, host::HostCtx& ctx) {
  const std::uint8_t answer = route_to_focus(app, key, ctx);
  const bool ran = poll_button_counters(app, CounterOrder::key, ctx);
  if (answer == host::kUsed || ran) ask_redraw(ctx);
  // The widget's own answer is returned; a button that acted adds a redraw but does not change
  // this value.
  return answer;
}

// The boxes that give Enter a meaning of their own are tried first, and the generic button path
// comes last. For those boxes the key counts as taken whatever the action achieved, so it does not
// also reach the box as input. Shift with Enter in the compose box is the exception.
host::HostRequest enter(QorvatApp& app, const host::KeyEvent& key, host::HostCtx& ctx) {
  if (!app.focus) return kNotTaken;
  if (is_focused(app, app.pair_words_box)) {
    // The same box is used on two screens: on add_device its words are submitted for pairing,
    // elsewhere Enter confirms the attestation.
    if (app.screen.is(ScreenTag::add_device)) {
      run_seam(app, app.input_seams.submit_pairing_words);
    } else {
      confirm_attestation(app);
    }
    return kTaken;
  }
  if (is_focused(app, app.search_box)) {
    confirm_search(app);
    return kTaken;
  }
  if (is_focused(app, app.device_name_box)) {
    commit_device_name(app);
    return kTaken;
  }
  if (is_focused(app, app.departure_words_box)) {
    run_seam(app, app.input_seams.check_departure_words);
    return kTaken;
  }
  if (is_focused(app, app.compose_box)) {
    // With Shift the key is handed to the box like any other key instead of sending the text.
    if (ctx.shift) {
      const std::uint8_t answer = route_to_focus(app, key, ctx);
      if (answer == host::kUsed) ask_redraw(ctx);
      return answer;
    }
    send_compose_text(app);
    return kTaken;
  }
  return enter_on_widget(app, key, ctx);
}

// Runs for presses only, because on_key_event returns on a release before calling it.
host::HostRequest named_key(QorvatApp& app, const host::KeyEvent& key, host::HostCtx& ctx) {
  switch (static_cast<NamedKey>(key.code)) {
    case NamedKey::enter:
      return enter(app, key, ctx);
    case NamedKey::escape:
      return on_escape(app, ctx);
    case NamedKey::arrow_left:
    case NamedKey::arrow_right:
      // While the image viewer is open the arrows step through its images, -1 for left and 1 for
      // right. Otherwise they belong to the focused widget.
      if (!app.conversation_screen.image_viewer) return routed(app, key, ctx);
      step_viewer_image(app, static_cast<NamedKey>(key.code) == NamedKey::arrow_left ? -1 : 1);
      ask_redraw(ctx);
      return kTaken;
    case NamedKey::tab:
      if (ctx.control) return routed(app, key, ctx);
      // With no focus, kNoHit is only a filler that focus_order ignores because has_focus is
      // false. Tab is reported as taken even when set_focus returns false, and only the redraw is
      // skipped.
      if (app.set_focus(focus_order(app, app.focus.has_value(), app.focus.value_or(host::kNoHit), ctx.shift))) {
        ask_redraw(ctx);
      }
      return kTaken;
    default:
      return routed(app, key, ctx);
  }
}

}  // namespace

// A space counts as a letter here, and empty text gives false. "ab c" gives false and "ab1" gives
// true. Each byte of a non-ASCII UTF-8 character falls outside the ranges, so accented letters
// count as non-letters.
bool has_non_letter(std::string_view text) {
  for (char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
    if (!letter) return true;
  }
  return false;
}

host::HostRequest on_key_event(QorvatApp& app, const host::KeyEvent& key, host::HostCtx& ctx) {
  // While the call overlay is up, presses and releases are swallowed before anything else happens,
  // so notices stay and the chord keys are not stamped.
  if (app.call && !app.call_overlay_set_aside) return kTaken;
  app.header_status.reset();
  // The status notice outlives a key event with Control or the super key held, while the header
  // status above is cleared either way.
  if (!ctx.control && !ctx.super_key) app.status_notice.reset();
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  // This must come before the release check further down, since the chord needs release instants
  // too. A pressed bracket is not consumed here: it goes on to be typed as usual.
  if (stamp_chord_key(app.chord_keys, key, now)) {
    ask_redraw(ctx);
  } else if (key.kind == host::KeyEvent::Kind::character && !key.released && !key.repeat &&
             chord_held(app.chord_keys, now)) {
    const std::optional<char32_t> letter = chord_letter(key.text.value_or(key.characters));
    // A letter that debug_chord does not accept falls through and is handled as ordinary typing.
    if (letter && debug_chord(app, *letter, app.clock())) {
      ask_redraw(ctx);
      // "x" leaves through the close path.
      return app.quit_requested ? host::request::kClose : kTaken;
    }
  }
  if (key.released) return kNotTaken;
  if (key.is_named()) return named_key(app, key, ctx);
  // On add_device a key such as "7" is swallowed before it can focus or reach the box. Named keys
  // were dispatched on the line above, so Enter, Escape and Tab still work there.
  if (app.screen.is(ScreenTag::add_device) && has_non_letter(key.text.value_or(key.characters))) return kTaken;
  // Typing with nothing focused goes to the screen's one text field.
  focus_lone_text_field(app);
  return routed(app, key, ctx);
}

host::HostRequest on_text_commit(QorvatApp& app, std::string_view text, host::HostCtx& ctx) {
  if (app.call && !app.call_overlay_set_aside) return kTaken;
  app.status_notice.reset();
  app.header_status.reset();
  if (ctx.text == nullptr) return kNotTaken;
  focus_lone_text_field(app);
  if (!app.focus) return kNotTaken;
  vimra::text::TextRenderer& renderer = *ctx.text;
  vimra::widgets::MultiTextBox* compose =
      app.compose_box && app.compose_box->hit_id() == *app.focus ? &*app.compose_box : nullptr;
  vimra::widgets::TextBox* box = compose == nullptr ? text_box_with_id(app, *app.focus) : nullptr;
  if (compose == nullptr && box == nullptr) return kNotTaken;
  // Only letters and spaces become pairing words.
  const bool letters_only = box != nullptr && app.screen.is(ScreenTag::add_device);
  // U+0008 deletes backwards; the runs between take their characters in order.
  for (std::size_t at = 0; at <= text.size();) {
    // With no further U+0008, find gives npos and min turns it into the end of the text. For
    // "ab\bc" in an empty box, the first run is "ab", the backspace removes "b", and the second
    // run "c" leaves "ac".
    const std::size_t bs = std::min(text.find('\b', at), text.size());
    std::string run(text.substr(at, bs - at));
    // The test is made byte by byte, so a multi-byte character disappears whole rather than
    // leaving part of its encoding behind.
    if (letters_only) std::erase_if(run, [](char c) { return has_non_letter(std::string_view(&c, 1)); });
    if (!run.empty()) {
      if (compose != nullptr) {
        compose->insert_str(run, renderer);
      } else {
        box->insert_str(run, renderer);
      }
    }
    // Leaving here keeps the last run from being followed by a deletion. Text that ends in U+0008
    // makes one more pass with an empty run and stops here.
    if (bs == text.size()) break;
    if (compose != nullptr) {
      compose->backspace(renderer);
    } else {
      box->backspace(renderer);
    }
    at = bs + 1;
  }
  if (app.screen.is(ScreenTag::launch)) reset_attest_to_idle(app);
  app.caret_blink.restart(app.clock().monotonic_now());
  ask_redraw(ctx);
  return kTaken;
}

// Lists the focusable widgets in the order visit_screen_widgets reaches them, with the chrome
// buttons after them, and steps one place from the focused id. Nothing focusable gives nullopt.
std::optional<host::HitId> focus_order(QorvatApp& app, bool has_focus, host::HitId focused, bool back) {
  class Collect final : public host::WidgetVisitor {
   public:
    explicit Collect(std::vector<host::HitId>& ids) : ids_(ids) {}
    void visit(host::Widget& w) override {
      if (w.as_focus() != nullptr) ids_.push_back(w.hit_id());
    }

   private:
    std::vector<host::HitId>& ids_;
  };
  std::vector<host::HitId> ids;
  Collect collect(ids);
  visit_screen_widgets(app, collect);
  if (app.chrome) {
    // The title control first, then minimise, maximise and close.
    for (std::size_t i : {3u, 0u, 1u, 2u}) ids.push_back(app.chrome->buttons[i].hit_id);
  }
  if (ids.empty()) return std::nullopt;
  const auto at = has_focus ? std::find(ids.begin(), ids.end(), focused) : ids.end();
  // A focused id that is no longer in the list is treated like no focus: forward starts at the
  // first entry and backward at the last.
  if (at == ids.end()) return back ? ids.back() : ids.front();
  const auto i = static_cast<std::size_t>(at - ids.begin());
  // The ends wrap: with four ids, back from index 0 gives 3, and forward from 3 gives 0. Testing
  // for 0 first also keeps the unsigned i - 1 from underflowing.
  if (back) return ids[i == 0 ? ids.size() - 1 : i - 1];
  return ids[i + 1 == ids.size() ? 0 : i + 1];
}

void commit_device_name(QorvatApp& app) {
  if (!app.device_name_box) return;
  // The text and the device id are copied out before the resets below destroy their sources.
  std::string name = app.device_name_box->text();
  const std::optional<std::array<std::uint8_t, 32>> device = app.fleet_page.name_box_device;
  app.device_name_box.reset();
  app.fleet_page.name_box_device.reset();
  app.set_focus(std::nullopt);
  // The box is closed and the focus dropped by now, so these failures discard the typed name.
  if (!device || !ensure_settings_loaded(app)) return;
  const std::size_t first = name.find_first_not_of(" \t\n\r\v\f");
  // Trims both ends: "  Den  " has its first kept character at 2 and its last at 4, so 3
  // characters remain. A name of only whitespace becomes the empty string and is still stored.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t\n\r\v\f") - first + 1);
  const std::string key = "fleet.name." + base::to_hex(base::ByteView(*device));
  if (!app.settings->set_device(key, qxd::QxdType::x(name), qxd::OrvenTime::now(app.clock()))) return;
  logging::info("SETTINGS: {} = \"{}\" (machine name, fleet-linked)",
                {logging::LogValue::of_text(key), logging::LogValue::of_text(name)});
  persist_settings(app);
}

void show_file_hint(QorvatApp& app) {
  if (!app.screen.is(ScreenTag::conversation)) return;
  show_notice(app, "drop a file onto the conversation to send it");
  app.needs_redraw = true;
}

// Runs the action of each button that reports a press, and returns whether anything ran. The order
// argument moves the send step: before the link button for a key, after the dove button for the
// pointer.
bool poll_button_counters(QorvatApp& app, CounterOrder order, host::HostCtx& ctx) {
  bool ran = false;
  const auto pressed = [](auto& button) { return button && button->take_press(); };
  const auto focus_compose = [&] {
    // After a pointer press the caret goes back to the compose box; in key order the focus stays
    // on the button that was pressed.
    if (order == CounterOrder::pointer && app.compose_box) app.set_focus(app.compose_box->hit_id());
  };
  if (pressed(app.attest_button)) {
    confirm_attestation(app);
    ran = true;
  }
  if (pressed(app.add_button)) {
    confirm_search(app);
    ran = true;
  }
  const auto send = [&] {
    if (pressed(app.blank_button_1)) {
      send_compose_text(app);
      focus_compose();
      ran = true;
    }
  };
  if (order == CounterOrder::key) send();
  if (pressed(app.link_button)) {
    compose_link_button(app, ctx.text);
    focus_compose();
    ran = true;
  }
  if (pressed(app.dove_button)) {
    show_file_hint(app);
    ran = true;
  }
  if (order == CounterOrder::pointer) send();
  // This seam is asked on every poll, with or without a button press, and its true counts as an
  // action.
  if (app.input_seams.on_wave_action_button && app.input_seams.on_wave_action_button(app)) ran = true;
  if (ran) ask_redraw(ctx);
  return ran;
}

}  // namespace qorvat::ui
