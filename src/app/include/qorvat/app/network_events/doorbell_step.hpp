#pragma once
// What the drain does for friends whose messages do not arrive: a friend with
// a message given up is pinged afresh by the next network tick, and a friend
// with a message due that has been silent for 90 s is rung through the
// discovery service's doorbell, at most every 300 s.

#include <chrono>

#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::chrono::seconds kDoorbellSilence{90};
inline constexpr std::chrono::seconds kDoorbellRepeat{300};

// Clears the ping marks of the first contact of each given-up friendship.
void reset_given_up_pings(AppState& app, const StatusCall& call);
// Rings each silent contact among the call's friendships with a message due
// (only once our device keys are loaded).
void ring_silent_friends(AppState& app, const StatusCall& call);

}  // namespace qorvat::app
