#pragma once
// What the receive task's handlers of peer messages share: the receiver's
// tables, the device's own signing key (a copy the handlers hold; its seed is
// wiped when they go) and the relay their answers may take.

#include "primitives/ed25519.hpp"
#include "qorvat/network/status/relay_tasks.hpp"
#include "qorvat/network/status/status_checker.hpp"

namespace qorvat::network::status {

struct PeerContext {
  StatusChecker state;
  primitives::Ed25519KeyPair identity;
  RelayContext relay;

  void post(StatusUpdate event) { send_wake_event(state.status, std::move(event)); }
  // One datagram; a failed send is ignored.
  void send(base::ByteView datagram, const SocketAddr& to);
  base::Clock::Monotonic monotonic_now() { return state.clock->monotonic_now(); }
  std::int64_t orven_now();
  bool is_contact(const Key32& key) const { return state.contact_pubkeys->contains(key); }
  // An answer's head: now, this device as signer, its signature over `provenance`.
  wire::SignedHead answer_head(const Key32& provenance);
  // An answer that tells an address or carries rows: `hp` the request's, the
  // signature over `signed_digest` (wire::answer_digest of what it tells).
  wire::SignedHead answer_head_over(const Key32& provenance, const Key32& signed_digest);
};

// True when the head's signature over its `hp` verifies with its own signer key.
bool head_signature_holds(const wire::SignedHead& head);
// True when the head's signature covers `digest` (an answer's, recomputed from what it tells).
bool answer_signature_holds(const wire::SignedHead& head, const Key32& digest);

// True when a request's `hp` is the digest every sender writes, BLAKE3(`ke`,
// time as 8 bytes little-endian), and its signature verifies: only then does
// this device sign that `hp` in answer.
bool request_digest_holds(const wire::SignedHead& head);

}  // namespace qorvat::network::status
