#pragma once
// The Fleet page's "Add device": the add-device screen opens with its state
// cleared and the bind-request poller lists the identity's pending join
// requests at the service; the pump hands each listing to the screen.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::ui {

class QorvatApp;

// Opens the add-device screen afresh and starts the bind-request poller (with
// this device's keys, our handle proof and seed and the service's clients),
// pausing between listings with `pause` (the real wait unless one is given).
// Whether the poller started.
bool start_pairing(QorvatApp& app, zemk::WakeWaiter pause = zemk::wait_for_wake);

}  // namespace qorvat::ui
