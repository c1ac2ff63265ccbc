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

// Timed as "proto: drains", after the pump's own drains: the answers of the
// log sender and of the device release.
bool drains_step(QorvatApp& app);

// Timed as "proto: flows", before the pump's own flows: on the add-device
// screen, the typed pairing words matched against the pending join requests.
bool flows_step(QorvatApp& app);

// Puts these steps, the toggles and the handle field's reader into the
// pump's table.
void fill_pump_screen_steps(QorvatApp& app);

}  // namespace qorvat::ui
