#pragma once
// The fold reports of the flows step: each fetched fleet chain names the
// devices that may speak for an identity. A friend's report keeps its member
// list and genesis pin current; one about our own identity reconciles our
// sibling devices (own_fleet_fold.hpp); one about a group member that is not a
// friend keeps that member's folded fleet. The pass ends by saving the
// contacts it changed.

#include <chrono>
#include <unordered_set>
#include <vector>

#include "qorvat/types/id32_hash.hpp"
#include "qorvat/app/protocol/fleet_fold_state.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"

namespace qorvat::app {

struct AppState;

// What one pass changed: the contacts to save (by id, so a sibling removed
// later in the pass cannot shift them), whether a friend's contact changed,
// whether a group member's fleet changed, and whether to redraw.
struct FoldPass {
  std::unordered_set<FoldKey, types::Id32Hash> folded;
  bool changed = false;
  bool peers_changed = false;
  bool redraw = false;
};

// Takes every report waiting on the fleet refresh channels and applies them as
// one pass; true when the screen should be redrawn.
bool take_fold_reports(AppState& app);

// Applies `reports` in order as one pass, then closes it: a changed friend
// rebuilds the sibling device table, a changed member list tries the groups'
// waiting records again, and the folded contacts are saved once each.
bool apply_fold_reports(AppState& app, const std::vector<FoldReport>& reports);

// How long a fleet refresh counts as awaited: a report that never came holds
// nothing back past it.
inline constexpr std::chrono::seconds kFoldWait{30};

// Whether a refresh of `identity`'s fleet, started less than kFoldWait before
// `now`, still awaits its report.
bool fold_awaited(const AppState& app, const FoldKey& identity, base::Clock::Monotonic now);

// The friend rule for one report about `app.contacts[index]`.
void fold_friend(AppState& app, std::size_t index, const FoldReport& report, FoldPass& pass);

}  // namespace qorvat::app
