#pragma once
// The scheme reports of our own fleet's folds: the newest one waiting is
// compared with the one held and, when it differs, logged and kept for the
// Fleet page.

#include "qorvat/app/protocol/fleet_fold_state.hpp"

namespace qorvat::app {

struct AppState;

// Equal: the same floor, and the same members (key and declared schemes) and
// chain-locked keys in the same order; the member count takes no part.
bool same_scheme_report(const SchemeReport& a, const SchemeReport& b);

// Takes every waiting report and keeps the newest; when it differs from the
// held one logs "FLEET: schemes — floor {}, {}/{} declared the basket, {}
// chain-locked" and holds it. True when the held report changed.
bool take_scheme_reports(AppState& app);

}  // namespace qorvat::app
