#pragma once
// The bind-request poller of the add-device screen: it lists the join requests
// new devices posted with the discovery service, at once and then every 4 to 8
// seconds or when the service tells of a new one, and posts each listing on
// the device-add channel, waking the event loop.

#include <cstdint>

#include "zemk/fleet_join.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::devices {

// The wake a device-add worker or the poller sends the event loop with a result.
inline constexpr std::uint32_t kDeviceAddWake = 4;

// Makes the device-add channel afresh (a send wakes the event loop) and starts
// the poller on it, ending any earlier one. Nothing starts without this
// device's keys, our handle proof and seed, or the service's clients.
// `pause` is the poller's wait for a notice or its 4 to 8 s time-out between
// listings: the real wait unless the caller brings its own.
// Whether the poller started.
bool start_bind_request_poller(AppState& app, zemk::WakeWaiter pause = zemk::wait_for_wake);

// Raises the running poller's stop flag and forgets it.
void stop_bind_request_poller(AppState& app);

}  // namespace qorvat::app::devices
