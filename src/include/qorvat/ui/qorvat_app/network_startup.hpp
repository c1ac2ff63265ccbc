#pragma once
// The network side of init, after the device keys and before the session
// restore: the peer port and its shared socket, the handle query's workers,
// the peer store, the worker result channels, the first clock question, the
// inbox drain for a known identity, the network thread "network-status" with
// everything its start record needs, and the port-mapping probe.

namespace qorvat::ui {

class QorvatApp;

void start_network(QorvatApp& app);

// Starts the port-mapping probe on the handle query's port, cancelling the
// probe started before it; nothing without the handle query.
void spawn_portmap_probe(QorvatApp& app);

}  // namespace qorvat::ui
