/*
 * Drives the status loop one cycle at a time on a manual clock and checks what its ping duties
 * send, remember and report. A test queues a request on a channel and runs a cycle, which sends
 * UDP frames and relay copies and fills two shared tables, one of pending pings and one of punch
 * records; later cycles age both tables, log timeouts and post offline events. Tests decode the
 * datagrams and read or change the tables through the loop's handles. A cycle sleeps 50 ms before
 * its liveness pass, so the age a pass sees is the advance plus 50 ms.
 */
#include <gtest/gtest.h>

#include <variant>

#include "loop_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"

namespace qorvat::network::status::testing {
namespace {

// The loop with its own ping duties; a silent peer at 10.0.0.9.
struct PingLoopTest : LoopTest {
  const Key32 peer = filled(0x77);
  const SocketAddr peer_addr = SocketAddr::v4({10, 0, 0, 9}, 4383);

  void SetUp() override {
    LoopTest::SetUp();
    real_duties = true;
    build_description = "v0.118.0 · 0123456789ab · linux x86_64";
    ASSERT_TRUE(set_up());
  }
  // The reference is const but its members are pointers to state shared with the loop, so tests
  // can still clear tables or seed keys through it.
  const StatusChecker& tables() const { return loop->handles().tables; }

  // The one cycle takes the request and also runs a liveness pass. An ASSERT that fails in here
  // leaves this helper and not the test, so the checks after the call still run.
  void ping(PingRequest r) {
    ASSERT_TRUE(requests->ping.send(std::move(r)));
    ASSERT_TRUE(cycle());
  }
  // No candidates, no relay keys and, by the last false, no pushed pong: what stays behind is one
  // pending ping and no punch record.
  void ping_peer() { ping(PingRequest{{}, {}, peer_addr, peer, false}); }
  // Moves the clock on and runs one cycle (its liveness pass).
  void pass_after(std::chrono::nanoseconds d) {
    // The cycle adds its own 50 ms, so pass_after(5s) puts a ping that was just sent at 5.05 s,
    // which is late.
    clock.advance(d);
    ASSERT_TRUE(cycle());
  }

  std::vector<std::string> timeout_lines() const {
    std::vector<std::string> out;
    for (const auto& l : lines()) {
      if (l.starts_with("Status: TIMEOUT")) out.push_back(l);
    }
    return out;
  }
  std::vector<Online> offline_events() {
    std::vector<Online> out;
    for (auto& e : taken()) {
      if (auto* o = std::get_if<Online>(&e)) out.push_back(*o);
    }
    return out;
  }
  std::size_t pending() const { return tables().pending_pings->size(); }
  std::size_t punches() const { return tables().punch_records->size(); }
};

constexpr const char* kPeerHex = "7777777777777777";
const std::string kOne = std::string("Status: TIMEOUT (1/3) - ") + kPeerHex + " (waiting for more failures before offline)";
const std::string kTwo = std::string("Status: TIMEOUT (2/3) - ") + kPeerHex + " (waiting for more failures before offline)";
const std::string kOff = std::string("Status: TIMEOUT (3 consecutive) - ") + kPeerHex + " marked offline";

TEST_F(PingLoopTest, ASilentPeerIsMarkedOfflineAtItsThirdLatePass) {
  ping_peer();
  EXPECT_EQ(pending(), 1u);
  pass_after(4900ms);  // the pass runs after the 50 ms sleep: 4.95 s, not late yet
  EXPECT_TRUE(timeout_lines().empty());
  pass_after(50ms);  // 5.05 s
  EXPECT_EQ(timeout_lines(), std::vector<std::string>{kOne});
  pass_after(10s);  // the same late ping is not counted again
  EXPECT_EQ(timeout_lines(), std::vector<std::string>{kOne});
  EXPECT_TRUE(offline_events().empty());

  // The first ping has been counted, so it takes a new one to go late before the count moves: this
  // gives 2 of 3, the next 3 of 3.
  ping_peer();
  pass_after(5s);
  EXPECT_EQ(timeout_lines(), (std::vector<std::string>{kOne, kTwo}));
  ping_peer();
  pass_after(5s);
  EXPECT_EQ(timeout_lines(), (std::vector<std::string>{kOne, kTwo, kOff}));
  const auto off = offline_events();
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0], (Online{peer, false, std::nullopt, {}}));
  EXPECT_EQ(tables().ping_failures->count(peer), 0);

