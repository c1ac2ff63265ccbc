#pragma once
// The connectivity poller's flags as the tick takes them.

namespace qorvat::app {

struct AppState;

// Takes the connectivity poller's flags; whether the online state changed.
bool poll_connectivity(AppState& app);

}  // namespace qorvat::app
