#pragma once
// The receive task with its handlers of peer messages installed, on the
// receiver fixture's manual clock and recording socket, with a recording relay
// and a peer store: the signed messages contacts and strangers send, built here.

#include <memory>

#include "primitives/blake3.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/status/peer_messages.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qxd/orven_time.hpp"
#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {

inline const primitives::Ed25519KeyPair& own_identity() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(base::testing::filled(0xA1));
  return k;
}
inline const primitives::Ed25519KeyPair& stranger_identity() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(base::testing::filled(0xA2));
  return k;
}

// A request as every sender signs it: hp = BLAKE3(key, time), or `hp` when given.
template <class M>
M signed_request(const primitives::Ed25519KeyPair& key, std::int64_t time, std::optional<Key32> hp = std::nullopt) {
  M m;
  m.head = signed_probe_head(key, key.public_key(), time);
  if (hp) {
    m.head.provenance = *hp;
    m.head.signature = key.sign(*hp);
  }
  return m;
}

// A record of `key`'s device under `handle`, signed by that device.
inline wire::PeerRecord peer_record(const primitives::Ed25519KeyPair& key, std::uint8_t handle, const SocketAddr& addr,
                                    std::int64_t time, std::optional<IpAddr> lan = std::nullopt) {
  wire::PeerRecord r;
  r.addr = addr;
  r.handle_proof = base::testing::filled(handle);
  r.device_key = key.public_key();
  r.last_seen = time;
  r.lan = lan;
  wire::sign_peer_record(r, key);
  return r;
}

struct PeerMessagesTest : ReceiverTest {
  const primitives::Ed25519KeyPair& own = own_identity();
  const primitives::Ed25519KeyPair& contact = wt::sender_key();
  const primitives::Ed25519KeyPair& contact2 = wt::other_key();
  const primitives::Ed25519KeyPair& stranger = stranger_identity();
  TimeBase time{clock};
  std::shared_ptr<zemk::RelayDouble> relay = std::make_shared<zemk::RelayDouble>();
  std::shared_ptr<PeerMessages> handlers;

  void SetUp() override {
    ReceiverTest::SetUp();
    state.own_key = own.public_key();
    state.peers = std::make_shared<zemk::PeerStore>(time);
    state.contact_pubkeys->replace({contact.public_key(), contact2.public_key()});
    handlers = std::make_shared<PeerMessages>(state, own, RelayContext{relay, io.get_executor(), {}, nullptr});
    state.peer_messages = handlers;
  }

  std::int64_t now() { return qxd::OrvenTime::now(clock); }
  Traversal& traversal() { return handlers->traversal(); }

  template <class M>
  void send_in(const M& m, const SocketAddr& from = kPeerAddr) {
    deliver(wire::to_qxd_bytes(m, clock), from);
  }
  // Every datagram sent, decoded (those that decode).
  std::vector<std::pair<wire::ZemkMessage, SocketAddr>> sent_messages() {
    std::vector<std::pair<wire::ZemkMessage, SocketAddr>> out;
    for (const udp::SentDatagram& d : socket->sent()) {
      if (auto m = wire::from_qxd_bytes(d.bytes)) out.emplace_back(std::move(*m), d.to);
    }
    return out;
  }
  template <class T>
  std::vector<T> posted() {
    std::vector<T> out;
    for (StatusUpdate& e : taken()) {
      if (auto* t = std::get_if<T>(&e)) out.push_back(std::move(*t));
    }
    return out;
  }
  void store(wire::PeerRecord r) {
    auto locked = state.peers->lock();
    zemk::peer_store_upsert(locked, std::move(r));
  }
};

}  // namespace qorvat::network::status::testing
