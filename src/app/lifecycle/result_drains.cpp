#include "qorvat/app/lifecycle/result_drains.hpp"

#include <string>
#include <variant>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;

void debug(std::string_view message, std::initializer_list<LogValue> values) {
  logging::log_record(logging::Level::debug, message, values);
}

// The name of a query worker's answer, as the log shows it.
struct QueryResultName {
  std::string operator()(const network::Attested&) const { return "Attested"; }
  std::string operator()(const network::Claimed&) const { return "HandleTaken"; }
  std::string operator()(const network::Probed& p) const {
    return std::string("Probed ") + network::probe_verdict_name(p.verdict);
  }
  std::string operator()(const network::Failed& f) const { return "AttestFailed: " + f.text; }
  std::string operator()(const network::DeviceLocked&) const { return "FleetLocked"; }
};

}  // namespace

void apply_query_result(AppState& app, network::QueryResult result, std::optional<std::string> field) {
  // This answer ends the wait; a request its handling sends awaits the next.
  app.handle_reply_awaited = false;
  debug("QUERY: result {}", {LogValue::of_text(std::visit(QueryResultName{}, result))});
  on_query_result(app, std::move(result), std::move(field));
}

bool take_query_results(AppState& app, const HandleFieldReader& field) {
  if (!app.lookup.query) return false;
  bool any = false;
  while (auto result = app.lookup.query->query_rx().try_recv()) {
    any = true;
    apply_query_result(app, std::move(*result), field());
  }
  return any;
}

bool take_worker_results(AppState& app) {
  era::take_era_steps(app);
  // A group result that changes the screen (a founding opening its
  // conversation) asks for the redraw.
  const bool group_shown = take_molecule_jobs(app) && app.needs_redraw;
  if (!app.worker_channels) return group_shown;
  take_clutch_results(app);
  // Avatars, the inbox and the clock verdicts are the drain's (status/).
  // The fleet refreshes' fold reports are the flows step's (fleet_folds.hpp).
  return group_shown;
}

}  // namespace qorvat::app
