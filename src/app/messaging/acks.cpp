#include "qorvat/app/messaging/acks.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {

bool apply_message_ack(types::FriendshipChains& chains, std::int64_t time, const types::Id32& plaintext_hash) {
  auto& pending = chains.pending_rows;
  const auto acked = std::ranges::find(pending, time, &types::PendingRow::orven_time);
  if (acked == pending.end()) return false;
  if (acked->plaintext_hash != plaintext_hash) {
    logging::info(
        "CHAT: ACK hash mismatch for orven_time {} \u2014 clearing on orven_time (the pad differs or a re-encrypt "
        "raced); the message is delivered either way",
        {logging::LogValue::of_signed(time)});
  }
  const std::size_t removed = std::erase_if(pending, [&](const types::PendingRow& r) { return r.orven_time <= time; });
  if (removed > 1) {
    logging::info("CHAT: {} older pending(s) implied-delivered by the ACK for orven_time {} (in-order lane)",
                  {logging::LogValue::of_unsigned(removed - 1), logging::LogValue::of_signed(time)});
  }
  return true;
}

bool retransmit_reachable(const network::SocketAddr& address, const std::optional<network::Ipv4Octets>& our_lan) {
  return !sync::lan_scope_of(address.ip, our_lan);
}

std::optional<RetransmitRoute> next_retransmit_route(RetransmitRoutes& routes) {
  while (!routes.contacts.empty()) {
    const types::Contact& contact = routes.contacts.front();
    routes.contacts = routes.contacts.subspan(1);
    if (!contact.friendship_id || !contact.pubkey) continue;
    const std::optional<sync::BestAddrs> addrs = sync::contact_best_addrs(contact);
    RetransmitRoute route{.friendship_id = *contact.friendship_id, .device_key = *contact.pubkey,
                          .device_keys = sync::contact_device_keys(contact)};
    if (!addrs) {
      // No address heard yet (a friend found through the service): the relay alone reaches it.
      if (route.device_keys.empty()) continue;
      route.primary = network::SocketAddr::v4({0, 0, 0, 0}, 0);
      return route;
    }
    const bool alternate_ok = addrs->alternate && retransmit_reachable(*addrs->alternate, routes.our_lan);
    if (retransmit_reachable(addrs->primary, routes.our_lan)) {
      route.primary = addrs->primary;
      if (alternate_ok) route.alternate = addrs->alternate;
    } else if (alternate_ok) {
      route.primary = *addrs->alternate;
    } else if (!route.device_keys.empty()) {
      route.primary = network::SocketAddr::v4({0, 0, 0, 0}, 0);
    } else {
      logging::info("CHAT: {} retransmit has no reachable path (foreign LAN {}, no relay) \u2014 skipping",
                    {logging::LogValue::of_text(base::to_hex(base::ByteView(contact.identity_hash).first(4))),
                     logging::LogValue::of_text(addrs->primary.to_text())});
      continue;
    }
    return route;
  }
  return std::nullopt;
}

}  // namespace qorvat::app
