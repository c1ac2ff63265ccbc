#pragma once
// The harvest step's first sub-step, the one that runs on every screen: on the
// Settings screen, at most every 45 s, our own fleet is refreshed and a roster
// pull whose attempts ran out is armed again.

#include <chrono>
#include <cstdint>

#include "base/clock.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::chrono::seconds kFleetRefreshGap{45};
// The attempts an exhausted roster pull is armed again with.
inline constexpr std::uint8_t kRosterRearmAttempts = 2;

// Off the Settings screen, within 45 s of the last edge, or without our handle
// proof (the stamp then stays): nothing. Otherwise the stamp moves to
// `tick_start`, our handle proof goes to the application's fleet refresh, and
// an exhausted roster pull with none outstanding is wanted again with two
// attempts ("FLEET: refold edge re-arming the exhausted roster pull (2
// attempts)"). Whether the edge fired.
bool fleet_refresh_edge(AppState& app, base::Clock::Monotonic tick_start);

}  // namespace qorvat::app
