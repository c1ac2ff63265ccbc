// Pings answered and pongs read by the receive task, on the manual clock and
// the in-memory socket: who gets an answer and what it signs, which pong proves
// which address, and what its tail tells the UI side.

#include <gtest/gtest.h>

#include <functional>

#include <limits>

#include <variant>

#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/status/ping_pong.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qxd/orven_time.hpp"
#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

using namespace std::chrono_literals;

// Records what the path checks were asked.
class RecordingHooks final : public PathHooks {
 public:
  // The calls are kept as text in the order made, so a test can compare kind, device and address
  // at once.
  std::vector<std::string> calls;
  void direct_ping(const Key32& device, const SocketAddr& from) override {
    calls.push_back("direct " + short_key(device) + " " + from.to_text());
  }
  void relayed_ping(const Key32& device) override { calls.push_back("relayed " + short_key(device)); }
  void observed_by(const SocketAddr& observed, const Key32& reporter) override {
    calls.push_back("observed " + observed.to_text() + " by " + short_key(reporter));
  }
};

// Routes pings and pongs to one PingPong with recording hooks.
class HookedMessages final : public PeerMessageSeam {
 public:
  // `context` takes a copy of the state. What the copy holds by pointer stays shared with the
  // fixture; a plain value such as build_description does not follow later changes.
  HookedMessages(const StatusChecker& state, const primitives::Ed25519KeyPair& id, RelayContext relay)
      : context{state, id, std::move(relay)} {}
  PeerContext context;
  RecordingHooks hooks;
  // Must stay declared after `context` and `hooks`: members are built in declaration order, and
  // the handlers are given both.
  PingPong handlers{context, hooks};
  void on_message(wire::ZemkMessage m, base::ByteView, const SocketAddr& from) override {
    if (auto* p = std::get_if<wire::Ping>(&m)) handlers.handle_ping(*p, from);
    if (auto* p = std::get_if<wire::Pong>(&m)) handlers.handle_pong(*p, from);
  }
};

const SocketAddr kMapped = SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 203, 0, 113, 9}, 7000);

struct PingPongTest : ReceiverTest {
  const primitives::Ed25519KeyPair identity = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  const primitives::Ed25519KeyPair& contact = wt::sender_key();
  const primitives::Ed25519KeyPair& stranger = wt::other_key();
  std::shared_ptr<zemk::RelayDouble> relay = std::make_shared<zemk::RelayDouble>();
  std::shared_ptr<HookedMessages> messages;

  void SetUp() override {
    ReceiverTest::SetUp();
    // own_key is filled in before the handlers copy the state below; set later, they would not see
    // it.
    state.own_key = identity.public_key();
    messages = std::make_shared<HookedMessages>(state, identity, RelayContext{relay, io.get_executor(), {}, {}});
    state.peer_messages = messages;
  }

  std::int64_t now() { return qxd::OrvenTime::now(clock); }

