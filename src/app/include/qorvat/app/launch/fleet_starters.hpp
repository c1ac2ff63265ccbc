#pragma once
// Starting the fleet's background work from the UI thread: each starter checks
// what its work needs and hands it to the program's starter (LaunchStarters);
// without one nothing starts.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::app {

struct AppState;

// The identity's handle proof: the live session's, else the one the query
// worker recorded at attestation.
std::optional<network::Key32> identity_handle_proof(const AppState& app);
// The identity seed as a plain value for a worker's job record; none before
// the identity is loaded.
std::optional<network::Key32> identity_seed_copy(const AppState& app);

// The lock and unlock pushes of a fleet device; nothing without a handle proof
// or this device's keys.
void spawn_fleet_lock_push(AppState& app, const network::Key32& device);
void spawn_fleet_unlock_push(AppState& app, const network::Key32& device);
// Settles the stored lock markers with the fleet.
void settle_fleet_lock_markers(AppState& app);
// Marks `device` locked (unless its marker is there already), then in every
// case starts the fleet key sync and the lock push and applies the markers.
void set_fleet_locked(AppState& app, const network::Key32& device);

void spawn_fleet_fetch(AppState& app, const network::Key32& handle_hash);
void spawn_fleet_key_sync(AppState& app);
void spawn_avatar_sync(AppState& app);
// The avatar sync again after settings were adopted: only with the vault open,
// a live session, our handle proof and a 64-byte "profile.avatar_pin".
void restart_avatar_sync(AppState& app);

// What a worker acting for the identity gets: this device's keys; none before
// they are installed.
struct IdentitySnapshot {
  std::shared_ptr<const zemk::DeviceSigner> keys;
};
std::optional<IdentitySnapshot> snapshot_identity(const AppState& app);

}  // namespace qorvat::app
