#pragma once
// The receive task's side of the phonebook exchange between contacts: it
// answers a contact's request with the address records seen in the last seven
// days, merges the records a contact sends (asked for, gossiped or pushed),
// re-aims a running call's media when the call's peer pushes a new public
// address, and answers an address push with this device's own record through
// the relay.

#include "qorvat/network/status/peer_context.hpp"

namespace qorvat::network::status {

class PhonebookGossip {
 public:
  explicit PhonebookGossip(PeerContext& context) : c_(context) {}

  void handle_pb_req(const wire::PbReq& m, const SocketAddr& from);
  void handle_pb_resp(const wire::PbResp& m, const SocketAddr& from);

 private:
  // The push answer: this device's own record, through the relay to `sender`.
  void answer_push(const Key32& sender);

  PeerContext& c_;
};

}  // namespace qorvat::network::status
