#pragma once
// The one fleet push slot: every push of the fleet state (the roster rows and,
// when the store is loaded, the settings rows) runs on a thread of its own, one
// at a time. A push asked for while one runs sets push-again; once the running
// push reports back, the tick starts one more, which gathers what is current
// then. So a push gathered earlier never lands after one gathered later.

#include <vector>

#include "zemk/fstate.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// What asked for a push: the roster duties push silently and only with roster
// rows; a settings change pushes with or without them and logs its outcome
// ("SETTINGS: ..." lines).
enum class FleetPushKind : std::uint8_t { roster, settings };

// The fleet roster rows of this device: one per friend (siblings are never
// listed), in contact order, then one tombstone per booted friend that is not
// a friend again, in the booted list's order.
std::vector<::zemk::RosterRow> collect_fleet_roster(const AppState& app);

// Gathers a push job and starts it, or marks push-again while a push runs.
void start_fleet_push(AppState& app, FleetPushKind kind);

// The tick's look at the running push: once it reported back (or its thread is
// gone) the slot is free, and a push-again starts the next push. True when a
// push ended.
bool take_fleet_push_completion(AppState& app);

}  // namespace qorvat::app::sync
