#include "qorvat/network/status/peer_context.hpp"

#include "qorvat/network/wire/chat_digest.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {

void PeerContext::send(base::ByteView datagram, const SocketAddr& to) {
  if (state.socket) (void)udp::udp_send_to(*state.socket, datagram, to);
}

std::int64_t PeerContext::orven_now() { return qxd::OrvenTime::now(*state.clock); }

bool request_digest_holds(const wire::SignedHead& head) {
  return wire::key_time_digest(head.signer, head.timestamp) == head.provenance &&
         ed25519_verify32(head.provenance, head.signer, head.signature);
}

}  // namespace qorvat::network::status
