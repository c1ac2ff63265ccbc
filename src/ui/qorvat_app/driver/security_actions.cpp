#include "qorvat/ui/qorvat_app/driver/security_actions.hpp"

#include <initializer_list>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

// A press on one of the three two-tap rows: the others are disarmed; true on
// the second press, when the action runs.
bool security_tap(QorvatApp& app, BoolArm& arm) {
  const bool runs = arm.press(Tap{});
  for (BoolArm* other : {&app.self_revoke_armed, &app.wipe_armed, &app.sign_out_armed}) {
    if (other != &arm) other->disarm();
  }
  return runs;
}

// The session ends here and the Launch screen waits for the handle.
void back_to_launch(QorvatApp& app) {
  deattest(app);
  show_launch(app, LaunchStatus::Idle);
  focus_launch_handle(app);
}

}  // namespace

void press_security_slot(QorvatApp& app, std::size_t slot, vimra::host::HostCtx&) {
  const bool identity = app.live_session.has_value();
  if (!identity && slot != kSecurityWipeSlot) return;
  switch (slot) {
    case kSecurityLockSlot:
      for (BoolArm* arm : {&app.self_revoke_armed, &app.wipe_armed, &app.sign_out_armed}) arm->disarm();
      back_to_launch(app);
      logging::info("SECURITY: locked \u2014 session cleared, vault kept; re-type handle to unlock");
      break;
    case kSecurityRevokeSlot:
      if (security_tap(app, app.self_revoke_armed)) run_seam(app, app.dispatch_seams.self_revoke_device);
      break;
    case kSecurityWipeSlot:
      if (security_tap(app, app.wipe_armed)) {
        run_seam(app, app.dispatch_seams.clean_device);
        if (!identity) logging::clear_log();
      }
      break;
    case kSecuritySignOutSlot:
      if (security_tap(app, app.sign_out_armed)) run_seam(app, app.dispatch_seams.request_sign_out);
      break;
    case kSecurityKillSlot:
      back_to_launch(app);
      logging::info("SECURITY: kill \u2014 session cleared, vault kept; ending the process");
      // The close path drains the durable writes and flushes the log first.
      app.quit_requested = true;
      app.quit_cause = "Kill";
      break;
    default: return;
  }
  app.needs_redraw = true;
}

}  // namespace qorvat::ui
