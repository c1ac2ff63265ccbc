#pragma once
// The chain-weave probe: our half, one hidden control row sent on a new chain
// once its ceremony is complete, and the verdict: a new chain counts as woven once a frame of
// the peer has landed on it (the heard mark) and the peer has shown that it
// decrypts ours (the receive-proven mark). Woven, it stops the ceremony's
// re-sends, names this device the ceremony's owner when none is named,
// recovers the conversation's history, stores the contact, pushes the fleet
// state and flushes the rows that waited. Heard without the proof, our own
// probe is sent again, at most three times per contact record.

#include <cstddef>

#include "qorvat/app/messaging/messaging.hpp"

namespace qorvat::app {

struct AppState;

// The probe row: no body, no shell, control kind 1, stamped `stamp`.
ChatMessage chain_probe_message(std::int64_t stamp);

// Sends our probe for the contact unless the ceremony is not complete, there
// is no friendship, it was already sent since last armed, four messages wait
// unacknowledged, or nobody else takes part. Marks it sent when the send gate
// takes it.
void send_chain_probe(AppState& app, std::size_t contact);

// UI thread. An index past the contacts, a woven chain or no heard mark: nothing.
void on_chain_probe(AppState& app, std::size_t contact);

}  // namespace qorvat::app
