#pragma once
// The network side of init, after the device keys and before the session
// restore: the peer port, the handle query's workers, the peer store, the
// worker result channels, the first clock question and the network thread
// "network-status" with everything its start record needs.

namespace qorvat::ui {

class QorvatApp;

void start_network(QorvatApp& app);

// Empties the network thread's event channel, logging each event once at debug
// level (until the event drain takes them); whether any came.
bool drain_network_events(QorvatApp& app);

}  // namespace qorvat::ui
