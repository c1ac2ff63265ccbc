#pragma once
// The resume: from an opened vault to the Ready screen on local state alone,
// then the identity handed to the query worker.

#include "base/clock.hpp"
#include "qorvat/app/state/session_state.hpp"

namespace qorvat::app {

struct AppState;

// Loads the identity's local state from the opened vault (or reports that it
// did not open) and shows the Ready screen; then hands the session roots to
// the query worker. Runs on the UI thread, once per vault opening.
void resume(AppState& app, const SessionRoots& roots, VaultOpenResult opened, base::Clock::Monotonic load_start);

}  // namespace qorvat::app