  // The digest in the head is made from this key and time, as a receiver expects it; ping_naming()
  // is for pings that depart from that.
  base::Bytes ping_from(const primitives::Ed25519KeyPair& key, std::int64_t time) {
    return wire::to_qxd_bytes(wire::Ping{signed_probe_head(key, key.public_key(), time)}, clock);
  }
  // A ping from `key` whose hp is `hp`, signed by `signs` (`key` unless given).
  base::Bytes ping_naming(const primitives::Ed25519KeyPair& key, const Key32& hp,
                          const primitives::Ed25519KeyPair* signs = nullptr) {
    // hp and the signing key are free, so a test can build a ping with a valid signature over a
    // wrong hp, or the right hp under another key's signature; either must be refused on its own.
    wire::Ping p;
    p.head.timestamp = now();
    p.head.signer = key.public_key();
    p.head.provenance = hp;
    p.head.signature = (signs ? *signs : key).sign(hp);
    return wire::to_qxd_bytes(p, clock);
  }
  // The pong `key` sends for the ping whose hp is `hp`, signed by `signs` (`key` unless given).
  base::Bytes pong_for(const primitives::Ed25519KeyPair& key, const Key32& hp, std::optional<base::Bytes> enc = {},
                       std::optional<SocketAddr> obs = {}, const primitives::Ed25519KeyPair* signs = nullptr) {
    wire::Pong p;
    p.head.timestamp = now();
    p.head.signer = key.public_key();
    p.head.provenance = hp;
    p.observed = obs;
    p.enc = std::move(enc);
    // Signs the answer digest, which takes in hp, the observed address, the sealed tail and the
    // plain rows, here none. The tail is read from p.enc, as `enc` has been moved from by now.
    p.head.signature = (signs ? *signs : key)
                           .sign(wire::answer_digest(hp, obs, p.enc ? base::ByteView(*p.enc) : base::ByteView{}, {}));
    return wire::to_qxd_bytes(p, clock);
  }
  // A pong no ping asked for, stamped `time`.
  base::Bytes pushed_from(const primitives::Ed25519KeyPair& key, std::int64_t time, std::optional<base::Bytes> enc = {}) {
    // Unlike in pong_for(), there is no ping hash to repeat: the digest is made from the key, the
    // time and the tail, and `time` decides whether the receiver takes it.
    return build_pushed_pong(key, key.public_key(), time, std::move(enc), clock);
  }
  // A ping we sent to `device` at `addr`, `ago` before now.
  Key32 pinged(const Key32& device, const SocketAddr& addr, std::chrono::milliseconds ago = 0ms) {
    // `ago` also enters the hash: two pings made at one clock reading with 100 and 200 get
    // different hashes, so they can be told apart in the table. The age the receiver sees comes
    // from the monotonic time below.
    const Key32 hp = wire::key_time_digest(identity.public_key(), now() - ago.count());
    state.pending_pings->with([&](std::vector<PendingPing>& p) {
      p.push_back(PendingPing{clock.monotonic_now() - ago, addr, device, hp, false});
    });
    return hp;
  }

  std::vector<wire::Pong> pongs_sent() {
    std::vector<wire::Pong> out;
    for (const auto& d : socket->sent()) {
      auto m = wire::from_qxd_bytes(d.bytes);
      if (m && std::holds_alternative<wire::Pong>(*m)) out.push_back(std::get<wire::Pong>(*m));
    }
    return out;
  }
  // Takes the posted events and drops those of other kinds, so a call reports what came since the
  // one before, and a test that needs another kind must call taken() itself.
  std::vector<Online> onlines() {
    std::vector<Online> out;
    for (auto& e : taken()) {
      if (auto* o = std::get_if<Online>(&e)) out.push_back(std::move(*o));
    }
    return out;
  }
  std::vector<StatusUpdate> events_now() { return taken(); }
  std::vector<PendingPing> pending() {
    std::vector<PendingPing> out;
    state.pending_pings->with([&](std::vector<PendingPing>& p) { out = p; });
    return out;
  }
  std::string contact_hex() const { return short_key(contact.public_key()); }
};

TEST_F(PingPongTest, AContactsPingIsAnsweredWithASignedPongNamingWhereItCameFrom) {
  // One failure is counted first, so the 0 below shows that the answered ping cleared it.
  state.ping_failures->bump(contact.public_key());
  const std::int64_t t = now();
  deliver(ping_from(contact, t));
  const auto pongs = pongs_sent();
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(socket->sent()[0].to, kPeerAddr);
  const Key32 hp = wire::key_time_digest(contact.public_key(), t);
  EXPECT_EQ(pongs[0].head.provenance, hp);
  EXPECT_EQ(pongs[0].head.signer, identity.public_key());
  // Signed over what it tells: the ping's digest and the address it saw.
  EXPECT_TRUE(ed25519_verify32(wire::answer_digest(hp, kPeerAddr, {}, {}), identity.public_key(),
                               pongs[0].head.signature));
  EXPECT_EQ(pongs[0].observed, kPeerAddr);
  EXPECT_FALSE(pongs[0].enc) << "no pong-seal key, no tail";
  EXPECT_EQ(onlines(), (std::vector<Online>{Online{contact.public_key(), true, kPeerAddr, {}}}));
  EXPECT_EQ(state.ping_failures->count(contact.public_key()), 0);
  // A ping that came by datagram is reported to the path checks with its sender address; a relayed
  // one is reported without.
  EXPECT_EQ(messages->hooks.calls, std::vector<std::string>{"direct " + contact_hex() + " 10.0.0.5:4383"});
}

