#pragma once
// The roster pull: the fleet's sealed state fetched from the service's slot
// and opened under the fleet key on a thread of its own, at most one at a time.

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Starts a pull unless one is outstanding; nothing without our handle proof,
// the fleet key or the service's clients.
void start_roster_pull(AppState& app);

// The outstanding pull's result, once it came: the pull is no longer
// outstanding and the result goes to the roster seam. Whether one came.
bool take_roster_pull(AppState& app);

}  // namespace qorvat::app::sync
