#pragma once
// The add-device screen's and Fleet page's seams, and the device-add results
// taken with the words box's text handed in.

#include <vector>

#include "qorvat/app/devices/bind_requests.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::devices {

// Ends any add-device attempt (`end_device_add`).
void reset_search_state(QorvatApp& app);

// The device-add flows on the words box as it is when each result is applied
// ("" without the box).
void apply_bind_requests(QorvatApp& app, std::vector<JoinCandidate> requests);
void apply_device_add_result(QorvatApp& app, zemk::FleetDeviceEvent result);
bool drain_device_add_results(QorvatApp& app);

// Fills the program's seams for these operations that are still empty.
void fill_device_seams(QorvatApp& app);

}  // namespace qorvat::ui::devices
