#pragma once
// Reaching one contact outside the network tick's cadence: a ping to every
// device it is known to have, and a ring of the discovery service's doorbell
// to wake its sleeping devices.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Pings the contact at once (its ping timers untouched): its LAN address, else
// its `ip`, with its ranked addresses (or its validated path) and relay keys;
// then each other device entry not refused, at its LAN address, else its public
// one. Nothing without the ping channel, for our own identity, without an
// address or without `pubkey`.
void ping_contact_now(AppState& app, std::size_t contact);

// Rings the doorbell for the identity with this handle proof on a thread of
// its own, signed with this device's key; the ring logs its own outcome and
// nothing comes back. Nothing without device keys or a service client.
void spawn_doorbell(AppState& app, const std::array<std::uint8_t, 32>& handle_proof);

}  // namespace qorvat::app::sync
