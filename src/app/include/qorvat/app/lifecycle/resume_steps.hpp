#pragma once
// The two duties that open the tick: taking in the result of the vault opening
// and running the resume with it, and the one-second presence time-out of a
// freshly opened conversation. Each answers whether what is shown changed.

#include "base/clock.hpp"

namespace qorvat::app {

struct AppState;

// Without blocking: a result (or the worker's end without one, as the Vault
// error "the vault-open worker died") runs the resume; nothing yet changes nothing.
bool resume_handoff(AppState& app);

// At or after a second past the question: a contact still shown online that has
// not answered since is shown offline.
bool presence_timeout(AppState& app, base::Clock::Monotonic tick_start);

}  // namespace qorvat::app
