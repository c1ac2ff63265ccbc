#pragma once
// The pigeon frames of a pass: a chunk for this device to hold (the host), an
// acknowledgement of what the host holds and its ask for what it lacks (the
// sending device). The handlers only queue them; the deferred stage writes
// chunks into their spools, acknowledges and lands them, sheds a delivered
// copy and sends the slots asked for again.

#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

// The three handlers, each under its kind.
void install_pigeon_arms(StatusHandlers& handlers);

// The deferred kinds, in their order: acknowledgements, chunks, wants.
void take_pigeon_acks(AppState& app, StatusCall& call);
void store_pigeon_chunks(AppState& app, StatusCall& call);
void answer_pigeon_wants(AppState& app, StatusCall& call);

// The first sibling contact whose device key is `device`.
std::optional<std::size_t> pigeon_sibling(const AppState& app, const DrainKey& device);

}  // namespace qorvat::app
