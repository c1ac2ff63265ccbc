#pragma once
// The protocol pump's steps that reach the screens' state: the ring colours,
// the drains and the flows (the toggles have their own header).

#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// Timed as "proto: ring tiers": every contact's link colour; true (and a redraw
// asked) when the list differs from the last tick's.
bool ring_tiers_step(AppState& app);

// Timed as "proto: drains": every waiting answer of the query worker (each
// timed as "on_query_result") and of the search worker (a searching flag whose
// worker is gone ends), the add-device results, and the answers of the log
// sender, the pairing worker, the device release and the ideas operations.
bool drains_step(QorvatApp& app);

// Timed as "proto: flows": the add-device words check, our fleet's scheme
// reports, the fleet fold reports, the succession checks, the fleet push
// completion, a fleet key landing for a parked roster pull and the roster
// pull's result.
bool flows_step(QorvatApp& app);

// Puts these steps and the toggles into the pump's table.
void fill_pump_screen_steps(QorvatApp& app);

}  // namespace qorvat::ui