TEST_F(PingPongTest, PingsThatGetNoAnswer) {
  const Key32 forged_request_hash = filled(0xF0);  // say, a forged service request's provenance hash
  struct Case {
    const char* name;
    base::Bytes datagram;
  };
  // Right digest, wrong signing key, so this case tests the signature and the first one the
  // digest.
  const base::Bytes bad_signature = ping_naming(contact, wire::key_time_digest(contact.public_key(), now()), &stranger);
  const Case cases[] = {
      {"a contact's ping whose hp is not BLAKE3(ke, time)", ping_naming(contact, forged_request_hash)},
      {"a ping whose signature fails", bad_signature},
      {"a stranger's ping", ping_from(stranger, now())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the count at 1, a refused ping must leave it there: it is no sign of life. The forget()
    // at the end brings it back to 0, or the next case would see 2.
    state.ping_failures->bump(contact.public_key());
    deliver(c.datagram);
    EXPECT_TRUE(socket->sent().empty());
    EXPECT_TRUE(relay->sent().empty());
    EXPECT_TRUE(onlines().empty());
    EXPECT_EQ(state.ping_failures->count(contact.public_key()), 1);
    state.ping_failures->forget(contact.public_key());
  }
}

TEST_F(PingPongTest, AnIpv4MappedSenderIsWrittenAsItsIpv4Address) {
  deliver(ping_from(contact, now()), kMapped);
  const auto pongs = pongs_sent();
  ASSERT_EQ(pongs.size(), 1u);
  // The pong names the plain IPv4 address, while the datagram goes back to the mapped form it came
  // from.
  EXPECT_EQ(pongs[0].observed, SocketAddr::v4({203, 0, 113, 9}, 7000));
  EXPECT_EQ(socket->sent()[0].to, kMapped);
}

TEST_F(PingPongTest, ARelayedPingIsAnsweredThroughTheRelayAndPostsTheZeroAddress) {
  const std::int64_t t = now();
  inject(ping_from(contact, t));
  // The relay answer is sent by a task on the io context, so the double is read after the loop has
  // run.
  run();  // the relay reply task
  EXPECT_TRUE(socket->sent().empty()) << "never a datagram to 0.0.0.0:0";
  const auto sent = relay->sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].recipient, contact.public_key());
  auto m = wire::from_qxd_bytes(sent[0].frame);
  ASSERT_TRUE(m && std::holds_alternative<wire::Pong>(*m));
  EXPECT_EQ(std::get<wire::Pong>(*m).head.provenance, wire::key_time_digest(contact.public_key(), t));
  EXPECT_EQ(onlines(), (std::vector<Online>{Online{contact.public_key(), true, kRelay, {}}}));
  EXPECT_EQ(messages->hooks.calls, std::vector<std::string>{"relayed " + contact_hex()});
}