  // The count starts again after the device was reported.
  ping_peer();
  pass_after(5s);
  EXPECT_EQ(timeout_lines().back(), kOne);
}

TEST_F(PingLoopTest, TwoLatePingsInOnePassCountOnce) {
  ping_peer();
  ping_peer();
  // Sent last, yet logged first below, so the order of the log comes from the keys and not from
  // the requests.
  ping(PingRequest{{}, {}, peer_addr, filled(0x11), false});
  pass_after(5s);
  // Lateness is counted per device and pass. Counted per ping, three requests in a quick burst
  // would take a device offline in a single pass.
  EXPECT_EQ(tables().ping_failures->count(peer), 1);
  EXPECT_EQ(tables().ping_failures->count(filled(0x11)), 1);
  // Sorted by key: the 0x11 device is logged first.
  EXPECT_EQ(timeout_lines(), (std::vector<std::string>{
                                 "Status: TIMEOUT (1/3) - 1111111111111111 (waiting for more failures before offline)",
                                 kOne}));
}

TEST_F(PingLoopTest, AnAnswerBetweenPassesStartsTheCountAgain) {
  ping_peer();
  pass_after(5s);
  ping_peer();
  pass_after(5s);
  EXPECT_EQ(tables().ping_failures->count(peer), 2);
  tables().ping_failures->forget(peer);  // what the receiver does when the device answers
  ping_peer();
  pass_after(5s);
  EXPECT_EQ(timeout_lines(), (std::vector<std::string>{kOne, kTwo, kOne}));
  EXPECT_TRUE(offline_events().empty());
}

TEST_F(PingLoopTest, PendingPingsGoAt90SecondsAndPunchRecordsAt3) {
  // One candidate gives one punch record and the ping itself one pending entry; the two age apart,
  // the record to 3 s and the entry to 90 s.
  ping(PingRequest{{SocketAddr::v4({10, 0, 0, 10}, 5000)}, {}, peer_addr, peer, false});
  EXPECT_EQ(pending(), 1u);
  EXPECT_EQ(punches(), 1u);
  // Each pass runs after its cycle's 50 ms sleep.
  pass_after(2900ms);  // 2.95 s
  EXPECT_EQ(punches(), 1u);
  pass_after(50ms);  // 3.05 s
  EXPECT_EQ(punches(), 0u);
  pass_after(86850ms);  // 89.95 s: timed out, still matchable
  EXPECT_EQ(pending(), 1u);
  tables().pending_pings->with([](std::vector<PendingPing>& p) { EXPECT_TRUE(p.at(0).timed_out); });
  pass_after(50ms);  // 90.05 s
  EXPECT_EQ(pending(), 0u);
}

TEST_F(PingLoopTest, EachProbeIsRecordedForTheDeviceBehindItsCandidate) {
  const SocketAddr first = SocketAddr::v4({10, 0, 0, 10}, 5000);
  const SocketAddr second = SocketAddr::v4({10, 0, 0, 11}, 5000);
  const SocketAddr third = SocketAddr::v4({10, 0, 0, 12}, 5000);
  // The third candidate has no key of its own: the ping's device stands for it.
  ping(PingRequest{{first, second, third}, {}, peer_addr, peer, false, {filled(0xA1), filled(0xA2)}});
  std::vector<std::pair<SocketAddr, Key32>> recorded;
  tables().punch_records->with([&](std::vector<PunchRecord>& records) {
    for (const PunchRecord& r : records) recorded.emplace_back(r.addr, r.value);
  });
  EXPECT_EQ(recorded, (std::vector<std::pair<SocketAddr, Key32>>{{first, filled(0xA1)}, {second, filled(0xA2)}, {third, peer}}));
}

// What went out for one request: each datagram decoded with its destination.
struct Out {
  std::string kind;
  SocketAddr to;
  wire::ZemkMessage message;
};

// A kind without a name here becomes "other", so an unexpected frame shows up as a mismatch in the
// compared lists rather than going unseen.
std::string kind_of(const wire::ZemkMessage& m) {
  if (std::holds_alternative<wire::Ping>(m)) return "ping";
  if (std::holds_alternative<wire::Reflect>(m)) return "reflect";
  if (std::holds_alternative<wire::Pong>(m)) return "pong";
  if (std::holds_alternative<wire::Punch>(m)) return "punch";
  if (std::holds_alternative<wire::PbReq>(m)) return "pb_req";
  return "other";
}

