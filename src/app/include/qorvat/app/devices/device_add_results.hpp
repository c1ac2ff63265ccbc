#pragma once
// The device-add channel's results applied on the UI thread: a listing of
// join requests, a device bound into the fleet chain, the finished add, or a
// failure; and the answer of the retired-rows fetch. `words`: the words box's
// text as the screen hands it in, matched against a listing.

#include <functional>
#include <string>
#include <string_view>

#include "zemk/fleet_join.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::devices {

// Applies one result: a listing replaces the offered requests; a bound device
// finishes at once unless its attempt came from a listed request (that device
// finishes by itself); a finished add leaves for the Fleet page with "Device
// added √"; a failure shows "Error: {}". Every result ends the busy state.
void apply_device_add_result(AppState& app, zemk::FleetDeviceEvent result, std::string_view words);

// Takes every waiting result first, then applies them in order, asking for a
// redraw after each: a result taken is applied even when an earlier one of
// the batch dropped the channel. Then takes the retired rows when they came.
// Whether anything was applied. `words` reads the words box as it is before
// each result, which an earlier one may have emptied.
bool drain_device_add_results(AppState& app, const std::function<std::string()>& words);

}  // namespace qorvat::app::devices
