#pragma once
// What our own devices tell us of the user: a sibling's claim (or retract) of
// the clearer role for a conversation, a sibling taking the fleet's attention
// ball, and a sibling asking to leave the fleet. Only a sibling that is not
// locked out is heard; anything else is dropped without a word. The arms
// record and queue; the deferred stage acts after the pass.

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

void on_focus_claim(AppState& app, StatusCall& call, const network::status::FocusClaimReceived& update);
void on_attention(AppState& app, StatusCall& call, const network::status::AttentionReceived& update);
void on_depart_req(AppState& app, StatusCall& call, const network::status::DepartReqReceived& update);

}  // namespace qorvat::app
