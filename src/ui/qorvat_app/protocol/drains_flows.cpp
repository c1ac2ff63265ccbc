// The pump's drains and flows steps, as far as this program has their work:
// the query and search answers, the add-device results, the log sender's and
// the ideas operations' answers, the add-device words check, the join, the
// roster pull, the avatar pin rotation, the service's notices, our fleet's
// scheme reports, the fleet fold reports, the succession checks, the fleet
// push completion, a fleet key landing for a parked roster pull and the roster
// pull's result.

#include <string>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/app/devices/device_add_results.hpp"
#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"
#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/log_send.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/protocol/identity_flows.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump_screen_steps.hpp"
#include "qorvat/ui/qorvat_app/protocol/toggles_step.hpp"
#include "qorvat/app/fleet/roster_pull_result.hpp"
#include "qorvat/app/protocol/scheme_report.hpp"
#include "qorvat/app/protocol/succession_flow.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"
#include "qorvat/app/fleet/fleet_key_sync.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "qorvat/app/fleet/roster_pull.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

// The query and search answers waiting now, each batch taken whole before
// any is applied; the search answers end with a searching flag whose worker
// has gone.
bool launch_results(QorvatApp& app) {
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
    timed_apply(app, "on_query_result", [&] { apply_query_result(app, std::move(answer)); });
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

}  // namespace

bool drains_step(QorvatApp& app) {
  bool changed = app.lookup.query && launch_results(app);
  changed = devices::drain_device_add_results(app) || changed;
  // The answers of the workers the Ideas, Diagnostics and Fleet pages start.
  if (take_idea_results(app)) {
    note_redraw_request(app, redraw_code::kIdeasResult);
    changed = true;
  }
  if (take_log_send(app)) {
    note_redraw_request(app, redraw_code::kDiagnosticsResult);
    changed = true;
  }
  changed = take_device_release(app) || changed;
  return changed;
}

bool flows_step(QorvatApp& app) {
  bool changed = false;
  if (app.screen.is(ScreenTag::add_device)) {
    const auto& box = app.pair_words_box;
    std::string typed = box && box->enabled ? box->text() : std::string();
    if (typed != app.typed_words) {
      app.typed_words = std::move(typed);
      match_typed_words(app, box ? box->text() : std::string());
      note_redraw_request(app, redraw_code::kAddDeviceWords);
      changed = true;
    }
  }
  changed = take_join_results(app) || changed;
  roster_pull_starter(app);
  changed = rotate_avatar_pin(app) || changed;
  changed = take_service_notices(app) || changed;
  (void)sync::take_fleet_key_sync_done(app);
  if (take_scheme_reports(app)) {
    note_redraw_request(app, redraw_code::kOwnFold);
    changed = true;
  }
  if (take_fold_reports(app)) {
    note_redraw_request(app, redraw_code::kFriendFold);
    changed = true;
  }
  if (run_succession_checks(app)) {
    note_redraw_request(app, redraw_code::kSuccession);
    changed = true;
  }
  sync::take_fleet_push_completion(app);
  (void)land_fleet_key(app);
  if (sync::take_roster_pull(app)) changed = true;
  return changed;
}

void fill_pump_screen_steps(QorvatApp& app) {
  // The pump runs the table of the application it belongs to.
  PumpScreenSteps& s = app.pump_screen_steps;
  s.ring_tiers = ring_tiers_step;
  s.drains = [](AppState& state) { return drains_step(static_cast<QorvatApp&>(state)); };
  s.toggles = [](AppState& state) { return toggles_step(static_cast<QorvatApp&>(state)); };
  s.flows = [](AppState& state) { return flows_step(static_cast<QorvatApp&>(state)); };
}

}  // namespace qorvat::ui
