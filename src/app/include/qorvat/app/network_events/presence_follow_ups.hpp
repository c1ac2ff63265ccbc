#pragma once
// The later kinds of the drain that act on what the presence and attention
// handlers noted during the pass: a sibling that came online gets the fleet's
// history sweep and our undelivered forwards, a ball whose holder went offline
// is voided, the pass's newest claim becomes the ball holder, rows that a
// dropped focus claim kept silent get one summary alert, and our own ball and
// focus claim are told again to a sibling that came online.

#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

void sibling_online_sweep(AppState& app, StatusCall& call);
void settle_ball_holder(AppState& app, StatusCall& call);
void notification_sweep(AppState& app, StatusCall& call);
void reannounce_to_siblings(AppState& app, StatusCall& call);

}  // namespace qorvat::app
