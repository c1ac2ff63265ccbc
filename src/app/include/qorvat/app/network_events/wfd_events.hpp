#pragma once
// Wi-Fi Direct in the drain: the intake after the gate turns the backend's
// queued events into updates of the pass (group up or down; a provisioned
// friend's device whose hourly token was heard) and settles two open houses
// (the greater SSID joins the lower), then the handlers of the four Wi-Fi
// Direct updates. The backend is the null one unless the platform has more.

#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

// After the gate: appends to the pass queue in the order of the events.
void take_wfd_events(AppState& app, StatusCall& call);

void install_wfd_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
