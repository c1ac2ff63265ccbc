// Two receive tasks on their own UDP sockets on 127.0.0.1, each the other's
// contact, with recording relays: a punch is answered and validates both
// directions, a phonebook request is answered, an address push is merged and
// answered through the relay, and the call's peer pushing a public address
// re-aims the call's media.

#include <gtest/gtest.h>

#include <variant>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/status/peer_messages.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qxd/orven_time.hpp"
#include "loopback_peer.hpp"

namespace qorvat::network::status {
namespace {

using base::testing::filled;

struct TraversalPeer : testing::LoopbackPeer {
  TraversalPeer(boost::asio::io_context& io, base::ManualClock& clock, std::uint8_t seed, std::uint8_t handle)
      : LoopbackPeer(io, clock, seed), time(clock), handle(handle) {
    tables.peers = std::make_shared<zemk::PeerStore>(time);
  }

  void start(boost::asio::io_context& io) {
    StatusChecker receiver = tables;
    receiver.peer_messages = std::make_shared<PeerMessages>(receiver, identity, RelayContext{relay, io.get_executor(), {}, {}});
    task = UdpReceiveTask::spawn(io, std::move(receiver), 5);
  }

  // This device's own record at `at`, signed.
  wire::PeerRecord record(const SocketAddr& at, std::int64_t when) const {
    wire::PeerRecord r;
    r.addr = at;
    r.handle_proof = filled(handle);
    r.device_key = key();
    r.last_seen = when;
    wire::sign_peer_record(r, identity);
    return r;
  }
  // An address push of this device's own record, straight to `to`.
  void push(const SocketAddr& at, std::int64_t when, const SocketAddr& to) {
    wire::PbResp m;
    m.head.timestamp = when;
    m.head.signer = key();
    m.head.provenance = primitives::blake3(key());
    m.head.signature = identity.sign(m.head.provenance);
    m.peers = {record(at, when)};
    ASSERT_TRUE(socket->send_to(wire::to_qxd_bytes(m), to));
  }

