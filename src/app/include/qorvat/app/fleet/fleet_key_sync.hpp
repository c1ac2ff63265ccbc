#pragma once
// The fleet-key sync worker: adopts the fleet key the fan-out holds for this
// device and, when the fleet shrank, mints and fans out a new one (the shrink
// heal), which then signals the pin rotation. One worker at a time: a request
// while one runs is remembered, and the next runs when it ends.

#include <array>
#include <cstdint>
#include <optional>

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Whether the contacts hold a friend: a contact that is no sibling and, when
// `ours` is given, not our own identity (that handle proof).
bool holds_a_friend(const AppState& app, const std::optional<std::array<std::uint8_t, 32>>& ours);

// Starts the worker when the vault is open, a session is live and the handle
// proof, this device's keys and the service's clients are there; while one
// runs, only marks another as wanted.
void start_fleet_key_sync(AppState& app);

// Takes the running worker's end; a sync asked for meanwhile starts now.
// Whether a worker ended.
bool take_fleet_key_sync_done(AppState& app);

}  // namespace qorvat::app::sync
