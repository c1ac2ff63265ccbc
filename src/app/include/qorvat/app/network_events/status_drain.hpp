#pragma once
// The network event drain: one call per tick, the protocol pump's fourth step.
// It empties the worker result channels (the pre-loop), then, once the network
// link, the identity seed and this device's key exist (the gate), applies the
// network thread's updates one by one, each by the handler of its kind, until
// none waits or the pass has run longer than 250 ms; what it took and did not
// apply is carried to the next call, what is still in the channel stays there.
// Last, the deferred stage works off what the handlers queued.

#include <chrono>
#include <optional>

#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::chrono::milliseconds kStatusPassBudget{250};

// One call of the drain, on the UI thread. Whether anything shown changed
// (false while the gate is closed); a change also sets needs_redraw. Durations
// are taken on the services' clock.
bool check_status_updates(AppState& app);

// The device that sent an update whose kind is tested for echoes (our own
// frames coming back to us); none for the other kinds.
std::optional<DrainKey> echo_sender(const network::status::StatusUpdate& update);

}  // namespace qorvat::app
