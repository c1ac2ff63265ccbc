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

}  // namespace qorvat::app
