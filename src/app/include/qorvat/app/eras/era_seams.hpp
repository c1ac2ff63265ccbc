#pragma once
// Hands the receive path and the event drain the era machinery: the era rows,
// the cadence and the repair runs. Init calls it; a seam a test already set
// stays.

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::era {

void fill_era_seams(AppState& app);

}  // namespace qorvat::app::era
