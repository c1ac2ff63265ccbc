#pragma once
// The pigeon frames of a pass: a chunk for this device to hold (the host), an
// acknowledgement of what the host holds and its ask for what it lacks (the
// sending device). The handlers only queue them; the deferred stage hands
// chunks to the spool writer, sheds a delivered copy and sends the slots asked
// for again; the tick takes the written chunks in, acknowledges and lands them.

#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

struct AppState;

// The three handlers, each under its kind.
void install_pigeon_arms(StatusHandlers& handlers);

// The deferred kinds, in their order: acknowledgements, chunks, wants.
void take_pigeon_acks(AppState& app, StatusCall& call);
void store_pigeon_chunks(AppState& app, StatusCall& call);
void answer_pigeon_wants(AppState& app, StatusCall& call);

// The chunks the spool writer has written since the last call, taken in:
// held counts, progress, acknowledgements and landings.
void take_slot_writes(AppState& app, StatusCall& call);

// The first sibling contact whose device key is `device`.
std::optional<std::size_t> pigeon_sibling(const AppState& app, const DrainKey& device);

}  // namespace qorvat::app
