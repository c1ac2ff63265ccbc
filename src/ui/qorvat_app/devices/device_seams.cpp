#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"

#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"

#include <string>
#include <utility>

#include "qorvat/app/devices/device_add_end.hpp"
#include "qorvat/app/devices/bind_listing.hpp"
#include "qorvat/app/devices/device_add_results.hpp"
#include "qorvat/app/devices/fleet_device_ops.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui::devices {

void reset_search_state(QorvatApp& app) { end_device_add(app); }

void apply_bind_requests(QorvatApp& app, std::vector<JoinCandidate> requests) {
  apply_bind_requests(app, std::move(requests), handle_box_text(app));
}

void apply_device_add_result(QorvatApp& app, zemk::FleetDeviceEvent result) {
  apply_device_add_result(app, std::move(result), handle_box_text(app));
}

bool drain_device_add_results(QorvatApp& app) {
  return drain_device_add_results(app, [&app] { return handle_box_text(app); });
}

void fill_device_seams(QorvatApp& app) {
  if (!app.dispatch_seams.finish_device_add) app.dispatch_seams.finish_device_add = finish_device_add;
  if (!app.input_seams.fetch_retired_fleet_rows) {
    app.input_seams.fetch_retired_fleet_rows = [](QorvatApp& app) { fetch_retired_fleet_rows(app); };
  }
  if (!app.input_seams.reset_search_state) {
    app.input_seams.reset_search_state = [](QorvatApp& app) { reset_search_state(app); };
  }
}

}  // namespace qorvat::ui::devices