TEST_F(PingPongTest, UnknownPingersAreLoggedOnceWhileAmongTheLastSixtyFour) {
  std::vector<primitives::Ed25519KeyPair> strangers;
  // Seeds 0x80 to 0xC0 give 65 different keys, one more than the 64 remembered.
  for (int i = 0; i < 65; ++i) strangers.push_back(primitives::Ed25519KeyPair::from_seed(filled(static_cast<std::uint8_t>(0x80 + i))));
  const auto logged_for = [&](const primitives::Ed25519KeyPair& k) {
    std::size_t n = 0;
    for (const auto& l : lines()) n += l.find(short_key(k.public_key())) != std::string::npos;
    return n;
  };
  deliver(ping_from(strangers[0], now()));
  deliver(ping_from(strangers[0], now()));
  EXPECT_EQ(logged_for(strangers[0]), 1u);
  EXPECT_EQ(lines()[0], "Status: ping from unknown device " + short_key(strangers[0].public_key()) +
                            " dropped — no contact's fold contains it (stale fold on OUR side, a stranger, or a "
                            "revoked device)");
  for (int i = 1; i < 64; ++i) deliver(ping_from(strangers[static_cast<std::size_t>(i)], now()));
  deliver(ping_from(strangers[0], now()));
  EXPECT_EQ(logged_for(strangers[0]), 1u) << "64 keys fit";
  // The first key is evicted though it has pinged again just before: a repeat does not move it up,
  // and keys leave in the order they were first seen.
  deliver(ping_from(strangers[64], now()));  // the 65th evicts the first
  deliver(ping_from(strangers[0], now()));
  EXPECT_EQ(logged_for(strangers[0]), 2u);
  EXPECT_TRUE(socket->sent().empty());
}

// The sealed tail of our pong, opened with the pinger's pong-seal key.
TEST_F(PingPongTest, OurTailCarriesTheProfileRowsLocksAndTipAndTheBuildOnlyForASibling) {
  const Key32 seal = filled(0x5E);
  state.pong_seal_keys->map[contact.public_key()] = seal;
  wire::SyncRow row;
  row.token = filled(0x21);
  row.time = 9;
  row.lane_heads = {{filled(0x22), 10}};
  state.sync_rows->replace({row});
  state.profile->set_profile_name(base::testing::text("Ada"));
  ProfileSlots::AvatarPin pin{};
  pin.fill(0x61);
  state.profile->publish_avatar_pin(pin);
  state.locked_out->replace({filled(0x91)});
  state.fleet_tip->store(4321);
  state.build_description = "v0.118.0 · 0123456789ab · linux x86_64";
  messages->context.state.build_description = state.build_description;  // the handlers hold a copy

  struct Case {
    bool sibling;
    std::optional<std::string> abt;
  };
  for (const Case& c : {Case{false, std::nullopt}, Case{true, state.build_description}}) {
    SCOPED_TRACE(c.sibling);
    // The sibling list is the one thing that changes between the two rounds, so the build text
    // depends on it alone.
    state.siblings->replace(c.sibling ? std::vector<Key32>{contact.public_key()} : std::vector<Key32>{});
    socket->clear_sent();
    deliver(ping_from(contact, now()));
    const auto pongs = pongs_sent();
    ASSERT_EQ(pongs.size(), 1u);
    ASSERT_TRUE(pongs[0].enc);
    auto sec = wire::open_pongsec(*pongs[0].enc, seal);
    ASSERT_TRUE(sec) << sec.error().text;
    // The whole record is compared, so a field that is not set here must be at its default in the
    // tail too.
    PongTailRecord want;
    want.sync_rows = {row};
    want.name = "Ada";
    want.apin = pin;
    want.locks = {filled(0x91)};
    want.abt = c.abt;
    want.ftip = 4321;
    want.brd = 2;
    EXPECT_EQ(*sec, want);
  }

  // An empty name, an all-zero pin and a tip of 0 are left out.
  state.profile->set_profile_name({});
  state.profile->publish_avatar_pin(ProfileSlots::AvatarPin{});
  state.fleet_tip->store(0);
  // Asks for the tail of device 0x01 directly. The list still names the contact and the build text
  // is still set, so abt is missing because this device is not listed.
  const PongTailRecord bare = our_pong_tail(state, filled(0x01));
  EXPECT_FALSE(bare.name);
  EXPECT_FALSE(bare.apin);
  EXPECT_FALSE(bare.ftip);
  EXPECT_FALSE(bare.abt) << "not a sibling";
}

