// The roster pull's result: parking, exhaustion, the key sync before a
// re-seal, and the adoption of a pulled state.

#include "qorvat/app/fleet/roster_pull_result.hpp"

#include <utility>

#include "logging/log.hpp"
#include "qorvat/storage/fleet_settings.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/fleet/roster_adoption.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/fleet_key_sync.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

// Whether the failure is the slot not opening under the key we hold.
bool pull_unsealable(const ::zemk::FleetStateError& why) {
  return why.kind == ::zemk::FleetStateError::Kind::wrong_key;
}

// Whether our local state holds a friend worth sealing into the slot.
bool pull_worth_sealing(const AppState& app) {
  return sync::holds_a_friend(app, app.live_session ? identity_handle_proof(app) : std::nullopt);
}

void pull_park_or_exhaust(AppState& app) {
  if (app.roster_pull_attempts > 0) {
    --app.roster_pull_attempts;
    app.roster_pull_parked.emplace(app.services->fleet_key().get());
    info("FLEET: roster pull failed \u2014 parked until a fresh fleet key lands ({} attempt(s) left)",
         {LogValue::of_unsigned(app.roster_pull_attempts)});
    return;
  }
  app.roster_pull_exhausted = true;
  info("FLEET: roster pull retries exhausted \u2014 the 45s refold edge re-arms it (fleet events help sooner when the "
       "socket is up)");
}

// A slot that does not open while we hold friends. Under a key that was just
// synced it is the fleet's slot that is lost: re-sealed from local state.
// Otherwise the key is synced first and the slot pulled again; a device that
// cannot sync fails the pull like any other failure.
void pull_unsealed(AppState& app) {
  const RosterPullResync was = std::exchange(app.roster_pull_resync, RosterPullResync::none);
  if (was == RosterPullResync::synced) {
    info("FLEET: the slot cannot be decrypted under the current key \u2014 pushing to re-seal it from local state "
         "rather than re-reading bytes nobody can open");
    sync::spawn_fleet_push(app);
    app.roster_pull_due = true;
    return;
  }
  if (was == RosterPullResync::syncing) {
    app.roster_pull_resync = was;  // the sync asked for already runs
    return;
  }
  sync::start_fleet_key_sync(app);
  if (!app.fleet_key_sync_done) return pull_park_or_exhaust(app);
  app.roster_pull_resync = RosterPullResync::syncing;
  info("FLEET: the slot cannot be decrypted under the current key \u2014 syncing the fleet key from the fan-out and "
       "pulling again before any re-seal");
}

}  // namespace

bool land_fleet_key(AppState& app) {
  bool landed = false;
  if (app.roster_pull_parked && app.services->fleet_key().get() != *app.roster_pull_parked) {
    app.roster_pull_parked.reset();
    app.roster_pull_due = true;
    info("FLEET: fleet key landed \u2014 re-firing the parked roster pull");
    landed = true;
  }
  if (app.roster_pull_resync == RosterPullResync::syncing && !app.fleet_key_sync_done) {
    app.roster_pull_resync = RosterPullResync::synced;
    app.roster_pull_due = true;
    landed = true;
  }
  return landed;
}

void fill_roster_pull_seam(AppState& app) {
  if (app.launch_starters.roster_pull_result) return;
  app.launch_starters.roster_pull_result = apply_roster_pull_result;
}

void apply_roster_pull_result(AppState& app, ::zemk::FleetStatePull pulled) {
  if (!pulled) {
    if (pull_unsealable(pulled.error()) && pull_worth_sealing(app)) return pull_unsealed(app);
    app.roster_pull_resync = RosterPullResync::none;
    return pull_park_or_exhaust(app);
  }
  app.roster_pull_attempts = 0;
  app.roster_pull_exhausted = false;
  app.roster_pull_parked.reset();
  app.roster_pull_resync = RosterPullResync::none;
  adopt_fleet_settings(app, *pulled);
  (void)adopt_fleet_roster(app, pulled->roster);
}

void adopt_fleet_settings(AppState& app, ::zemk::FleetStateDocument& pulled) {
  if (!app.settings) {
    if (!app.storage || !identity_handle_proof(app) || !ensure_settings_loaded(app)) return;
  }
  const bool changed =
      storage::merge_settings_into_app(*app.settings, std::move(pulled.globals), std::move(pulled.devices));
  (void)apply_fleet_lock_state(app);
  if (!changed || !app.settings) return;
  if (app.storage) {
    (void)app.seal_worker.post(storage::persist_settings_after_merge(
        app.storage, app.settings->globals, storage::clone_setting_rows(app.settings->devices)));
  }
  apply_settings(app);
  profile_name(app);
  if (const std::optional<AvatarPin> pin = profile_avatar_pin(app)) publish_avatar_pin(app, *pin);
  restart_avatar_sync(app);
  info("SETTINGS: adopted fleet changes");
}

}  // namespace qorvat::app
