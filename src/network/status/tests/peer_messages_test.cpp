// Pings and pongs through the receive task's peer-message handlers: the path
// checks they ask for are the traversal's own (a probe back at a direct pinger,
// the punch after a relayed ping, a timely pong's observed address adopted at
// once, after the forgetting an interface change asks for).

#include <gtest/gtest.h>

#include <algorithm>

#include "peer_messages_fixture.hpp"
#include "qorvat/network/wire/chat_digest.hpp"

namespace qorvat::network::status::testing {
namespace {

const SocketAddr kSeenAt = SocketAddr::v4({203, 0, 113, 9}, 7000);

using PingPongPaths = PeerMessagesTest;

base::Bytes contact_ping(const primitives::Ed25519KeyPair& key, std::int64_t time, base::Clock& clock) {
  return wire::to_qxd_bytes(wire::Ping{signed_probe_head(key, key.public_key(), time)}, clock);
}

TEST_F(PingPongPaths, ADirectPingIsAnsweredAndProbedBackOnce) {
  deliver(contact_ping(contact, now(), clock));
  deliver(contact_ping(contact, now(), clock));
  std::vector<std::string> kinds;
  for (const auto& [m, to] : sent_messages()) {
    EXPECT_EQ(to, kPeerAddr);
    kinds.push_back(std::holds_alternative<wire::Pong>(m) ? "pong" : std::holds_alternative<wire::Punch>(m) ? "probe" : "?");
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"probe", "pong", "pong"})) << "the probe goes before the answer";
  const auto records = state.punch_records->with([](std::vector<PunchRecord>& r) { return r; });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].addr, kPeerAddr);
  EXPECT_EQ(records[0].value, contact.public_key());
  // A ping that gets no answer asks for no probe either.
  socket->clear_sent();
  deliver(contact_ping(stranger, now(), clock), SocketAddr::v4({10, 0, 0, 9}, 1));
  EXPECT_TRUE(socket->sent().empty());
}

TEST_F(PingPongPaths, ARelayedPingIsAnsweredByRelayAndPunchesThePublishedAddress) {
  const SocketAddr published = SocketAddr::v4({198, 51, 100, 7}, 4000);
  store(peer_record(contact, 0x21, published, now()));
  const std::int64_t t = now();
  inject(contact_ping(contact, t, clock));
  run();  // the relay reply task
  const auto relayed = relay->sent();
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].recipient, contact.public_key());
  const auto pong = wire::from_qxd_bytes(relayed[0].frame);
  ASSERT_TRUE(pong && std::holds_alternative<wire::Pong>(*pong));
  EXPECT_EQ(std::get<wire::Pong>(*pong).head.provenance, wire::key_time_digest(contact.public_key(), t));
  const auto sent = sent_messages();
  ASSERT_EQ(sent.size(), 1u) << "the punch only; nothing goes to the relay's zero address";
  EXPECT_TRUE(std::holds_alternative<wire::Punch>(sent[0].first));
  EXPECT_EQ(sent[0].second, published);
}

TEST_F(PingPongPaths, ATimelyPongsObservedAddressIsAdoptedAfterAnInterfaceChangeIsForgotten) {
  const auto pong_seen_at = [&](const SocketAddr& observed) {
    const Key32 hp = wire::key_time_digest(own.public_key(), now());
    state.pending_pings->with([&](std::vector<PendingPing>& p) {
      p.push_back(PendingPing{clock.monotonic_now(), kPeerAddr, contact.public_key(), hp, false});
    });
    wire::Pong p;
    p.head.timestamp = now();
    p.head.signer = contact.public_key();
    p.head.provenance = hp;
    p.observed = observed;
    p.head.signature = contact.sign(wire::answer_digest(hp, observed, {}, {}));
    deliver(wire::to_qxd_bytes(p, clock));
  };
  // One contact's report is enough.
  pong_seen_at(kSeenAt);
  EXPECT_EQ(traversal().reflexive().v4(), kSeenAt);
  EXPECT_EQ(posted<ReflexiveLearned>(), std::vector<ReflexiveLearned>{{kSeenAt}});
  // A private address never replaces the public one, until the interface changed.
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 12}, 4383);
  pong_seen_at(lan);
  EXPECT_EQ(traversal().reflexive().v4(), kSeenAt);
  state.interface_changed->raise();
  pong_seen_at(lan);
  EXPECT_EQ(traversal().reflexive().v4(), lan);
  const auto all = lines();
  EXPECT_EQ(std::count(all.begin(), all.end(),
                       "TRAVERSE: reflexive forgotten — the interface changed, relearning from the next pong"),
            1);
}

}  // namespace
}  // namespace qorvat::network::status::testing
