#pragma once
// The fleet and phonebook duties of the tick, in their order: the chain-sync
// push of moved lanes to our sibling devices, the once-per-run roster re-push,
// the phonebook's load, publication and persistence, and the history backstop.

#include "base/clock.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Every duty below, each under its own condition.
void fleet_duties(AppState& app, TickPass& pass);

// With an epoch seal, the fleet key, this device's keys, the network thread and
// a sibling contact: finds the lanes of our friendships (not those among our own
// devices) that moved since their last push, records them as pushed, and hands
// one batch of per-lane checkpoints for every reachable sibling to the builder
// on the seal worker.
void chain_sync_push(AppState& app);

// Once per run, with a session, the fleet key and this device's keys: pushes
// the fleet state once more.
void roster_repush(AppState& app);

// With a session: every 300 to 599 s (drawn anew each tick), arms a history
// sweep with the fleet and re-serves undelivered forwards; the first tick runs it.
void history_backstop(AppState& app, base::Clock::Monotonic tick_start);

}  // namespace qorvat::app::sync
