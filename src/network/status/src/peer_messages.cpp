#include "qorvat/network/status/peer_messages.hpp"

#include <variant>

namespace qorvat::network::status {

void TraversalPathHooks::direct_ping(const Key32& device, const SocketAddr& from) {
  t_.reflect_probe_at_pinger(device, from);
}

void TraversalPathHooks::relayed_ping(const Key32& device) { t_.punch_for_relay_ping(device); }

void TraversalPathHooks::observed_by(const SocketAddr& observed, const Key32& reporter) {
  (void)t_.learn_reflexive(observed, reporter, ReflexiveMode::trusted);
}

PeerMessages::PeerMessages(StatusChecker state, const primitives::Ed25519KeyPair& identity, RelayContext relay)
    : context_{std::move(state), identity, std::move(relay)} {
  context_.state.peer_messages.reset();
}

void PeerMessages::on_message(wire::ZemkMessage message, base::ByteView datagram, const SocketAddr& from) {
  if (auto* m = std::get_if<wire::Ping>(&message)) {
    ping_pong_.handle_ping(*m, from);
  } else if (auto* m = std::get_if<wire::Pong>(&message)) {
    ping_pong_.handle_pong(*m, from);
  } else if (auto* m = std::get_if<wire::Reflect>(&message)) {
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
