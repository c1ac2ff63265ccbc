#pragma once
// The receive task's handlers of peer messages behind its seam: pings and
// pongs, whose path checks are the traversal's; reflection and punches go to
// the traversal, phonebook requests and responses to the gossip.

#include <memory>

#include "qorvat/network/status/phonebook_gossip.hpp"
#include "qorvat/network/status/ping_pong.hpp"
#include "qorvat/network/status/traversal.hpp"

namespace qorvat::network::status {

// The traversal behind a ping's or pong's path checks: a direct ping probes
// back, a relayed one starts the punch, a timely pong's `obs` is a trusted
// report of our public address.
class TraversalPathHooks final : public PathHooks {
 public:
  explicit TraversalPathHooks(Traversal& traversal) : t_(traversal) {}
  void direct_ping(const Key32& device, const SocketAddr& from) override;
  void relayed_ping(const Key32& device) override;
  void observed_by(const SocketAddr& observed, const Key32& reporter) override;

 private:
  Traversal& t_;
};

class PeerMessages final : public PeerMessageSeam {
 public:
  // `state` is the receiver's; its own peer-message seam is not used.
  PeerMessages(StatusChecker state, const primitives::Ed25519KeyPair& identity, RelayContext relay);

  void on_message(wire::ZemkMessage message, base::ByteView datagram, const SocketAddr& from) override;

  PingPong& ping_pong() { return ping_pong_; }
  Traversal& traversal() { return traversal_; }
  PhonebookGossip& gossip() { return gossip_; }

 private:
  PeerContext context_;
  Traversal traversal_{context_};
  PhonebookGossip gossip_{context_};
  TraversalPathHooks hooks_{traversal_};
  PingPong ping_pong_{context_, hooks_};
  UnhandledPeerMessages unhandled_;
};

}  // namespace qorvat::network::status
