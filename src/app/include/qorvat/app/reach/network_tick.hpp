#pragma once
// The reachability cycle of the application, run on the UI thread. In order:
// stale validated paths are forgotten and an online contact without one is
// counted (TRAVERSE); a stalled ceremony has our offer fired again or, parked
// with no path and silent, the doorbell rung; every contact whose ping is due
// is pinged (its path, LAN address, main address, ranked candidates, relay);
// our LAN beacon goes out; the add flow's and the Wi-Fi Direct open house are
// armed or disarmed; the ceremony proof is re-sent within its budget and a
// round that can no longer end is dropped. Its effects leave as requests to
// the network thread, doorbell threads and log lines.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// A uniform draw in [0, 1) from 53 bits of the UI thread's generator (0 without one).
double unit_draw(AppState& app);

// The ping interval before jitter: 60 s doubled per back-off step, up to 6 steps.
std::chrono::seconds ping_interval(std::uint8_t backoff);

// One cycle. With `only`, the first pass (paths, TRAVERSE, offer re-fire,
// doorbell) looks at that contact alone; the rest always covers every contact.
// Pings are due at once, then every 6 s for a sibling never heard from, every
// 20 s for a contact online within 120 s on a validated path, else after
// 60 s x 2^back-off (at most 6 steps) jittered into [half, whole).
void network_tick(AppState& app, std::optional<std::size_t> only = std::nullopt);

}  // namespace qorvat::app::sync
