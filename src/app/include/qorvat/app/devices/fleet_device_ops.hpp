#pragma once
// The operations on an add-device attempt and the Fleet page's device lists:
// finishing a bound device, and fetching the devices once in our fleet that
// are no longer members.

#include <span>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/app/devices/device_add_state.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::devices {

// Starts the finishing worker for a bound device, unless one runs or nothing
// is bound: it grows the fleet key's fan-out to the current members (locked
// devices left out) and reports on the device-add channel. Without a session,
// handle proof, device keys or the service's clients no worker starts and the
// attempt stays busy until it is reset.
void finish_device_add(AppState& app);

// Tells the screens to drop the Fleet page's pending confirmations, clears the
// retired rows, then fetches our fleet chain on a thread of its own; the rows
// arrive through the drains step. Nothing is fetched without a handle proof or the service's clients.
void fetch_retired_fleet_rows(AppState& app);

// The devices a chain's genesis and add ops name that are not `members`, once
// each, in chain order.
std::vector<DeviceKey> retired_devices_of(std::span<const zemk::FleetOp> chain, std::span<const zemk::Key32> members);

// The fetch the worker runs: nothing retired when the service holds no chain.
// Errors: the fetch's text, "fleet fold: {}".
RetiredFetch fetch_retired_devices(const zemk::ZemkEndpoint& endpoint, const zemk::Key32& hp, base::Clock& clock);

// Takes the fetch's answer when it came: its rows less the devices the fleet
// settings mark released, or a failure logged and no rows. Whether rows changed.
bool take_retired_rows(AppState& app);

}  // namespace qorvat::app::devices
