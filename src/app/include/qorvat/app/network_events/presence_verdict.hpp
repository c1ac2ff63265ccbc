#pragma once
// The second stage of a presence event: what a device's answer (or its time-
// out) means for the contacts that hold it. A device the fleet locked is
// refused first. Otherwise each contact holding it takes its refusal reports,
// addresses, profile changes and online state; a contact that lost its last
// device moves its active device to another reachable one, and the ceremony
// offer is sent again where it is still missing. What must be sent later goes
// to the call's lists and flags.

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

void apply_presence_verdict(AppState& app, StatusCall& call, const network::status::Online& update);

// Both stages, in order: the handler of the Online kind.
void on_presence(AppState& app, StatusCall& call, network::status::StatusUpdate& update);

// Registers the presence, focus, attention and departure handlers.
void add_presence_handlers(StatusHandlers& handlers);

}  // namespace qorvat::app
