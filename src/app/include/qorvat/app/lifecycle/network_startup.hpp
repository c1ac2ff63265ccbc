#pragma once
// The network side of init, after the device keys and before the session
// restore: the peer port and its shared socket, the handle query's workers,
// the peer store, the worker result channels, the first clock question, the
// inbox drain for a known identity, the network thread "network-status" with
// everything its start record needs, and the port-mapping probe.

#include <functional>

namespace qorvat::app {

struct AppState;

void start_network(AppState& app);

// Asks the discovery service again for our public address (after an
// interface change or a LAN move) on the thread "reflexive-reseed", once our
// keys, identity key, unlocked session and bound port are all at hand (the
// missing ones are logged otherwise). At most one runs: a call while one runs
// starts nothing, its observation serves both. The address it sees waits in
// traverse::reseed_observed_slot() for the next publication.
void spawn_reflexive_reseed(AppState& app);
// The starter above as the drain's follow-up seam, with its own running flag.
std::function<void(AppState&)> reflexive_reseed_starter();

// Starts the port-mapping probe on the handle query's port, cancelling the
// probe started before it; nothing without the handle query.
void spawn_portmap_probe(AppState& app);

}  // namespace qorvat::app
