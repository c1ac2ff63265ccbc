#pragma once
// The bookkeeping of sent messages: an acknowledgement frees the pending
// messages the friend really has, and the retransmission sweep finds, contact
// by contact, a way a pending frame can still reach the friend.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

// Settles the pending message of time `time` and, the lane being delivered in
// order, every older one. The time decides: a hash other than the one the
// message was sent with is logged and settles it all the same (a re-encryption
// draws a new pad). False, with nothing changed or logged, when no pending
// message has that time.
bool apply_message_ack(types::FriendshipChains& chains, std::int64_t time, const types::Id32& plaintext_hash);

// Where a contact's pending frames go again.
struct RetransmitRoute {
  network::SocketAddr primary;  // 0.0.0.0:0 when only the relay reaches the contact
  std::optional<network::SocketAddr> alternate;
  types::Id32 friendship_id{};
  types::Id32 device_key{};
  std::vector<types::Id32> device_keys;  // for the relay
};

// Whether an address can be reached from here: IPv6 and public IPv4 always,
// the Wi-Fi Direct group network 192.168.49.0/24 always, a private LAN address
// only when our LAN address shares its first three octets.
bool retransmit_reachable(const network::SocketAddr& address, const std::optional<network::Ipv4Octets>& our_lan);

// The route iterator of the retransmission sweep over a slice of the contacts.
struct RetransmitRoutes {
  std::span<const types::Contact> contacts;
  std::optional<network::Ipv4Octets> our_lan;
};

// The next contact's route, skipping contacts without a friendship or device
// key; a contact with no address heard goes by the relay, and one neither an
// address nor the relay reaches is skipped (logged when its address lies on a
// foreign LAN). None at the end.
std::optional<RetransmitRoute> next_retransmit_route(RetransmitRoutes& routes);

}  // namespace qorvat::app
