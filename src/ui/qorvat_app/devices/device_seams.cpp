#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"

#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"

#include <string>
#include <utility>

#include "qorvat/app/devices/device_add_end.hpp"
#include "qorvat/app/devices/bind_listing.hpp"
#include "qorvat/app/devices/device_add_results.hpp"
#include "qorvat/app/devices/fleet_device_ops.hpp"
#include "qorvat/app/network_events/depart_follow_ups.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/devices/boot.hpp"
#include "qorvat/ui/qorvat_app/devices/countersign.hpp"
#include "qorvat/ui/qorvat_app/devices/departure.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"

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

namespace {

// The name the Fleet page shows for `device`, as the approve action passes it.
std::string row_name(QorvatApp& app, const Key32& device) {
  for (const sync::FleetPageRow& row : sync::fleet_page_rows(app)) {
    if (row.device == device) return row.name;
  }
  return app::departing_device_name(app, device);
}

// The release at the service the program's clients reach, with its clock.
DeviceReleaser service_releaser(QorvatApp& app) {
  return [services = app.services](std::shared_ptr<const zemk::DeviceSigner> keys, Key32 proof,
                                   Key32 device) -> std::expected<void, std::string> {
    const auto clients = services->service_clients();
    if (!clients || !keys) return std::unexpected(std::string("no service"));
    return build_device_release_frame(clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                                      *keys, proof, device, services->clock());
  };
}

}  // namespace

void fill_device_seams(QorvatApp& app) {
  DispatchSeams& d = app.dispatch_seams;
  if (!d.request_sign_out) d.request_sign_out = request_sign_out;
  if (!d.boot_contact) d.boot_contact = [](QorvatApp& app, std::size_t) { boot_contact(app); };
  if (!d.self_revoke_device) d.self_revoke_device = self_revoke_device;
  if (!d.handle_departure_request) {
    d.handle_departure_request = [](QorvatApp& app, const Key32& device, std::uint8_t intent) {
      handle_departure_request(app, device, row_name(app, device), intent);
    };
  }
  if (!d.build_device_release_frame) d.build_device_release_frame = service_releaser(app);
  if (!app.input_seams.check_departure_words) app.input_seams.check_departure_words = check_departure_words;
  if (!app.dispatch_seams.finish_device_add) app.dispatch_seams.finish_device_add = finish_device_add;
  if (!app.input_seams.fetch_retired_fleet_rows) {
    app.input_seams.fetch_retired_fleet_rows = [](QorvatApp& app) { fetch_retired_fleet_rows(app); };
  }
  if (!app.input_seams.reset_search_state) {
    app.input_seams.reset_search_state = [](QorvatApp& app) { reset_search_state(app); };
  }
}

}  // namespace qorvat::ui::devices
