/*
 * Asks for a refresh of our own fleet while the settings screen is open, spaced by
 * kFleetRefreshGap, and revives an exhausted roster pull.
 */
#include "qorvat/app/protocol/fleet_refresh_edge.hpp"

#include <optional>

#include "logging/log.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

bool fleet_refresh_edge(AppState& app, base::Clock::Monotonic tick_start) {
  if (!app.screen.is(ScreenTag::settings)) return false;
  if (app.fleet_refreshed_at && tick_start - *app.fleet_refreshed_at < kFleetRefreshGap) return false;
  const std::optional<network::Key32> proof = identity_handle_proof(app);
  if (!proof) return false;
  // Set only after the handle proof is found, so a tick without one leaves the next tick free to
  // try.
  app.fleet_refreshed_at = tick_start;
  if (app.fleet_refresh) app.fleet_refresh({*proof});
  if (app.roster_pull_exhausted && !app.roster_pull_rx) {
    app.roster_pull_due = true;
    app.roster_pull_exhausted = false;
    app.roster_pull_attempts = kRosterRearmAttempts;
    logging::info("FLEET: refold edge re-arming the exhausted roster pull (2 attempts)");
  }
  return true;
}

}  // namespace qorvat::app
