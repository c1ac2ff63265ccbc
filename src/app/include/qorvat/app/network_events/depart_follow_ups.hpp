#pragma once
// The deferred stage's depart requests: a sibling's request is checked here in
// full, its signature over our handle proof included, before the Fleet page
// asks the user; then the LAN beacon and the sibling table rebuild the pass
// asked for.

#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/app/app_fwd.hpp"

namespace qorvat::app {

void depart_follow_ups(AppState& app, StatusCall& call);  // depart requests, LAN beacon, table rebuild

// How the log and the status name a departing sibling: the first sibling
// contact holding the key among its current devices, by its published name
// or else its pseudonym; "a device" when none holds it.
std::string departing_device_name(const AppState& app, const DrainKey& device);

}  // namespace qorvat::app
