#pragma once
// The reachability cycle of the application, run on the UI thread: every
// contact whose ping is due is pinged (at its last address, its other devices'
// addresses, else through the relay), our LAN beacon goes out, and the Wi-Fi
// Direct open house is armed while some friend is unreachable and the relay
// pipe is down, and disarmed once that is over. Its effects leave as requests
// to the network thread and as log lines.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

// A uniform draw in [0, 1) from 53 bits of the UI thread's generator (0 without one).
double unit_draw(QorvatApp& app);

// The ping interval before jitter: 60 s doubled per back-off step, up to 6 steps.
std::chrono::seconds ping_interval(std::uint8_t backoff);

// One cycle over every contact, or only over the contact at index `only`
// (pings, the path ageing and the wait for a peer's offer; the beacon and the
// open house in either case). A contact's validated path stops counting 120 s
// after it was validated. A reachable peer whose offer has not come while ours
// is out for more than five cycles gets ours again. While an online peer's
// proof is awaited, ours is re-sent once per cycle after its first re-sends are
// spent, for at most 40 cycles, then given up; a round we drive that waits with
// nothing left to send (given up, or without a proof and older than 600 s) is
// dropped so that a fresh one can start.
void network_tick(QorvatApp& app, std::optional<std::size_t> only = std::nullopt);

}  // namespace qorvat::ui::sync
