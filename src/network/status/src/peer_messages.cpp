#include "qorvat/network/status/peer_messages.hpp"

#include <variant>

namespace qorvat::network::status {

PeerMessages::PeerMessages(StatusChecker state, const primitives::Ed25519KeyPair& identity, RelayContext relay)
    : context_{std::move(state), identity, std::move(relay)} {
  context_.state.peer_messages.reset();
}

void PeerMessages::on_message(wire::ZemkMessage message, base::ByteView datagram, const SocketAddr& from) {
  if (auto* m = std::get_if<wire::Reflect>(&message)) {
    traversal_.handle_reflect(*m, from);
  } else if (auto* m = std::get_if<wire::ReflectResp>(&message)) {
    traversal_.handle_reflect_resp(*m, from);
  } else if (auto* m = std::get_if<wire::Punch>(&message)) {
    traversal_.handle_punch(*m, from);
  } else if (auto* m = std::get_if<wire::PunchAck>(&message)) {
    traversal_.handle_punch_ack(*m, from);
  } else if (auto* m = std::get_if<wire::PbReq>(&message)) {
    gossip_.handle_pb_req(*m, from);
  } else if (auto* m = std::get_if<wire::PbResp>(&message)) {
    gossip_.handle_pb_resp(*m, from);
  } else {
    unhandled_.on_message(std::move(message), datagram, from);
  }
}

}  // namespace qorvat::network::status
