// The fleet's background work as the UI thread starts it.

#include "qorvat/app/launch/fleet_starters.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"

namespace qorvat::app {

// The live session's hash comes first; before attestation the lookup query's proof stands in. With
// neither there is no value, and callers such as device_push then do nothing.
std::optional<network::Key32> identity_handle_proof(const AppState& app) {
  if (app.live_session) {
    network::Key32 out{};
    const auto part = app.live_session->parts[kHandleHashPart].span();
    // The copy has no bounds check, so the session part must not be longer than a Key32.
    std::copy(part.begin(), part.end(), out.begin());
    return out;
  }
  if (app.lookup.query) return app.lookup.query->handle_proof();
  return std::nullopt;
}

// The caller gets its own bytes: resetting the identity's seed later does not clear this copy.
std::optional<network::Key32> identity_seed_copy(const AppState& app) {
  if (!app.identity.user_identity_seed) return std::nullopt;
  network::Key32 out{};
  std::ranges::copy(app.identity.user_identity_seed->span(), out.begin());
  return out;
}

namespace {

// Shared gate of the lock and unlock pushes. A missing proof, missing device keys or an unset
// starter ends the push silently, so the caller learns nothing of it.
void device_push(AppState& app, const network::Key32& device,
                 const std::function<void(const network::Key32&, const network::Key32&)>& starter) {
  const std::optional<network::Key32> proof = identity_handle_proof(app);
  if (!proof || app.services->device_keys() == nullptr || !starter) return;
  starter(*proof, device);
}

}  // namespace

void spawn_fleet_lock_push(AppState& app, const network::Key32& device) {
  device_push(app, device, app.launch_starters.fleet_lock_push);
}

void spawn_fleet_unlock_push(AppState& app, const network::Key32& device) {
  device_push(app, device, app.launch_starters.fleet_unlock_push);
}

// Hands over the whole list of locked keys, not a change to it.
void settle_fleet_lock_markers(AppState& app) {
  if (app.launch_starters.settle_lock_markers) app.launch_starters.settle_lock_markers(locked_device_keys(app));
}

// The setting is written first, so that the sync, the push and the local lock state start from a
// list that holds the device. Locking a device twice writes one setting but syncs and pushes both
// times, which lets a repeated call retry a push.
void set_fleet_locked(AppState& app, const network::Key32& device) {
  const std::vector<network::Key32> locked = locked_device_keys(app);
  if (std::find(locked.begin(), locked.end(), device) == locked.end()) {
    set_setting(app, settings_key::fleet_locked(device),
                qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(device.begin(), device.end())));
  }
  spawn_fleet_key_sync(app);
  spawn_fleet_lock_push(app, device);
  apply_fleet_lock_state(app);
}

void spawn_fleet_fetch(AppState& app, const network::Key32& handle_hash) {
  if (app.launch_starters.fleet_fetch) app.launch_starters.fleet_fetch(handle_hash);
}

void spawn_fleet_key_sync(AppState& app) {
  if (app.launch_starters.fleet_key_sync) app.launch_starters.fleet_key_sync();
}

void spawn_avatar_sync(AppState& app) {
  if (app.launch_starters.avatar_sync) app.launch_starters.avatar_sync();
}

// Needs the vault, a live session, a handle proof and an avatar pin in the profile; lacking one of
// them, no sync starts.
void restart_avatar_sync(AppState& app) {
  if (!app.storage || !app.live_session || !identity_handle_proof(app) || !profile_avatar_pin(app)) return;
  spawn_avatar_sync(app);
}

// The snapshot keeps the keys' handle itself, so its holder need not go back to the services for
// it. No value means the device keys are not there, which start_join_by_pairing uses as its test.
std::optional<IdentitySnapshot> snapshot_identity(const AppState& app) {
  auto keys = app.services->device_keys_handle();
  if (!keys) return std::nullopt;
  return IdentitySnapshot{std::move(keys)};
}

}  // namespace qorvat::app
