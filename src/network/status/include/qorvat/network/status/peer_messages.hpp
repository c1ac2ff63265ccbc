#pragma once
// The receive task's handlers of peer messages behind its seam: reflection
// and punches go to the traversal, phonebook requests and responses to the
// gossip. Pings and pongs are logged as unhandled until their handler plugs in.

#include <memory>

#include "qorvat/network/status/phonebook_gossip.hpp"
#include "qorvat/network/status/traversal.hpp"

namespace qorvat::network::status {

class PeerMessages final : public PeerMessageSeam {
 public:
  // `state` is the receiver's; its own peer-message seam is not used.
  PeerMessages(StatusChecker state, const primitives::Ed25519KeyPair& identity, RelayContext relay);

  void on_message(wire::ZemkMessage message, base::ByteView datagram, const SocketAddr& from) override;

  Traversal& traversal() { return traversal_; }
  PhonebookGossip& gossip() { return gossip_; }

 private:
  PeerContext context_;
  Traversal traversal_{context_};
  PhonebookGossip gossip_{context_};
  UnhandledPeerMessages unhandled_;
};

}  // namespace qorvat::network::status
