#pragma once

#include "qorvat/ui/qorvat_app/app_names.hpp"
// The pump's step that turns clicks on the settings switches into settings
// writes. A switch only counts its clicks; once per tick this step takes each
// switch whose counter moved (several clicks between two ticks count as one
// change to its final state), writes the setting, logs the write and asks for
// a redraw. A write that cannot happen (no vault or device keys yet) puts the
// switch back to what the store reads.

namespace qorvat::ui {

class QorvatApp;

// True when any switch changed.
bool toggles_step(QorvatApp& app);

}  // namespace qorvat::ui
