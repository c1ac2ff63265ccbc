/*
 * Supplies the fleet key to pushes, from memory first and then from storage, and forwards three
 * fleet actions to optional seams that do nothing while unset.
 */
#include "qorvat/app/fleet/fleet_spawners.hpp"

#include "qorvat/app/app_state.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::app::sync {

std::optional<::zemk::FleetKey> load_fleet_key(AppState& app) {
  if (auto held = app.services->fleet_key().get()) return held;
  if (app.fleet_key_read_from_vault || !app.storage) return std::nullopt;
  // Set before the read, so storage is tried only once. If that read finds no key, later calls
  // depend on someone putting one into the services' holder.
  app.fleet_key_read_from_vault = true;
  auto stored = ::zemk::FleetKeyStore(*app.storage, "fleet_key").key();
  if (!stored || !*stored) return std::nullopt;
  // The holder gets the key as well, so the next call is answered from memory.
  app.services->fleet_key().set(**stored);
  return std::move(**stored);
}

void spawn_fleet_push(AppState& app) {
  if (app.fleet_seams.fleet_push) app.fleet_seams.fleet_push(app);
}

void arm_history_fleet_sweep(AppState& app, std::string_view reason) {
  if (app.fleet_seams.history_fleet_sweep) app.fleet_seams.history_fleet_sweep(app, reason);
}

void redeliver_fleet_forwards(AppState& app) {
  if (app.fleet_seams.fleet_forwards) app.fleet_seams.fleet_forwards(app);
}

}  // namespace qorvat::app::sync
