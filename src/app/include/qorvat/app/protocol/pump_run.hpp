#pragma once
// The protocol pump as the tick runs it: its own steps with those the screens
// fill in (the ring colours, the drains, the toggles and the flows), each timed
// into the step profile.

#include "base/clock.hpp"
#include "qorvat/app/protocol/pump.hpp"

namespace qorvat::app {

struct AppState;

// The protocol pump's timed steps; true when something shown changed.
bool advance_protocol(AppState& app, base::Clock::Monotonic tick_start);

// Timed as "proto: drains", before the screens' drains: every waiting answer
// of the query worker (each timed as "on_query_result") and of the search
// worker (a searching flag whose worker is gone ends), the add-device results
// and the ideas operations' answers. True when something shown changed.
bool pump_drains(AppState& app);

// Timed as "proto: flows", after the screens' flows: the join's results, the
// roster pull's start, the avatar pin rotation, the service's notices, the
// fleet key sync, our fleet's scheme reports, the fleet fold reports, the
// succession checks, the fleet push completion, a fleet key landing for a
// parked roster pull and the roster pull's result.
bool pump_flows(AppState& app);

}  // namespace qorvat::app
