#pragma once
// The succession checks of the flows step: a friend whose chain came back
// under another genesis is checked against the service's succession record;
// a verified successor moves the friend's genesis pin and lifts the
// superseded mark.

namespace qorvat::app {

struct AppState;

// Starts a check for each queued identity not already being checked (nothing
// without the service's clients), then applies every verdict waiting. True
// when a contact changed.
bool run_succession_checks(AppState& app);

}  // namespace qorvat::app
