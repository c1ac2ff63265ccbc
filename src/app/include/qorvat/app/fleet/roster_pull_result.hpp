#pragma once
// The roster pull's result in the flows step, after the fleet push chaining.
// A round of pulls starts with some attempts; a failed pull parks until the
// fleet key changes, or ends the round as exhausted when no attempt is left.
// A slot that does not open under our key while we have friends to seal is
// most often a stale key of ours: the fleet key is synced from the fan-out and
// the slot pulled again first, and only a pull under that freshly synced key
// that still fails re-seals the slot from local state. A pulled state ends the
// round; its settings are adopted, then its roster.

#include "zemk/fleet_sync.hpp"
#include "zemk/fstate.hpp"

namespace qorvat::app {

struct AppState;

// A parked pull is wanted again once the held fleet key differs from the one
// it was parked with (no key counts as a value of its own); a pull that waits
// on a fleet-key sync is wanted again once no sync runs. Whether either came.
bool land_fleet_key(AppState& app);

// Fills the roster_pull_result seam with apply_roster_pull_result unless a
// test gave another.
void fill_roster_pull_seam(AppState& app);

// Applies the outstanding pull's one result.
void apply_roster_pull_result(AppState& app, ::zemk::FleetStatePull pulled);

// The pulled settings: the store is loaded first when it is not (nothing
// without the vault or an identity); the setting rows and device maps are
// merged, the fleet lock state applied, and a store that changed is saved and
// applied again.
void adopt_fleet_settings(AppState& app, ::zemk::FleetStateDocument& pulled);

}  // namespace qorvat::app
