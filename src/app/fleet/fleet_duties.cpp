#include "qorvat/app/fleet/fleet_duties.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/reach/network_tick.hpp"

namespace qorvat::app::sync {

namespace {

// 300 to 599 whole seconds from one draw.
std::chrono::seconds backstop_interval(AppState& app) {
  const double seconds = (0.5 + 0.5 * unit_draw(app)) * 600.0;
  return std::chrono::seconds(std::max<std::int64_t>(static_cast<std::int64_t>(seconds), 60));
}

}  // namespace

std::size_t LaneKeyHash::operator()(const LaneKey& k) const noexcept {
  return IdHash{}(k.friendship) ^ (IdHash{}(k.participant) * 0x9E3779B97F4A7C15ull);
}

void roster_repush(AppState& app) {
  if (app.roster_repushed || !app.live_session) return;
  if (!load_fleet_key(app) || app.services->device_keys() == nullptr) return;
  app.roster_repushed = true;
  logging::info("FLEET: session roster re-push \u2014 keys settled (settings stay local until edited)");
  spawn_fleet_push(app);
}

void history_backstop(AppState& app, base::Clock::Monotonic tick_start) {
  if (!app.live_session) return;
  const std::chrono::seconds interval = backstop_interval(app);
  if (app.last_backstop && !(tick_start > *app.last_backstop && tick_start - *app.last_backstop > interval)) return;
  app.last_backstop = tick_start;
  arm_history_fleet_sweep(app, "periodic backstop");
  redeliver_fleet_forwards(app);
}

void fleet_duties(AppState& app, TickPass& pass) {
  chain_sync_push(app);
  roster_repush(app);
  peers::phonebook_load(app);
  const base::Clock::Monotonic edge_start = peers::publish_own_record(app);
  peers::phonebook_persist(app, pass.tick_start, edge_start);
  history_backstop(app, pass.tick_start);
}

}  // namespace qorvat::app::sync
