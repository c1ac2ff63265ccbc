// The per-pass hook: the steps of the tick in their order, the pump, and the
// profile of both.

#include "qorvat/app/lifecycle/connectivity.hpp"
#include "qorvat/app/settings/audio_settings.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/ui/qorvat_app/chrome_notices.hpp"
#include "qorvat/app/conversations/conversation_upkeep.hpp"
#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/ui/qorvat_app/input/file_drop.hpp"
#include "qorvat/app/launch/binding_party_view.hpp"
#include "qorvat/app/launch/unattended_switch.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"
#include "qorvat/app/fleet/pairing_signals.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"
#include "qorvat/app/lifecycle/resume_steps.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"
#include "qorvat/app/fleet/fleet_duties.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

bool QorvatApp::tick(vimra::host::HostCtx& ctx) {
  base::Clock& c = clock();
  TickPass pass{c.monotonic_now()};

  if (resume_handoff(*this)) pass.dirty = true;
  if (presence_timeout(*this, pass.tick_start)) pass.dirty = true;
  drafts_tick(*this, pass.tick_start, ctx.text);
  calibration_intake(*this, pass);
  tick_count += 1;
  storage_notices(*this, pass);
  chrome_backdrop(*this);
  delete_for_everyone(*this, pass);
  sync::fleet_duties(*this, pass);
  screen_upkeep(*this, pass);
  binding_party_step(*this, pass);
  pairing_signals(*this, pass);
  const float dt = frame_motion(*this, pass);
  live_labels_step(*this, pass);
  scroll_motion(*this, ctx, pass, dt);
  log_viewer_poll(*this, pass);
  update_step(*this, pass);
  screen_intake(*this, ctx, pass);
  take_keep_results(*this, pass);
  audio_settings_intake(*this);
  save_result_intake(*this, pass);
  export_result_intake(*this, pass);
  avatar_drop_intake(*this, pass);
  if (take_unattended_proof(*this)) ask_redraw(*this, pass, redraw_code::kUnattendedSwitch);
  restart_step(*this);
  check_compose_lines(*this, pass);

  // Until the pump and the drain take them, the tick takes in the connectivity
  // flags and the worker results the drain does not empty yet.
  if (poll_connectivity(*this)) ask_redraw(*this, pass, redraw_code::kConnectivity);
  if (take_worker_results(*this)) ask_redraw(*this, pass, redraw_code::kOwnAvatar);

  const auto pump_start = c.monotonic_now();
  const bool pumped = advance_protocol(*this, pass.tick_start);
  const auto pump_end = c.monotonic_now();
  add_step_time(*this, "advance_protocol (whole)", span_ms(pump_start, pump_end));
  pass.dirty = pass.dirty || pumped;
  const auto tick_end = c.monotonic_now();
  add_step_time(*this, "tick (whole)", span_ms(pass.tick_start, tick_end));
  count_tick_profile(*this, pass.tick_start, tick_end, pump_end - pump_start);

  // At most one redraw a displayed frame; a held one counts as no dirty tick.
  const bool redraw = pace_redraw(*this, tick_end, pass.dirty || pass.blinked);
  count_into_window(*this, pass.tick_start, pass.dirty && !redraw_held);
  needs_redraw = needs_redraw || pass.dirty;
  if (redraw && ctx.window != nullptr) ctx.window->request_redraw();
  return redraw;
}

}  // namespace qorvat::ui