std::vector<Out> decoded(const std::vector<udp::SentDatagram>& sent) {
  std::vector<Out> out;
  for (const auto& d : sent) {
    auto m = wire::from_qxd_bytes(d.bytes);
    EXPECT_TRUE(m.has_value());
    // Braced initialisers are evaluated left to right, so kind_of() reads the message before it is
    // moved into the entry.
    if (m) out.push_back({kind_of(*m), d.to, std::move(*m)});
  }
  return out;
}

std::vector<std::string> kinds_to(const std::vector<Out>& out) {
  std::vector<std::string> k;
  for (const auto& o : out) k.push_back(o.kind + " " + o.to.to_text());
  return k;
}

TEST_F(PingLoopTest, APingRequestSendsItsFramesInOrder) {
  const SocketAddr c1 = SocketAddr::v4({192, 168, 1, 20}, 4383), c2 = SocketAddr::v6({0xfe, 0x80}, 4384);
  // Both are unspecified and differ in the port. With 4383 the ping is still sent; with port 0 no
  // datagram goes to the address, and the punches, the relay copies and the pending entry remain.
  const SocketAddr relay_only = SocketAddr::v4({}, 0), no_ip = SocketAddr::v4({}, 4383);
  struct Case {
    const char* name;
    bool reflect;
    SocketAddr addr;
    std::vector<std::string> want;
  };
  const std::string p1 = "punch 192.168.1.20:4383", p2 = "punch [fe80::]:4384";
  const std::vector<Case> cases = {
      {"reflect off", false, peer_addr, {"ping 10.0.0.9:4383", "pong 10.0.0.9:4383", p1, p2}},
      {"reflect on", true, peer_addr, {"ping 10.0.0.9:4383", "reflect 10.0.0.9:4383", "pong 10.0.0.9:4383", p1, p2}},
      // The ping send is tried; no reflect and no pong toward an unknown address.
      {"unspecified, reflect on", true, no_ip, {"ping 0.0.0.0:4383", p1, p2}},
      {"relay only", true, relay_only, {p1, p2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one loop. The frames and table rows of the case before are cleared, since
    // the counts below expect one pending ping and two punch records.
    socket->clear_sent();
    relay->clear();
    tables().pending_pings->with([](auto& p) { p.clear(); });
    tables().punch_records->with([](auto& p) { p.clear(); });
    reflexive->store(c.reflect);
    // A1 and A2 are relay recipients here. The field of keys per candidate is left out, so both
    // punches are recorded for `peer`.
    ping(PingRequest{{c1, c2}, {filled(0xA1), filled(0xA2)}, c.addr, peer, true});
    run();  // the relay copies
    const auto out = decoded(socket->sent());
    EXPECT_EQ(kinds_to(out), c.want);

    // One pending entry under the ping's hash, whatever the address.
    std::vector<PendingPing> pend;
    tables().pending_pings->with([&](auto& p) { pend = p; });
    ASSERT_EQ(pend.size(), 1u);
    EXPECT_EQ(pend[0].addr, c.addr);
    EXPECT_EQ(pend[0].device_key, peer);
    EXPECT_FALSE(pend[0].timed_out);

    // Relay copies: the pong's to each key, then the ping's, in key order.
    std::vector<std::string> relayed;
    for (const auto& s : relay->sent()) {
      auto m = wire::from_qxd_bytes(s.frame);
      ASSERT_TRUE(m.has_value());
      relayed.push_back(kind_of(*m) + " " + signer_key_text(s.recipient).substr(0, 2));
      if (auto* ping = std::get_if<wire::Ping>(&*m)) {
        // The relay copy carries the hash of the pending entry, so an answer by either route can
        // be matched to the same request.
        EXPECT_EQ(ping->head.provenance, pend[0].hash);
        EXPECT_EQ(ping->head.provenance, wire::key_time_digest(identity.public_key(), ping->head.timestamp));
        EXPECT_TRUE(ed25519_verify32(ping->head.provenance, identity.public_key(), ping->head.signature));
      }
    }
    EXPECT_EQ(relayed, (std::vector<std::string>{"pong a1", "pong a2", "ping a1", "ping a2"}));

    // Every punch is recorded under its own hash with the candidate and the device.
    std::vector<PunchRecord> recs;
    tables().punch_records->with([&](auto& r) { recs = r; });
    ASSERT_EQ(recs.size(), 2u);
    std::size_t n = 0;
    for (const Out& o : out) {
      if (o.kind != "punch") continue;
      const auto& punch = std::get<wire::Punch>(o.message);
      EXPECT_EQ(recs[n].id, punch.head.provenance);
      EXPECT_EQ(recs[n].value, peer);
      EXPECT_EQ(recs[n].addr, o.to);
      const std::string text = socket_addr_text(o.to);
      // Builds the punch digest by hand: BLAKE3 over 32 key bytes, 8 time bytes and the 32-byte
      // BLAKE3 of the address text. The address is part of it, so two candidates probed at one
      // moment get different hashes and separate records.
      base::Bytes in(identity.public_key().begin(), identity.public_key().end());
      // Low byte first: a timestamp of 0x0102 goes in as 02 01 and six zero bytes.
      for (int i = 0; i < 8; ++i) in.push_back(static_cast<std::uint8_t>(punch.head.timestamp >> (8 * i)));
      const Key32 target = primitives::blake3(base::testing::text(text));
      in.insert(in.end(), target.begin(), target.end());
      EXPECT_EQ(punch.head.provenance, primitives::blake3(in));
      ++n;
    }
  }
}

TEST_F(PingLoopTest, TheSameCandidateTwiceSendsTwoPunchesAndKeepsOneRecord) {
  const SocketAddr c = SocketAddr::v4({192, 168, 1, 20}, 4383);
  ping(PingRequest{{c, c}, {}, peer_addr, peer, false});
  std::size_t punch_datagrams = 0;
  for (const Out& o : decoded(socket->sent())) punch_datagrams += o.kind == "punch";
  EXPECT_EQ(punch_datagrams, 2u);
  EXPECT_EQ(punches(), 1u);  // same moment, same probe hash: the second replaced the first
  // A later probe of the same candidate has another hash and its own record.
  clock.advance(1s);
  // The first record is little more than 1 s old here, under the 3 s limit, so it is still there
  // beside the new one.
  ping(PingRequest{{c}, {}, peer_addr, filled(0x12), false});
  std::vector<PunchRecord> recs;
  tables().punch_records->with([&](auto& r) { recs = r; });
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_NE(recs[0].id, recs[1].id);
  EXPECT_EQ(recs[1].value, filled(0x12));
}

// Returns the first pong sent, or nothing. Callers with more than one request clear the socket in
// between, or they would get an older pong.
std::optional<wire::Pong> pushed_pong(const std::vector<udp::SentDatagram>& sent) {
  for (Out& o : decoded(sent)) {
    if (o.kind == "pong") return std::get<wire::Pong>(std::move(o.message));
  }
  return std::nullopt;
}

// Recomputed from the pong's own fields, so a test that changes the time or the tail gets the
// digest that belongs to the changed pong. A missing tail counts as empty bytes.
Key32 digest_of(const wire::Pong& p) {
  return wire::pushed_pong_digest(p.head.signer, p.head.timestamp, p.enc ? base::ByteView(*p.enc) : base::ByteView{});
}

TEST_F(PingLoopTest, APushedPongSignsADigestOfItsKeyTimeAndTail) {
  const Key32 seal = filled(0x5E), sibling = filled(0x55);
  // The seal key decides whether a pong has a tail: this device has one and `peer` has none.
  tables().pong_seal_keys->map[sibling] = seal;
  tables().siblings->replace({sibling});
  wire::SyncRow row;
  row.token = filled(0x21);
  row.time = 9;
  tables().sync_rows->replace({row});
  tables().fleet_tip->store(0);

  // No seal key for `peer`: a pong without a tail.
  ping(PingRequest{{}, {}, peer_addr, peer, true});
  const auto bare = pushed_pong(socket->sent());
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->enc.has_value());
  EXPECT_FALSE(bare->observed.has_value());
  EXPECT_EQ(bare->head.signer, identity.public_key());
  EXPECT_EQ(bare->head.provenance, digest_of(*bare));
  EXPECT_NE(bare->head.provenance, Key32{});
  EXPECT_TRUE(ed25519_verify32(digest_of(*bare), identity.public_key(), bare->head.signature));

  // A later pong has another digest: an old one cannot pass under a new time.
  clock.advance(1s);
  socket->clear_sent();
  ping(PingRequest{{}, {}, peer_addr, peer, true});
  const auto later = pushed_pong(socket->sent());
  ASSERT_TRUE(later.has_value());
  EXPECT_NE(later->head.provenance, bare->head.provenance);
  wire::Pong replayed = *bare;
  replayed.head.timestamp = later->head.timestamp;
  EXPECT_FALSE(ed25519_verify32(digest_of(replayed), identity.public_key(), replayed.head.signature));

  // A sibling with a seal key: the tail opens to the rows; no fleet tip below
  // 1. A changed sealed byte breaks the signature.
  for (bool tip : {false, true}) {
    SCOPED_TRACE(tip);
    // A tip of 0 is left out of the tail and 1234 is sent, so ftip is empty in the first round.
    tables().fleet_tip->store(tip ? 1234 : 0);
    socket->clear_sent();
    ping(PingRequest{{}, {}, peer_addr, sibling, true});
    const auto sealed = pushed_pong(socket->sent());
    ASSERT_TRUE(sealed.has_value() && sealed->enc.has_value());
    EXPECT_TRUE(ed25519_verify32(digest_of(*sealed), identity.public_key(), sealed->head.signature));
    auto sec = wire::open_pongsec(*sealed->enc, seal);
    ASSERT_TRUE(sec.has_value());
    ASSERT_EQ(sec->sync_rows.size(), 1u);
    EXPECT_EQ(sec->sync_rows[0].token, row.token);
    EXPECT_EQ(sec->ftip, tip ? std::optional<std::int64_t>(1234) : std::nullopt);
    wire::Pong changed = *sealed;
    // The signature covers the sealed bytes as sent, so it can be checked without the seal key.
    changed.enc->back() ^= 1;
    EXPECT_FALSE(ed25519_verify32(digest_of(changed), identity.public_key(), changed.head.signature));
  }
}

TEST_F(PingLoopTest, OnlySiblingsLearnTheBuild) {
  const Key32 sibling = filled(0x55), friend_device = filled(0x66);
  // Both devices hold the same seal key and both get a tail; the sibling list is the one
  // difference, so it alone decides the build text.
  for (const Key32& k : {sibling, friend_device}) tables().pong_seal_keys->map[k] = filled(0x5E);
  tables().siblings->replace({sibling});
  for (const auto& [device, want] : {std::pair{sibling, std::optional<std::string>(*build_description)},
                                     std::pair{friend_device, std::optional<std::string>()}}) {
    socket->clear_sent();
    ping(PingRequest{{}, {}, peer_addr, device, true});
    const auto pong = pushed_pong(socket->sent());
    ASSERT_TRUE(pong.has_value() && pong->enc.has_value());
    auto sec = wire::open_pongsec(*pong->enc, filled(0x5E));
    ASSERT_TRUE(sec.has_value());
    EXPECT_EQ(sec->abt, want);
  }
}

TEST_F(PingLoopTest, PhonebookTargetsGetASignedRequestEach) {
  const SocketAddr a = SocketAddr::v4({10, 0, 0, 1}, 1), b = SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8}, 2);
  // Both targets are queued before the one cycle, which serves the two in the order given.
  ASSERT_TRUE(requests->pb_req_targets.send(a));
  ASSERT_TRUE(requests->pb_req_targets.send(b));
  ASSERT_TRUE(cycle());
  const auto out = decoded(socket->sent());
  EXPECT_EQ(kinds_to(out), (std::vector<std::string>{"pb_req 10.0.0.1:1", "pb_req [2001:db8::]:2"}));
  for (const Out& o : out) {
    const auto& head = std::get<wire::PbReq>(o.message).head;
    EXPECT_EQ(head.provenance, wire::key_time_digest(identity.public_key(), head.timestamp));
    EXPECT_TRUE(ed25519_verify32(head.provenance, identity.public_key(), head.signature));
  }
}

}  // namespace
}  // namespace qorvat::network::status::testing