// Pongs to a ping we sent to the contact at kPeerAddr; `ago` is how long ago.
TEST_F(PingPongTest, WhatAPongProves) {
  const SocketAddr direct = kPeerAddr;
  struct Case {
    const char* name;
    std::chrono::milliseconds ago;
    SocketAddr pinged_at;
    bool stranger_answers;
    // The address the event should carry; nullopt means the device counts as alive but no address
    // was proved.
    std::optional<SocketAddr> adopted;
    std::size_t pending_after;
    const char* line;  // the log line, when one is written
  };
  const Case cases[] = {
      {"timely at 4.9 s", 4900ms, direct, false, direct, 0, nullptr},
      {"late at 5 s", 5000ms, direct, false, std::nullopt, 0,
       "Status: late pong matched from {C} (10.0.0.5:4383) after 5s — presence honored, address held"},
      {"a relayed ping answered directly", 100ms, kRelay, false, std::nullopt, 0, nullptr},
      {"pinged A, answered by B", 100ms, direct, true, std::nullopt, 1,
       "Status: pong answered by {S} but we pinged {C} — responder counted alive + 0 sync record(s), ping re-armed "
       "for its recipient"},
  };
  // The table holds {C} and {S} where the short keys belong; the first of each is replaced here.
  const auto fill = [&](std::string line) {
    for (auto [tag, key] : {std::pair{std::string("{C}"), contact.public_key()}, std::pair{std::string("{S}"), stranger.public_key()}}) {
      if (auto at = line.find(tag); at != std::string::npos) line.replace(at, tag.size(), short_key(key));
    }
    return line;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    state.pending_pings->with([](auto& p) { p.clear(); });
    transfer->retargeted.clear();
    messages->hooks.calls.clear();
    const Key32 hp = pinged(contact.public_key(), c.pinged_at, c.ago);
    // The second ping shows how far an answer reaches: from the device itself it withdraws both,
    // from another device neither. Its 200 ms gives it a hash of its own.
    pinged(contact.public_key(), SocketAddr::v4({10, 0, 0, 6}, 1), 200ms);  // another ping to the same device
    const auto& responder = c.stranger_answers ? stranger : contact;
    // The pong reports an address we were seen at in all four cases, so the hook count below
    // depends on who answered and when.
    deliver(pong_for(responder, hp, {}, SocketAddr::v4({198, 51, 100, 4}, 4000)));
    const auto on = onlines();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0], (Online{responder.public_key(), true, c.adopted, {}}));
    const auto left = pending();
    if (c.stranger_answers) {
      ASSERT_EQ(left.size(), 2u) << "the ping to A is still owed";
      EXPECT_TRUE(std::any_of(left.begin(), left.end(), [&](const PendingPing& p) { return p.hash == hp; }));
    } else {
      EXPECT_TRUE(left.empty()) << "the answer withdraws every ping to the device";
    }
    if (c.adopted) {
      // The transfer is pointed at the address the event carries, and left alone when the address
      // is held.
      EXPECT_EQ(transfer->retargeted, (std::vector<std::pair<Key32, SocketAddr>>{{contact.public_key(), *c.adopted}}));
    } else {
      EXPECT_TRUE(transfer->retargeted.empty());
    }
    // The limit is exclusive: 4900 ms is timely and 5000 ms is late. The relayed ping answered
    // directly counts as timely here too, so its obs is reported although no address is adopted.
    const bool timely_own = !c.stranger_answers && c.ago < 5000ms;
    EXPECT_EQ(messages->hooks.calls.size(), timely_own ? 1u : 0u) << "only a timely pong reports obs";
    if (c.line) {
      EXPECT_EQ(lines(), std::vector<std::string>{fill(c.line)});
    } else {
      EXPECT_TRUE(lines().empty());
    }
  }
}