  TimeBase time;
  std::uint8_t handle;
  std::vector<StatusUpdate> seen;
};

struct TraversalLoopback : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  TraversalPeer a{io, clock, 0x3A, 0x1A};
  TraversalPeer b{io, clock, 0x3B, 0x1B};

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    a.tables.contact_pubkeys->replace({b.key()});
    b.tables.contact_pubkeys->replace({a.key()});
    a.start(io);
    b.start(io);
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  std::int64_t now() { return qxd::OrvenTime::now(clock); }
  // Runs the loop until `done` holds (bounded: the loop waits at most 20 ms a
  // turn, 500 turns), collecting both devices' events.
  template <class F>
  bool run_until(F done) {
    for (int i = 0; i < 500; ++i) {
      for (TraversalPeer* d : {&a, &b}) {
        while (auto e = d->events->try_recv()) d->seen.push_back(std::move(*e));
      }
      if (done()) return true;
      io.run_one_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Lets datagrams in flight land: runs until the loop has been idle a while.
  void settle() {
    for (int idle = 0, i = 0; idle < 5 && i < 500; ++i) idle = io.run_one_for(std::chrono::milliseconds(20)) ? 0 : idle + 1;
    for (TraversalPeer* d : {&a, &b}) {
      while (auto e = d->events->try_recv()) d->seen.push_back(std::move(*e));
    }
  }
  template <class T>
  static std::vector<T> of(const TraversalPeer& d) {
    std::vector<T> out;
    for (const StatusUpdate& e : d.seen) {
      if (auto* t = std::get_if<T>(&e)) out.push_back(*t);
    }
    return out;
  }
  static std::size_t count_lines(std::string_view prefix) {
    std::size_t n = 0;
    for (const std::string& l : logging::read_log_texts()) n += l.starts_with(prefix);
    return n;
  }
};

TEST_F(TraversalLoopback, APunchIsAckedAndEachSideValidatesItsOwnDirection) {
  const SignedProbe probe = sign_probe_toward(a.identity, a.key(), b.addr(), clock);
  a.tables.punch_records->with([&](std::vector<PunchRecord>& r) {
    record_sent_probe(r, probe.hash, b.key(), b.addr(), clock.monotonic_now());
  });
  // The probe twice: B acks both and probes A back once; A acks that and
  // probes B back once in turn (each side probes a device back once a minute).
  ASSERT_TRUE(a.socket->send_to(probe.datagram, b.addr()));
  ASSERT_TRUE(a.socket->send_to(probe.datagram, b.addr()));
  ASSERT_TRUE(run_until([&] { return of<PathValidated>(a).size() == 2 && !of<PathValidated>(b).empty(); }));
  settle();
  // Three acks reach A, for its two probes: one validation each.
  EXPECT_EQ(of<PathValidated>(a), (std::vector<PathValidated>{{b.addr(), b.key()}, {b.addr(), b.key()}}));
  EXPECT_EQ(of<PathValidated>(b), (std::vector<PathValidated>{{a.addr(), a.key()}}));
  EXPECT_EQ(count_lines("TRAVERSE: reflecting probe back at " + a.addr().to_text()), 1u);
  EXPECT_EQ(count_lines("TRAVERSE: reflecting probe back at " + b.addr().to_text()), 1u);
  EXPECT_EQ(count_lines("TRAVERSE: ACK from "), 3u);
  // Each learned at once the address the other saw it at.
  EXPECT_EQ(of<ReflexiveLearned>(a), (std::vector<ReflexiveLearned>{{a.addr()}}));
  EXPECT_EQ(of<ReflexiveLearned>(b), (std::vector<ReflexiveLearned>{{b.addr()}}));
  EXPECT_EQ(a.tables.punch_records->size(), 0u);
  EXPECT_EQ(b.tables.punch_records->size(), 0u);
}

TEST_F(TraversalLoopback, APhonebookRequestIsAnsweredAndMerged) {
  const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x3C));
  {
    auto store = b.tables.peers->lock();
    zemk::peer_store_upsert(store, b.record(b.addr(), now()));
    wire::PeerRecord r;
    r.addr = SocketAddr::v4({203, 0, 113, 4}, 4383);
    r.handle_proof = filled(0x1C);
    r.device_key = other.public_key();
    r.last_seen = now();
    wire::sign_peer_record(r, other);
    zemk::peer_store_upsert(store, r);
  }
  const base::Bytes req = wire::to_qxd_bytes(wire::PbReq{signed_probe_head(a.identity, a.key(), now())});
  ASSERT_TRUE(a.socket->send_to(req, b.addr()));
  ASSERT_TRUE(run_until([&] { return a.tables.peers->lock().rows().size() == 2; }));
  EXPECT_EQ(count_lines("GOSSIP: merged 2 peer record(s) from " + b.addr().to_text()), 1u);
  EXPECT_TRUE(a.relay->sent().empty() && b.relay->sent().empty());  // two records: no push, no answer
}

TEST_F(TraversalLoopback, APushIsMergedAndAnsweredThroughTheRelay) {
  {
    auto store = b.tables.peers->lock();
    zemk::peer_store_upsert(store, b.record(b.addr(), now()));
  }
  a.push(a.addr(), now(), b.addr());
  ASSERT_TRUE(run_until([&] { return !b.relay->sent().empty(); }));
  const auto answer = b.relay->sent();
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].recipient, a.key());
  ASSERT_EQ(b.tables.peers->lock().rows().size(), 2u);
  // The relay pipe hands the answer to A's receive task, which merges B's record.
  ASSERT_TRUE(a.tables.inject->try_push(RelayedFrame{b.key(), answer[0].frame}));
  ASSERT_TRUE(run_until([&] { return a.tables.peers->lock().rows().size() == 1; }));
  const wire::PeerRecord merged = a.tables.peers->lock().rows()[0].record;
  EXPECT_EQ(merged.device_key, b.key());
  EXPECT_EQ(merged.addr, b.addr());
}

TEST_F(TraversalLoopback, TheCallPeersPublicAddressReaimsMediaAPrivateOneDoesNot) {
  const SocketAddr live = SocketAddr::v4({198, 51, 100, 2}, 4383);
  b.tables.media->set_peer_key(a.key());
  b.tables.media->set_live_addr(live);
  a.push(SocketAddr::v4({192, 168, 1, 9}, 4383), now(), b.addr());
  ASSERT_TRUE(run_until([&] { return count_lines("GOSSIP: merged 1") == 1; }));
  settle();
  EXPECT_FALSE(b.tables.media->take_reaim_addr());
  EXPECT_FALSE(b.tables.reaimed_peer->take());

  clock.advance(std::chrono::seconds(1));
  a.push(a.addr(), now(), b.addr());  // 127.0.0.1 is no private address
  ASSERT_TRUE(run_until([&] { return count_lines("WAVE: ") == 1; }));
  EXPECT_EQ(b.tables.media->take_reaim_addr(), a.addr());
  EXPECT_EQ(b.tables.reaimed_peer->take(), a.key());
}

}  // namespace
}  // namespace qorvat::network::status
