// The status notice, the screen change and the launch and add-friend pairs.

#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"

namespace qorvat::ui {
namespace {

bool ready_or_searching(const Screen& s) noexcept {
  return s.is(ScreenTag::ready) || s.is(ScreenTag::searching);
}

// Whether moving from `before` to `now` is a change the focus and the planes follow.
bool real_change(const Screen& before, const Screen& now) noexcept {
  if (ready_or_searching(before) && ready_or_searching(now)) return false;
  if (before.is(ScreenTag::launch) && now.is(ScreenTag::launch)) return false;
  return true;
}

bool holds_focus(const std::optional<vimra::host::HitId>& focus, vimra::host::HitId id) noexcept {
  return focus && *focus == id;
}

// Puts a text box and its button in the state `busy` asks for: disabled while busy.
void follow_busy(std::optional<vimra::widgets::TextBox>& box, std::optional<vimra::widgets::Button>& button,
                 bool busy) {
  if (box && box->enabled == busy) {
    box->enabled = !busy;
    if (busy) {
      box->focused = false;
      box->hovered = false;
      box->caret_shown = false;
    }
    box->field_stale = true;
  }
  if (button && button->enabled == busy) {
    button->set_enabled(!busy);
    if (busy) {
      button->focused = false;
      button->hovered = false;
    }
    button->face_stale = true;
  }
}

void follow_pair(QorvatApp& app, std::optional<vimra::widgets::TextBox>& box,
                 std::optional<vimra::widgets::Button>& button, bool busy) {
  const bool focused = (box && holds_focus(app.focus, box->hit_id())) ||
                       (button && holds_focus(app.focus, button->hit_id()));
  if (busy && focused) app.set_focus(std::nullopt);
  follow_busy(box, button, busy);
}

}  // namespace

void mark_app_planes_dirty(QorvatApp& app) {
  if (!app.chrome) return;
  for (std::size_t i : {app.app_plane_a, app.app_plane_b}) {
    if (i < app.chrome->planes.size()) app.chrome->planes[i].dirty = true;
  }
}

void screen_upkeep(QorvatApp& app, TickPass& pass) {
  if (app.status_notice) {
    if (!app.notice_screen) {
      app.notice_screen = app.screen;
    } else if (!(*app.notice_screen == app.screen)) {
      app.status_notice.reset();
      app.notice_screen.reset();
      ask_redraw(app, pass, redraw_code::kNoticeGone);
    }
  }

  if (!(app.screen == app.last_screen)) {
    if (real_change(app.last_screen, app.screen)) {
      // A focus given with the new screen (the Launch field after Lock) stays.
      if (!(app.focus && app.focus_screen == app.screen)) app.set_focus(std::nullopt);
      // Otherwise the screen's one text field has the caret, so typing needs no click first.
      focus_lone_text_field(app);
      mark_app_planes_dirty(app);
      ask_redraw(app, pass, redraw_code::kScreenChanged);
    }
    app.last_screen = app.screen;
  }

  const bool launch_busy = app.screen.is_launch(LaunchStatus::Attesting) || app.screen.is_launch(LaunchStatus::Revoked);
  follow_pair(app, app.attest_box(), app.attest_button, launch_busy);
  follow_pair(app, app.add_friend_box(), app.add_friend_button(), app.add_friend_busy);
}

void check_compose_lines(QorvatApp& app, TickPass& pass) {
  const std::size_t lines = app.compose_box ? app.compose_box->line_starts.size() : 1;
  if (lines == app.compose_lines_seen) return;
  app.compose_lines_seen = lines;
  app.needs_redraw = true;
  ask_redraw(app, pass, redraw_code::kComposeLines);
}

}  // namespace qorvat::ui
