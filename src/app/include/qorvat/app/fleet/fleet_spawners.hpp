#pragma once
// The fleet key as the fleet duties see it, and the fleet work they start
// through the seams of FleetSeams.

#include <optional>
#include <string_view>

#include "zemk/fanout.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// The fleet key held in memory; without one, once per run, the key stored in
// the vault entry "fleet_key" (then held in memory). None when neither has it.
std::optional<::zemk::FleetKey> load_fleet_key(AppState& app);

// Pushes the fleet state from a background thread.
void spawn_fleet_push(AppState& app);
// Arms a history sweep of every conversation with the sibling devices.
void arm_history_fleet_sweep(AppState& app, std::string_view reason);
// Re-serves undelivered fleet forwards and pushes changed lanes.
void redeliver_fleet_forwards(AppState& app);

}  // namespace qorvat::app::sync
