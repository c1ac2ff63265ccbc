#pragma once
// The Fleet page's buttons: "Add device" and, for each of the first eight
// rows, Bridge, copy the key, Release, Revoke, Reinstate, Approve departure
// and Rename. Revoke and Reinstate end this device's session and wait on the
// Launch screen for the handle; Release publishes on a worker whose answer
// the tick applies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// Slot `slot` of the Fleet page; a row slot past the rows does nothing.
void press_fleet_slot(QorvatApp& app, std::size_t slot, vimra::host::HostCtx& ctx);

// The rows that are not this device, not retired, not `device` and not locked
// by a fleet lock marker in `locked`.
std::size_t count_other_active_devices(std::span<const sync::FleetPageRow> rows,
                                       const std::array<std::uint8_t, 32>& device,
                                       std::span<const std::array<std::uint8_t, 32>> locked);

// Takes the release worker's answer: logged, the device's release written
// and the device no longer retired, or the failure shown. Whether one came.
bool take_device_release(QorvatApp& app);

}  // namespace qorvat::ui
