/*
 * Works out how to reach the user's other devices and sends one frame to each of them.
 * sibling_routes makes the choice of direct addresses and relay keys, and sibling_sends and
 * sibling_targets reshape its result for frame sending and chain sync. Locked-out siblings and
 * those without a public key are left out throughout.
 */
#include "qorvat/app/fleet/sibling_broadcast.hpp"

#include <utility>

#include "qorvat/app/messaging/frame_sends.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app::sync {

bool sibling_in_fleet(const types::Contact& contact) { return contact.sibling && !contact.locked_out; }

std::optional<network::wire::FrameSigner> sibling_frame_signer(const AppState& app) {
  std::shared_ptr<const ::zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!keys) return std::nullopt;
  return network::wire::frame_signer_of(keys->ed25519(), keys);
}

std::int64_t sibling_frame_now(const AppState& app) { return qxd::OrvenTime::now(app.clock()); }

std::vector<SiblingRoute> sibling_routes(const AppState& app, std::size_t* unreachable,
                                         const std::optional<std::array<std::uint8_t, 32>>& leave_out) {
  std::vector<SiblingRoute> routes;
  const LocalIpSource our_address = our_local_ip_once(app);
  for (const types::Contact& c : app.contacts) {
    // c.pubkey is known to be set by the last test, so an empty leave_out matches no device and
    // excludes nobody.
    if (!sibling_in_fleet(c) || !c.pubkey || c.pubkey == leave_out) continue;
    SiblingRoute r;
    r.device_key = *c.pubkey;
    if (const std::optional<BestAddrs> best = contact_best_addrs(c)) {
      r.addr = best->primary;
      r.alt = best->alternate;
      // Our own address is looked up only for a path that may need it.
      if (!has_validated_path(c) || path_needs_relay(c, our_address())) r.relay_keys = contact_device_keys(c);
    } else {
      r.relay_keys = contact_device_keys(c);
      if (r.relay_keys.empty()) {
        // Counts siblings with neither an address nor a relay key. It adds to the caller's value
        // and does not reset it, so the caller sets the starting count.
        if (unreachable != nullptr) ++*unreachable;
        continue;
      }
    }
    routes.push_back(std::move(r));
  }
  return routes;
}

std::vector<network::status::PtSendRequest> sibling_sends(const AppState& app, const base::Bytes& frame) {
  std::vector<network::status::PtSendRequest> sends;
  for (SiblingRoute& route : sibling_routes(app)) {
    network::status::PtSendRequest r;
    r.frame = frame;
    r.relay_keys = std::move(route.relay_keys);
    r.addr = route.addr.value_or(network::SocketAddr::v4({0, 0, 0, 0}, 0));
    r.alt = route.alt;
    r.recipient_key = route.device_key;
    sends.push_back(std::move(r));
  }
  return sends;
}

std::vector<ChainSyncTarget> sibling_targets(const AppState& app) {
  std::vector<ChainSyncTarget> targets;
  for (SiblingRoute& route : sibling_routes(app)) {
    targets.push_back(ChainSyncTarget{route.device_key, route.addr, std::move(route.relay_keys), route.alt});
  }
  return targets;
}

void send_to_siblings(AppState& app, const base::Bytes& frame) {
  if (!app.network_requests) return;
  for (network::status::PtSendRequest& r : sibling_sends(app, frame)) (void)send_frame_now(app, std::move(r));
}

}  // namespace qorvat::app::sync
