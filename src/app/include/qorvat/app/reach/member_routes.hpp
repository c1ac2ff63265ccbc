#pragma once
// Where a group frame for each standing member goes: to the device of a friend
// (directly, or through the relay when no address is known), or through the
// relay to the folded devices of a member who is no friend.

#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/fleet/fleet_sync_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

struct MemberRoute {
  std::vector<Key32> relay_keys;
  network::SocketAddr primary;  // 0.0.0.0:0: the relay only
  std::optional<network::SocketAddr> alternate;
  Key32 device_key{};  // the device the frame is addressed to
  types::Id32 member{};
  friend bool operator==(const MemberRoute&, const MemberRoute&) = default;
};

// One route per standing member of the held roster `group_id` other than us,
// in ascending member order; members we cannot reach are left out. Empty when
// no roster of that id is held.
std::vector<MemberRoute> molecule_member_routes(AppState& app, const types::Id32& group_id);

}  // namespace qorvat::app::sync
