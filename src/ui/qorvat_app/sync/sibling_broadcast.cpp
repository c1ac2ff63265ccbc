#include "qorvat/ui/qorvat_app/sync/sibling_broadcast.hpp"

#include <optional>
#include <utility>

#include "qorvat/ui/qorvat_app/frame_sends.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/sync/contact_reach.hpp"

namespace qorvat::ui::sync {
namespace {

// A path that the relay must back up: none recorded, or a private IPv4
// address outside our /24 (a Wi-Fi Direct group's never is).
// `ours` gives our local IPv4 address.
bool path_needs_relay(const types::Contact& c, const auto& ours) {
  if (!c.validated_path) return true;
  const network::SocketAddr& path = c.validated_path->addr;
  if (path.is_v6()) return false;
  const LanScope scope = lan_scope_of(path.ip.v4_octets(), ours());
  return scope.private_lan && !scope.same_subnet;
}

}  // namespace

std::vector<network::status::PtSendRequest> sibling_sends(const QorvatApp& app, const base::Bytes& frame) {
  std::vector<network::status::PtSendRequest> sends;
  std::optional<std::optional<network::Ipv4Octets>> ours;  // asked for once, when needed
  auto our_address = [&] {
    if (!ours) ours = our_local_ip(app);
    return *ours;
  };
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling || c.locked_out || !c.pubkey) continue;
    network::status::PtSendRequest r;
    r.recipient_key = *c.pubkey;
    if (const std::optional<BestAddrs> best = contact_best_addrs(c)) {
      r.addr = best->primary;
      r.alt = best->alternate;
      if (path_needs_relay(c, our_address)) r.relay_keys = contact_device_keys(c);
    } else {
      r.addr = network::SocketAddr::v4({0, 0, 0, 0}, 0);
      r.relay_keys = contact_device_keys(c);
      if (r.relay_keys.empty()) continue;
    }
    r.frame = frame;
    sends.push_back(std::move(r));
  }
  return sends;
}

void send_to_siblings(QorvatApp& app, const base::Bytes& frame) {
  for (network::status::PtSendRequest& r : sibling_sends(app, frame)) (void)send_frame_now(app, std::move(r));
}

}  // namespace qorvat::ui::sync
