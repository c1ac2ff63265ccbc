#pragma once
// The deferred stage's chat kinds: after the pass, the rows and chains the
// chat and acknowledgement arms changed are stored, held messages go out on
// freed window slots or a fresh lane, and rows a friend lacks are served again
// from the durable store (the re-serve bookkeeping through `reserve`).

#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

// Rows persist: consecutive equal ids once, each contact's conversation stored.
void persist_acked_rows(AppState& app, StatusCall& call);
// Chains persist and flush: each cut-over chains stored, its friend's held rows sent.
void persist_cut_over_chains(AppState& app, StatusCall& call);
// Re-serve: each batch's rows through the send gate while the window has room.
void reserve_rows(AppState& app, StatusCall& call);
// Acknowledged contacts: the chain-weave probe's answer, then the held rows.
void answer_acked_contacts(AppState& app, StatusCall& call);
// Acknowledged chains: each stored.
void persist_acked_chains(AppState& app, StatusCall& call);

}  // namespace qorvat::app
