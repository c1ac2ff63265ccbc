// The pump's drains and flows that need nothing of the screens but what the
// handle field holds: the workers' answers and the identity and fleet flows.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qorvat/app/app_state.hpp"
#include "qorvat/app/devices/device_add_results.hpp"
#include "qorvat/app/fleet/fleet_key_sync.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "qorvat/app/fleet/roster_pull.hpp"
#include "qorvat/app/fleet/roster_pull_result.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/protocol/identity_flows.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/app/protocol/scheme_report.hpp"
#include "qorvat/app/protocol/succession_flow.hpp"

namespace qorvat::app {
namespace {

// What the handle field holds now, as the screens report it.
std::optional<std::string> handle_field(const AppState& app) {
  const auto& read = app.pump_screen_steps.handle_field;
  return read ? read(app) : std::nullopt;
}

// The query and search answers waiting now, each batch taken whole before
// any is applied; the search answers end with a searching flag whose worker
// has gone.
bool launch_results(AppState& app) {
  network::HandleQuery& query = *app.lookup.query;
  std::vector<network::QueryResult> answers;
  while (auto answer = query.query_rx().try_recv()) answers.push_back(std::move(*answer));
  std::vector<network::SearchResult> found;
  bool search_gone = false;
  for (;;) {
    auto result = query.search_rx().try_recv();
    if (!result) {
      search_gone = result.error() == base::RecvError::closed;
      break;
    }
    found.push_back(std::move(*result));
  }
  for (network::QueryResult& answer : answers) {
    timed_apply(app, "on_query_result", [&] { apply_query_result(app, std::move(answer), handle_field(app)); });
    note_redraw_request(app, redraw_code::kQueryResult);
  }
  for (network::SearchResult& result : found) {
    peers::apply_search_result(app, std::move(result));
    note_redraw_request(app, redraw_code::kSearchResult);
  }
  const bool ended = search_gone && peers::end_orphaned_search(app);
  if (ended) note_redraw_request(app, redraw_code::kSearchResult);
  return !answers.empty() || !found.empty() || ended;
}

// Asks for a redraw at `site` when `taken`; returns `taken`.
bool redraw_if(AppState& app, bool taken, std::uint32_t site) {
  if (taken) note_redraw_request(app, site);
  return taken;
}

}  // namespace

bool pump_drains(AppState& app) {
  bool changed = app.lookup.query && launch_results(app);
  changed = devices::drain_device_add_results(app, [&app] { return handle_field(app).value_or(std::string()); }) ||
            changed;
  // The answers of the workers the Ideas page starts.
  changed = redraw_if(app, take_idea_results(app), redraw_code::kIdeasResult) || changed;
  return changed;
}

bool pump_flows(AppState& app) {
  bool changed = take_join_results(app);
  roster_pull_starter(app);
  changed = rotate_avatar_pin(app) || changed;
  changed = take_service_notices(app) || changed;
  (void)sync::take_fleet_key_sync_done(app);
  changed = redraw_if(app, take_scheme_reports(app), redraw_code::kOwnFold) || changed;
  changed = redraw_if(app, take_fold_reports(app), redraw_code::kFriendFold) || changed;
  changed = redraw_if(app, run_succession_checks(app), redraw_code::kSuccession) || changed;
  sync::take_fleet_push_completion(app);
  (void)land_fleet_key(app);
  if (sync::take_roster_pull(app)) changed = true;
  return changed;
}

}  // namespace qorvat::app
