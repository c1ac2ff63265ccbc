// Escape, screen by screen.

#include "qorvat/ui/qorvat_app/input/escape.hpp"

#include "qorvat/ui/qorvat_app/compose_send.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/launch/launch_actions.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/sync/attention.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

void leave_conversation(QorvatApp& app) {
  ComposeRefs& refs = app.compose_refs;
  if (refs.reply_to || refs.edit_of || refs.react_to) {
    if (refs.edit_of && app.compose_box) app.compose_box->clear();
    refs = {};
    return;
  }
  sync::send_focus_claim(app, false);
  app.screen = Screen::ready();
  switch_conversation(app, std::nullopt);
}

// The panels go back to the conversation; the contact panel's contact is pinged afresh.
void leave_panel(QorvatApp& app, bool contact) {
  app.screen = Screen::conversation();
  if (!contact) return;
  if (const std::optional<std::size_t> i = current_contact_index(app)) {
    app.contacts[*i].ping_backoff = 0;
    app.contacts[*i].last_ping_at.reset();
  }
}

// On the other screens: a claimed handle's join is cancelled, an attestation in
// flight forgotten, else the focus cleared; with nothing focused the window closes.
host::HostRequest other_screen(QorvatApp& app) {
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
      run_seam(app, app.input_seams.reset_search_state);
      run_seam(app, app.input_seams.fetch_retired_fleet_rows);
      app.screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
      return host::request::kNothing;
    case ScreenTag::settings:
      app.set_focus(std::nullopt);
      if (app.live_session) {
        app.screen = Screen::ready();
      } else {
        show_launch(app, LaunchStatus::Idle);
      }
      return host::request::kNothing;
    case ScreenTag::contact_panel:
    case ScreenTag::molecule_panel:
      leave_panel(app, app.screen.is(ScreenTag::contact_panel));
      return host::request::kNothing;
    default:
      return other_screen(app);
  }
}

}  // namespace

host::HostRequest on_escape(QorvatApp& app, host::HostCtx& ctx) {
  if (ctx.shift) {
    app.quit_requested = true;
    return host::request::kClose;
  }
  host::HostRequest result = host::request::kNothing;
  if (app.button_strip || app.conversation_overlay) {
    app.button_strip.reset();
    app.conversation_overlay.reset();
    app.image_viewer_open = false;
  } else if (app.departure_words_box || app.device_name_box) {
    (app.departure_words_box ? app.departure_words_box : app.device_name_box).reset();
    app.set_focus(std::nullopt);
  } else {
    result = by_screen(app);
  }
  app.needs_redraw = true;
  if (ctx.window != nullptr) ctx.window->request_redraw();
  return result;
}

}  // namespace qorvat::ui
