#pragma once
// Frames for the sibling devices of our fleet: who signs them, the one walk
// over the live siblings with the way to each (its addresses and the relay
// list), and the broadcast of one finished frame to every one of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/app/fleet/fleet_sync_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// A sibling still in the fleet: not locked out (booted out of the fleet).
bool sibling_in_fleet(const types::Contact& contact);

// This device's signer of sibling frames: its Ed25519 key, with the installed
// key set beside it (so the frame carries the Falcon-512 egg too). None
// without device keys.
std::optional<network::wire::FrameSigner> sibling_frame_signer(const AppState& app);
// The creation time of a frame built now (e6 ticks of the application's clock).
std::int64_t sibling_frame_now(const AppState& app);

// The way to one live sibling device.
struct SiblingRoute {
  std::array<std::uint8_t, 32> device_key{};
  std::optional<network::SocketAddr> addr;  // none: through the relay alone
  std::optional<network::SocketAddr> alt;
  std::vector<std::array<std::uint8_t, 32>> relay_keys;
  friend bool operator==(const SiblingRoute&, const SiblingRoute&) = default;
};

// Every sibling in the fleet with a device key, in contact order: its best
// address and the alternate, with its device keys as the relay list when its
// recorded path calls for the relay (path_needs_relay); without an address its device keys alone, and
// skipped when it has none either (counted in `unreachable` when given).
// `leave_out` names a device to pass over.
std::vector<SiblingRoute> sibling_routes(const AppState& app, std::size_t* unreachable = nullptr,
                                         const std::optional<std::array<std::uint8_t, 32>>& leave_out = std::nullopt);

// One transfer of `frame` for each of those routes (flag byte 0).
std::vector<network::status::PtSendRequest> sibling_sends(const AppState& app, const base::Bytes& frame);

// The same routes as the chain sync's targets.
std::vector<ChainSyncTarget> sibling_targets(const AppState& app);

// Hands each of those transfers to the network thread; without the thread, or
// when a send fails, the frame goes nowhere and nothing reports it.
void send_to_siblings(AppState& app, const base::Bytes& frame);

}  // namespace qorvat::app::sync
