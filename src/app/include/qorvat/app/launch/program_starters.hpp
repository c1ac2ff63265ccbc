#pragma once
// The program's own starters of the fleet's background work, put in where the
// application left them empty.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "base/channel.hpp"
#include "base/event_wake.hpp"

namespace qorvat::app {

struct AppState;
struct FleetEvent;

// Fills the launch starters whose work the program has and that are still
// empty: the key-bundle declaration (over the service's clients, on a thread of
// its own; nothing without clients), the roster pull's result, the join by
// pairing words (the join worker) with its confirmation waiter, and the
// subscription to the service's notices.
void fill_program_starters(AppState& app);

// How long the notice subscription waits before it opens a connection that
// ended or failed again: 20 s times (0.5 + 0.5 u), u uniform in [0, 1) from a
// 64-bit random value, so between 10 s and just under 20 s, drawn afresh each time.
std::chrono::milliseconds notice_reconnect_delay(std::uint64_t random);

// Opens the service's notice socket on the service's runtime and puts every
// "release", "fleet", "fstate" and "friendship" notice on `events` (waking the
// UI thread), opening it again after notice_reconnect_delay whenever it ends,
// until `stop` is set. Without the service's clients nothing opens.
void start_fleet_subscription(AppState& app, base::Sender<FleetEvent> events, std::shared_ptr<std::atomic<bool>> stop,
                              base::EventWake wake);

}  // namespace qorvat::app
