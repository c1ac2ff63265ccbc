// Escape, screen by screen.

#include "qorvat/ui/qorvat_app/input/escape.hpp"

#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// The first Escape only drops a pending reply, edit or reaction; the next one leaves the
// conversation. The box is cleared for an edit alone, so text typed for a reply stays, and edit_of
// has to be read before refs is reset.
void leave_conversation(QorvatApp& app) {
  ComposeRefs& refs = app.compose_refs;
  if (refs.reply_to || refs.edit_of || refs.react_to) {
    if (refs.edit_of && app.compose_box) app.compose_box->clear();
    refs = {};
    return;
  }
  leave_conversation_for_ready(app);
}

// On the other screens: a claimed handle's join is cancelled, an attestation in
// flight forgotten, else the focus cleared; with nothing focused the window closes.
host::HostRequest other_screen(QorvatApp& app) {
  // Tested before the attesting state, so if both hold, one press cancels the join and another
  // returns to Idle.
  if (app.handle_claimed) {
    app.handle_claimed = false;
    app.pending_handle.reset();
    app.pairing_words.reset();
    app.join_reply_awaited = false;
    empty_handle_box(app);
    return host::request::kNothing;
  }
  if (app.screen.is_launch(LaunchStatus::Attesting)) {
    show_launch(app, LaunchStatus::Idle);
    return host::request::kNothing;
  }
  // Read before the focus is cleared, since it decides between staying open and closing the
  // window.
  const bool had = app.focus.has_value();
  app.set_focus(std::nullopt);
  return had ? host::request::kNothing : host::request::kClose;
}

host::HostRequest by_screen(QorvatApp& app) {
  switch (app.screen.tag) {
    case ScreenTag::conversation:
      leave_conversation(app);
      return host::request::kNothing;
    case ScreenTag::add_device:
      leave_add_device(app);
      return host::request::kNothing;
    case ScreenTag::settings:
      leave_settings(app);
      return host::request::kNothing;
    case ScreenTag::contact_panel:
      leave_contact_panel(app);
      return host::request::kNothing;
    case ScreenTag::molecule_panel:
      // Disarmed on the way out, so an armed leave doesn't carry over to the next time the panel
      // opens.
      app.leave_armed.disarm();
      app.screen = Screen::conversation();
      return host::request::kNothing;
    default:
      return other_screen(app);
  }
}

}  // namespace

// Peels off one layer per press: overlays, then viewers, the link sheet, the two small text boxes,
// and only then the screen itself. The order of the branches is that priority, and calling
// close_viewers as a condition also does the closing. Shift skips all of it and quits.
host::HostRequest on_escape(QorvatApp& app, host::HostCtx& ctx) {
  if (ctx.shift) {
    app.quit_requested = true;
    return host::request::kClose;
  }
  host::HostRequest result = host::request::kNothing;
  if (app.button_strip || app.conversation_overlay) {
    app.button_strip.reset();
    app.conversation_overlay.reset();
    (void)close_viewers(app);
  } else if (close_viewers(app)) {
    // The viewer alone went.
  } else if (app.conversation_screen.pending_link) {
    app.conversation_screen.pending_link.reset();  // the link sheet closes unanswered
  } else if (app.departure_words_box || app.device_name_box) {
    (app.departure_words_box ? app.departure_words_box : app.device_name_box).reset();
    // The box just removed may have held the focus, so the focus must not go on naming its id.
    app.set_focus(std::nullopt);
  } else {
    result = by_screen(app);
  }
  // Reached on all paths but the Shift one, including those that changed nothing visible.
  app.needs_redraw = true;
  if (ctx.window != nullptr) ctx.window->request_redraw();
  return result;
}

}  // namespace qorvat::ui
