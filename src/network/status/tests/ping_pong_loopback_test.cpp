// Two receive tasks on their own UDP sockets on 127.0.0.1, each the other's
// contact: one device's ping duties ping the other, whose receive task answers,
// and the pong comes back through the first one's receive task as Online with
// the sealed tail. Through the relay (a recording double) the same exchange
// answers by relay and proves no address.

#include <gtest/gtest.h>

#include <variant>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/status/peer_messages.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/timer/timers.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "loopback_peer.hpp"

namespace qorvat::network::status {
namespace {

using base::testing::filled;

struct Peer : testing::LoopbackPeer {
  Peer(boost::asio::io_context& io, base::ManualClock& clock, std::uint8_t seed)
      : LoopbackPeer(io, clock, seed), timers(io, clock) {
    relay_context = RelayContext{relay, io.get_executor(), {}, {}};
  }

  void start(boost::asio::io_context& io, base::ManualClock& clock) {
    StatusChecker receiver = tables;
    receiver.peer_messages = std::make_shared<PeerMessages>(receiver, identity, relay_context);
    task = UdpReceiveTask::spawn(io, std::move(receiver), 4);
    handles.emplace(LoopHandles{io, socket, nullptr, identity, tables.status, relay_context, tables, timers, clock,
                                reflexive});
    duties.emplace(*handles);
  }

  RelayContext relay_context;
  timer::ManualTimers timers;
  std::atomic<bool> reflexive{false};
  std::optional<LoopHandles> handles;
  std::optional<LivenessDuties> duties;
};

struct PingPongLoopback : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  Peer a{io, clock, 0x0A};
  Peer b{io, clock, 0x0B};
  const Key32 seal = filled(0x5E);
  PongTail b_tail;

  void SetUp() override {
    SandboxTest::SetUp();
    a.tables.contact_pubkeys->replace({b.key()});
    b.tables.contact_pubkeys->replace({a.key()});
    a.tables.pong_seal_keys->map[b.key()] = seal;
    b.tables.pong_seal_keys->map[a.key()] = seal;
    b.tables.profile->set_profile_name(base::testing::text("Bea"));
    ProfileSlots::AvatarPin pin{};
    pin.fill(0xB1);
    b.tables.profile->publish_avatar_pin(pin);
    wire::SyncRow row;
    row.token = filled(0x21);
    row.time = 77;
    row.number = 3;
    row.lane_heads = {{filled(0x22), 78}};
    b.tables.sync_rows->replace({row});
    b.tables.fleet_tip->store(555);
    b.tables.build_description = "v0.118.0 · 0123456789ab · linux x86_64";
    a.start(io, clock);
    b.start(io, clock);

    b_tail.name = base::testing::text("Bea");
    b_tail.apin = pin;
    b_tail.sync = {SyncRecord{row.token, 77, 3, {}, {{filled(0x22), 78}}, 0, 0}};
    b_tail.ftip = 555;
    b_tail.brd = 2;
  }

  // Runs the loop until `peer` posted an Online (bounded); the first one.
  std::optional<Online> next_online(Peer& peer) {
    for (int i = 0; i < 500; ++i) {
      while (auto e = peer.events->try_recv()) {
        if (auto* o = std::get_if<Online>(&*e)) return std::move(*o);
      }
      io.run_one_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  // Runs what is ready until the relay double holds `n` frames (bounded).
  std::vector<zemk::RelayDouble::Sent> relayed(Peer& peer, std::size_t n) {
    for (int i = 0; i < 500 && peer.relay->sent().size() < n; ++i) io.run_one_for(std::chrono::milliseconds(20));
    return peer.relay->sent();
  }
};

TEST_F(PingPongLoopback, APingsPongOpensToOnlineWithTheTailAndTheBuildOnlyForASibling) {
  for (bool sibling : {false, true}) {
    SCOPED_TRACE(sibling);
    // A friend's device holds a pairwise key; a sibling's comes with the sibling list.
    if (sibling) store_sibling_seal_keys(b.tables, {{a.key(), seal}});
    EXPECT_EQ(is_sibling_device(*b.tables.siblings, a.key()), sibling);
    ASSERT_TRUE(a.duties->handle_ping(PingRequest{{}, {}, b.addr(), b.key(), false}));
    const auto at_b = next_online(b);
    ASSERT_TRUE(at_b);
    EXPECT_EQ(*at_b, (Online{a.key(), true, a.addr(), {}}));
    const auto at_a = next_online(a);
    ASSERT_TRUE(at_a);
    PongTail want = b_tail;
    if (sibling) want.abt = base::testing::text(*b.tables.build_description);
    EXPECT_EQ(*at_a, (Online{b.key(), true, b.addr(), want}));
    EXPECT_EQ(a.tables.pending_pings->size(), 0u);
  }
}

TEST_F(PingPongLoopback, ARelayedPingIsAnsweredThroughTheRelayAndPostsTheZeroAddress) {
  const SocketAddr zero = SocketAddr::v4({0, 0, 0, 0}, 0);
  ASSERT_TRUE(a.duties->handle_ping(PingRequest{{}, {b.key()}, zero, b.key(), false}));
  const auto ping_copies = relayed(a, 1);
  ASSERT_EQ(ping_copies.size(), 1u);
  EXPECT_EQ(ping_copies[0].recipient, b.key());

  // The relay pipe hands the frame to B's receive task.
  ASSERT_TRUE(b.task && b.tables.inject->try_push(RelayedFrame{a.key(), ping_copies[0].frame}));
  const auto at_b = next_online(b);
  ASSERT_TRUE(at_b);
  EXPECT_EQ(*at_b, (Online{a.key(), true, zero, {}}));
  const auto answers = relayed(b, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].recipient, a.key());

  ASSERT_TRUE(a.tables.inject->try_push(RelayedFrame{b.key(), answers[0].frame}));
  const auto at_a = next_online(a);
  ASSERT_TRUE(at_a);
  EXPECT_EQ(*at_a, (Online{b.key(), true, std::nullopt, b_tail})) << "a relayed ping proves no path";
}

}  // namespace
}  // namespace qorvat::network::status