TEST_F(PingPongTest, PongsThatAreDropped) {
  // The pinged device's pong with a bad signature.
  const Key32 hp = pinged(contact.public_key(), kPeerAddr);
  // Names the contact as signer but is signed by the stranger, so the match by hash alone must not
  // count.
  deliver(pong_for(contact, hp, {}, {}, &stranger));
  EXPECT_TRUE(onlines().empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"Status: pong from " + contact_hex() + " dropped — provenance signature failed"});

  // Another device's pong with a bad signature leaves the ping owed.
  logging::clear_log();
  const Key32 hp2 = pinged(contact.public_key(), kPeerAddr);
  // Here the roles are swapped: the stranger is named and the contact's key signs.
  deliver(pong_for(stranger, hp2, {}, {}, &contact));
  EXPECT_TRUE(onlines().empty());
  EXPECT_EQ(pending().size(), 1u);
  EXPECT_EQ(lines(), std::vector<std::string>{"Status: pong answered by " + short_key(stranger.public_key()) +
                                              " but we pinged " + contact_hex() + " — signature unverifiable, dropped"});

  // An unmatched pong must sign the digest of its key, time and tail: any other
  // hp, though signed, is refused.
  logging::clear_log();
  // 0xAB repeated is the hash of no pending ping, and pong_for() signs it as an answer, which is
  // not the digest of a pushed pong.
  deliver(pong_for(contact, filled(0xAB)));
  EXPECT_TRUE(onlines().empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"Status: pong from " + contact_hex() +
                                              " (10.0.0.5:4383) dropped — unmatched provenance AND unverifiable signature"});
}

TEST_F(PingPongTest, APongWhoseAddressOrRowsWereChangedInTransitIsDropped) {
  const SocketAddr seen = SocketAddr::v4({203, 0, 113, 9}, 7000);
  struct Case {
    const char* what;
    // Applied after signing, so what fails is the signature over the changed field.
    std::function<void(wire::Pong&)> edit;
    bool taken;
  };
  const Case cases[] = {
      {"as signed", [](wire::Pong&) {}, true},
      {"another address", [](wire::Pong& p) { p.observed = SocketAddr::v4({198, 51, 100, 1}, 1); }, false},
      {"no address", [](wire::Pong& p) { p.observed.reset(); }, false},
      {"a sync row added", [](wire::Pong& p) { p.sync_rows.push_back(wire::SyncRow{filled(9), 5, {}, 1, 0, 0, {}}); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A match withdraws the ping, so the next case needs a fresh one.
    const Key32 hp = pinged(contact.public_key(), kPeerAddr);
    // Goes through encoder and decoder first, so the unedited case also shows that the signature
    // survives the round trip.
    auto pong = std::get<wire::Pong>(*wire::from_qxd_bytes(pong_for(contact, hp, {}, seen)));
    c.edit(pong);
    // The decoder reads plain rows the encoder never writes: the handler is given the decoded pong.
    messages->handlers.handle_pong(pong, kPeerAddr);
    EXPECT_EQ(onlines().size(), c.taken ? 1u : 0u);
    state.pending_pings->with([](std::vector<PendingPing>& p) { p.clear(); });
  }
}

TEST_F(PingPongTest, AnUnmatchedPongCountsWithinSixHundredSeconds) {
  const std::int64_t tps = qxd::OrvenTime::ticks_per_second;
  state.ping_failures->bump(contact.public_key());
  // 600 s is still taken and 601 s is refused. The event has no address, since an unasked-for pong
  // proves no path.
  deliver(pushed_from(contact, now() - 600 * tps));
  EXPECT_EQ(onlines(), (std::vector<Online>{Online{contact.public_key(), true, std::nullopt, {}}}));
  EXPECT_EQ(state.ping_failures->count(contact.public_key()), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"Status: unmatched pong from " + contact_hex() +
                                              " (10.0.0.5:4383) — liveness + 0 sync record(s) (late/twin/announce; "
                                              "no addr adoption)"});
  logging::clear_log();
  deliver(pushed_from(contact, now() - 601 * tps));
  EXPECT_TRUE(onlines().empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"Status: unmatched pong from " + contact_hex() +
                                              " (10.0.0.5:4383) REJECTED — stamp 601s out of bounds (replay or a "
                                              "badly skewed clock)"});
  logging::clear_log();
  // The bound holds in both directions: a stamp ahead of our clock is refused as one behind is.
  deliver(pushed_from(contact, now() + 601 * tps));
  EXPECT_TRUE(onlines().empty());
  // Stamps at the ends of the range are refused, their distance taken without overflow.
  for (const std::int64_t stamp : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    logging::clear_log();
    // For a present time of 0 or more, subtracting the lowest stamp gives a distance that does not
    // fit in a signed 64-bit value, so a plain subtraction would overflow.
    deliver(pushed_from(contact, stamp));
    EXPECT_TRUE(onlines().empty());
    ASSERT_EQ(lines().size(), 1u);
    // The number of seconds is huge and depends on the clock, so the test looks for the words
    // before it.
    EXPECT_NE(lines()[0].find("REJECTED — stamp "), std::string::npos);
  }

  // Through the relay it posts the zero address; its sealed tail opens.
  const Key32 seal = filled(0x5E);
  state.pong_seal_keys->map[contact.public_key()] = seal;
  PongTailRecord tail;
  tail.name = "Bo";
  auto sealed = build_peer_frame(tail, seal);
  ASSERT_TRUE(sealed);
  // The seal key is known by now, so the tail opens; by the relay the event carries kRelay where
  // the direct one carried no address.
  inject(pushed_from(contact, now(), *sealed));
  const auto on = onlines();
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].addr, kRelay);
  EXPECT_EQ(on[0].tail.name, base::testing::text("Bo"));
}

