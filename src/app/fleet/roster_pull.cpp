/*
 * Runs one roster pull at a time on a background thread and hands its result back to the app. The
 * receiver in app.roster_pull_rx doubles as the in-flight mark: start_roster_pull does nothing
 * while it is set, and take_roster_pull polls it without blocking.
 */
#include "qorvat/app/fleet/roster_pull.hpp"

#include <memory>

#include "base/fatal.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app::sync {

void start_roster_pull(AppState& app) {
  if (app.roster_pull_rx) return;
  const std::optional<network::Key32> hp = identity_handle_proof(app);
  if (!hp) return;
  std::optional<::zemk::FleetKey> fleet_key = load_fleet_key(app);
  auto clients = app.services->service_clients();
  if (!fleet_key || !clients) return;
  auto [tx, rx] = base::channel<::zemk::FleetStatePull>();
  app.roster_pull_rx = std::move(rx);
  auto state = std::make_shared<::zemk::FleetStatePullState>(::zemk::FleetStatePullState{
      std::move(tx), *hp, base::Secret<32>(fleet_key->span()),
      clients->endpoint([] { return network::process_time_base().now_ticks(); }), &app.services->clock()});
  const base::EventWake wake = app.event_wake;
  if (!app.thread_starter("", [state, wake] {
        ::zemk::pull_fleet_state_worker(std::move(*state));
        base::post_event(wake, ::zemk::kFleetWakeEvent);
      })) {
    base::fatal("failed to spawn thread");
  }
}

bool take_roster_pull(AppState& app) {
  if (!app.roster_pull_rx) return false;
  auto got = app.roster_pull_rx->try_recv();
  // Only an empty channel means the pull is still running. Any other receive error ends it,
  // returning true without a result.
  if (!got && got.error() == base::RecvError::empty) return false;
  // Cleared before the result handler runs, so the handler may start a new pull.
  app.roster_pull_rx.reset();
  if (got && app.launch_starters.roster_pull_result) app.launch_starters.roster_pull_result(app, std::move(*got));
  return true;
}

}  // namespace qorvat::app::sync
