/*
 * Takes the fleet scheme reports waiting on the app's channel and holds the newest in the app
 * state, answering true only when it differs from the one held, which is what earns a redraw.
 */
#include "qorvat/app/protocol/scheme_report.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_schemes.hpp"

namespace qorvat::app {

// A report that differs in member_count alone counts as the same, so it is neither logged nor
// held.
bool same_scheme_report(const SchemeReport& a, const SchemeReport& b) {
  return a.floor == b.floor && a.members == b.members && a.chain_locked == b.chain_locked;
}

bool take_scheme_reports(AppState& app) {
  if (!app.scheme_report_rx) return false;
  // Reports queue up between pumps: with three waiting, the first two are dropped uncompared.
  std::optional<SchemeReport> newest;
  while (auto report = app.scheme_report_rx->try_recv()) newest = std::move(*report);
  if (!newest) return false;
  if (app.held_scheme_report && same_scheme_report(*app.held_scheme_report, *newest)) return false;
  const auto basket = std::ranges::count_if(newest->members, [](const auto& m) { return m.second == sync::kFullBasket; });
  logging::info("FLEET: schemes \u2014 floor {}, {}/{} declared the basket, {} chain-locked",
                {logging::LogValue::of_text(scheme_badge(newest->floor)),
                 logging::LogValue::of_unsigned(static_cast<std::uint64_t>(basket)),
                 logging::LogValue::of_unsigned(newest->member_count),
                 logging::LogValue::of_unsigned(newest->chain_locked.size())});
  // Moved last, since the log line above still reads it.
  app.held_scheme_report = std::move(newest);
  return true;
}

}  // namespace qorvat::app
