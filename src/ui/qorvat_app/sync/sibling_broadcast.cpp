/*
 * Addresses one frame to our own other devices among the contacts and sends the copies one by one.
 * The whole list is built before the first send, so nothing a send does to the app can disturb the
 * walk over the contacts.
 */
#include "qorvat/ui/qorvat_app/sync/sibling_broadcast.hpp"

#include <optional>
#include <utility>

#include "qorvat/ui/qorvat_app/frame_sends.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/sync/contact_reach.hpp"

namespace qorvat::ui::sync {

std::vector<network::status::PtSendRequest> sibling_sends(const QorvatApp& app, const base::Bytes& frame) {
  std::vector<network::status::PtSendRequest> sends;
  const LocalIpSource our_address = our_local_ip_once(app);
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling || c.locked_out || !c.pubkey) continue;
    network::status::PtSendRequest r;
    r.recipient_key = *c.pubkey;
    if (const std::optional<BestAddrs> best = contact_best_addrs(c)) {
      r.addr = best->primary;
      r.alt = best->alternate;
      r.relay_keys = contact_relay_keys(c, our_address);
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
