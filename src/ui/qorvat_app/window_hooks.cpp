// The application's side of the window: closing, quitting, focus, geometry and
// the window events the host hands over.

#include <utility>

#include "logging/log.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/ui/qorvat_app/debug_chord.hpp"
#include "qorvat/ui/qorvat_app/input/clicks.hpp"
#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/group_sends.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_paint.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
namespace widgets = vimra::widgets;

void QorvatApp::close_path() {
  if (status_poller) status_poller->stop();
  save_open_draft(*this);
  post_every_queued_group_send(*this);
  post_refused_persists(*this);
  drain_durable_writes(*this);
  // A live call's engine ends its lines and its spool before the workers go.
  wave_ui::stop_and_join_engine(*this);
  // The writers store what they still hold and end.
  message_writer.stop();
  conv_state_writer.stop();
  chains_writer.stop();
  // The workers finish what they still hold; a write they raise on the way is waited for too.
  seal_worker.finish();
  braid_worker.finish();
  if (spool_writer) spool_writer->finish();
  durable_writes->wait_drained();
  // The ceremony's detached workers hold nothing durable: they are left to end
  // with the process, their results unsent.
  const std::vector<std::string> abandoned = detached_workers->abandon();
  if (!abandoned.empty()) {
    std::string names;
    for (const std::string& n : abandoned) names += (names.empty() ? "" : ", ") + n;
    logging::info("EXIT: {} detached worker(s) abandoned ({}) — nothing durable waits on them",
                  {logging::LogValue::of_unsigned(abandoned.size()), logging::LogValue::of_text(names)});
  }
  logging::flush_log();
}

bool QorvatApp::on_close() {
  const bool explicit_quit = quit_requested || shift_held;
  const std::string_view cause = std::exchange(quit_cause, std::string_view());
  quit_requested = false;
  if (explicit_quit) {
    logging::info("EXIT: deliberate quit ({}) \u2014 bypassing resident hide",
                  {logging::LogValue::of_text(std::string(cause.empty() ? "shift+close / Shift+Escape" : cause))});
  } else if (resident) {
    platform::window_visible = false;
    logging::info("RESIDENT: window hidden on close \u2014 still running; launch qorvat again to surface it");
    return true;
  }
  close_path();
  // The "x" chord's wipe waits until nothing more is written.
  if (std::exchange(wipe_after_close, false)) wipe_and_leave(*this);
  return false;
}

// The system's request to end takes the quit path whatever `resident` says.
void QorvatApp::on_terminate() { close_path(); }

void QorvatApp::on_surfaced() { platform::window_visible = true; }

std::optional<host::ChromeEvent> QorvatApp::convert_window_event(const vimra::WindowEvent& event,
                                                                 const host::HostCtx& ctx) {
  return host::to_chrome_event(event, ctx.pointer_x, ctx.pointer_y);
}

void QorvatApp::on_viewport_changed(host::HostCtx& ctx) {
  if (chrome) chrome->on_viewport_changed(ctx.viewport, ctx.maximised);
  place_widgets(*this, ctx);
  // The profile rows follow the new size once init has made them.
  if (!profile_rows.empty()) layout_profile_fields(*this, ctx);
  needs_redraw = true;
}

host::CursorCode QorvatApp::cursor_at(host::HostCtx& ctx, float x, float y) {
  if (!ctx.maximised) {
    const host::CursorCode band = host::zone_cursor(host::resize_edge_at(ctx.viewport, x, y));
    if (band != host::kCursorArrow) return band;
  }
  const host::HitId under = chrome ? chrome->hit_at(x, y) : host::kNoHit;
  if (chrome && chrome->is_chrome_button(under)) return host::kCursorHand;
  // Over a field that takes typed text the pointer shows where the caret would go.
  if (pointer_over_text && under != host::kNoHit && under == hovered_hit) return host::kCursorText;
  return host::zone_cursor(host::resize_edge_at(ctx.viewport, x, y));
}

}  // namespace qorvat::ui
