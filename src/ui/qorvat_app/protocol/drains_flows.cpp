// The pump's drains and flows steps that reach the screens: the log sender's
// and the device release's answers the Diagnostics and Fleet pages wait for,
// the add-device words check, and what the handle field holds for the pump's
// own drains and flows.

#include <optional>
#include <string>

#include "qorvat/ui/qorvat_app/devices/countersign.hpp"
#include "qorvat/ui/qorvat_app/devices/departure.hpp"
#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/log_send.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump_screen_steps.hpp"
#include "qorvat/ui/qorvat_app/protocol/toggles_step.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

bool drains_step(QorvatApp& app) {
  bool changed = false;
  if (take_log_send(app)) {
    note_redraw_request(app, redraw_code::kDiagnosticsResult);
    changed = true;
  }
  changed = take_device_release(app) || changed;
  changed = devices::take_sign_out_result(app) || changed;
  changed = devices::take_countersign_result(app) || changed;
  return changed;
}

bool flows_step(QorvatApp& app) {
  if (!app.screen.is(ScreenTag::add_device)) return false;
  const auto& box = app.pair_words_box;
  std::string typed = box && box->enabled ? box->text() : std::string();
  if (typed == app.typed_words) return false;
  app.typed_words = std::move(typed);
  match_typed_words(app, box ? box->text() : std::string());
  note_redraw_request(app, redraw_code::kAddDeviceWords);
  return true;
}

void fill_pump_screen_steps(QorvatApp& app) {
  // The pump runs the table of the application it belongs to.
  PumpScreenSteps& s = app.pump_screen_steps;
  s.ring_tiers = ring_tiers_step;
  s.drains = [](AppState& state) { return drains_step(static_cast<QorvatApp&>(state)); };
  s.toggles = [](AppState& state) { return toggles_step(static_cast<QorvatApp&>(state)); };
  s.flows = [](AppState& state) { return flows_step(static_cast<QorvatApp&>(state)); };
  s.handle_field = [](const AppState& state) { return handle_field(static_cast<const QorvatApp&>(state)); };
}

}  // namespace qorvat::ui
