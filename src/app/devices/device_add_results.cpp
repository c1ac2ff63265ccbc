/*
 * Applies the events of the request watcher and the finishing worker to AppState. A bound device
 * either waits or goes straight to finish_device_add, whose worker answers on the same channel;
 * that answer then ends the add in apply_added. Results of the retired device fetch are picked up
 * in the same drain.
 */
#include "qorvat/app/devices/device_add_results.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/devices/bind_listing.hpp"
#include "qorvat/app/devices/bind_requests.hpp"
#include "qorvat/app/devices/device_add_end.hpp"
#include "qorvat/app/devices/fleet_device_ops.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app::devices {
namespace {

using text::ui_key;
using text::ui_text;

void apply_bound(AppState& app, const DeviceKey& device) {
  // Busy must be cleared and device_bound set before finish_device_add, which returns at once
  // otherwise.
  app.device_add_busy = false;
  app.device_bound = true;
  app.bound_device = device;
  std::string name;
  if (app.live_session && app.identity.user_identity_seed) {
    name = zemk::device_name_words(device, app.identity.user_identity_seed->span());
  }
  // An add begun from a request stops here with device_bound still set, so a later
  // finish_device_add passes its guard.
  if (app.device_add_from_request) {
    app.add_device_status = ui_text(ui_key<310>(name)).to_string();
    return;
  }
  app.add_device_status = ui_text(ui_key<311>(name)).to_string();
  finish_device_add(app);
}

void apply_added(AppState& app) {
  app.device_add_busy = false;
  end_device_add(app);
  fetch_retired_fleet_rows(app);
  app.screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
  show_notice(app, ui_text(ui_key<312>()).to_string());
  std::vector<zemk::RosterRow> roster = sync::collect_fleet_roster(app);
  const std::optional<DeviceKey> hp = identity_handle_proof(app);
  // The work after binding needs a live session, the handle proof, a store and device keys;
  // without one of them the roster is dropped. The refresh below needs only the proof.
  if (app.live_session && hp && app.services->store_for_identity() && app.services->device_keys() &&
      app.start_post_bind) {
    app.start_post_bind(app, std::move(roster));
  }
  if (hp && app.fleet_refresh) app.fleet_refresh({*hp});
}

}  // namespace

void apply_device_add_result(AppState& app, zemk::FleetDeviceEvent result, std::string_view words) {
  switch (result.kind) {
    case zemk::FleetDeviceEvent::Kind::requests: apply_bind_requests(app, std::move(result.requests), words); return;
    case zemk::FleetDeviceEvent::Kind::added: apply_bound(app, result.device); return;
    case zemk::FleetDeviceEvent::Kind::rewrapped: apply_added(app); return;
    case zemk::FleetDeviceEvent::Kind::failed: break;
  }
  // A failure clears busy but leaves device_bound as it was, so a bound device can be finished by
  // another call.
  app.device_add_busy = false;
  app.add_device_status = ui_text(ui_key<313>(result.text)).to_string();
}

bool drain_device_add_results(AppState& app, const std::function<std::string()>& words) {
  // The queue is emptied before anything is applied, because a rewrapped event replaces
  // app.device_add_results. Events already taken are still applied after that.
  std::vector<zemk::FleetDeviceEvent> batch;
  while (auto result = app.device_add_results.rx.try_recv()) batch.push_back(std::move(*result));
  for (zemk::FleetDeviceEvent& result : batch) {
    apply_device_add_result(app, std::move(result), words());
    note_redraw_request(app, redraw_code::kDeviceAddResult);
  }
  bool changed = !batch.empty();
  // Retired rows have their own channel but post the same kDeviceAddWake, so they are collected
  // here even when the batch is empty.
  if (take_retired_rows(app)) {
    note_redraw_request(app, redraw_code::kDeviceAddResult);
    changed = true;
  }
  return changed;
}

}  // namespace qorvat::app::devices