TEST_F(PingPongTest, AnUnopenableTailIsReportedOnceUntilOneOpens) {
  const Key32 seal = filled(0x5E);
  PongTailRecord tail;
  tail.name = "Cy";
  auto good = build_peer_frame(tail, seal);
  // Same tail, sealed with 0x5F where the receiver will hold 0x5E.
  auto wrong = build_peer_frame(tail, filled(0x5F));
  ASSERT_TRUE(good && wrong);
  // Counts the reports and drains the events with them, Online included, so the onlines() further
  // down sees the last pong alone.
  const auto missing = [&] {
    std::size_t n = 0;
    for (const auto& e : taken()) n += std::holds_alternative<PongSealMissing>(e);
    return n;
  };
  // No key seeded, then the wrong key, then the right one, then wrong again.
  deliver(pong_for(contact, pinged(contact.public_key(), kPeerAddr), *good));
  EXPECT_EQ(missing(), 1u);
  EXPECT_EQ(lines().back(), "Status: sealed pong tail from " + contact_hex() +
                                " unopenable (no pairwise key seeded yet) — treating as tail-less until keys agree");
  // The reason changes from no key to a wrong key, but the device has been reported and no tail
  // has opened since, so no second event is posted.
  state.pong_seal_keys->map[contact.public_key()] = seal;
  deliver(pong_for(contact, pinged(contact.public_key(), kPeerAddr), *wrong));
  EXPECT_EQ(missing(), 0u) << "reported once";
  deliver(pong_for(contact, pinged(contact.public_key(), kPeerAddr), *good));
  const auto on = onlines();
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].tail.name, base::testing::text("Cy"));
  deliver(pong_for(contact, pinged(contact.public_key(), kPeerAddr), *wrong));
  EXPECT_EQ(missing(), 1u) << "after an opening a failure reports again";
  EXPECT_EQ(lines().back(), "Status: sealed pong tail from " + contact_hex() +
                                " unopenable (key mismatch) — treating as tail-less until keys agree");
}

}  // namespace
}  // namespace qorvat::network::status::testing
