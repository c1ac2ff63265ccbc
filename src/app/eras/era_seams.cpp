/*
 * Connects this module's three handlers to the application state, filling a hook when it is still
 * empty and leaving one already set alone.
 */
#include "qorvat/app/eras/era_seams.hpp"

#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::era {

void fill_era_seams(AppState& app) {
  if (!app.inbound.era_row) app.inbound.era_row = handle_era_row;
  if (!app.inbound.era_cadence) app.inbound.era_cadence = on_era_cadence;
  if (!app.follow_up_seams.run_era_repair) app.follow_up_seams.run_era_repair = run_era_repair;
}

}  // namespace qorvat::app::era
