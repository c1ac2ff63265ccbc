#include "qorvat/network/status/peer_context.hpp"

#include "qorvat/network/wire/chat_digest.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {

void PeerContext::send(base::ByteView datagram, const SocketAddr& to) {
  if (state.socket) (void)udp::udp_send_to(*state.socket, datagram, to);
}

std::int64_t PeerContext::orven_now() { return qxd::OrvenTime::now(*state.clock); }

wire::SignedHead PeerContext::answer_head(const Key32& provenance) {
  wire::SignedHead head;
  head.timestamp = orven_now();
  head.signer = state.own_key;
  head.provenance = provenance;
  head.signature = identity.sign(provenance);
  return head;
}

wire::SignedHead PeerContext::answer_head_over(const Key32& provenance, const Key32& signed_digest) {
  wire::SignedHead head = answer_head(provenance);
  head.signature = identity.sign(signed_digest);
  return head;
}

bool answer_signature_holds(const wire::SignedHead& head, const Key32& digest) {
  return ed25519_verify32(digest, head.signer, head.signature);
}

bool head_signature_holds(const wire::SignedHead& head) {
  return ed25519_verify32(head.provenance, head.signer, head.signature);
}

bool request_digest_holds(const wire::SignedHead& head) {
  return wire::key_time_digest(head.signer, head.timestamp) == head.provenance && head_signature_holds(head);
}

}  // namespace qorvat::network::status
