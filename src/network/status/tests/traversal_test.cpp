// Reflection, punches and probes as the receive task answers them, on the
// manual clock and the recording socket: nothing leaves this machine.

#include <gtest/gtest.h>

#include <functional>

#include "logging/log_reader.hpp"
#include "peer_messages_fixture.hpp"
#include "qorvat/network/wire/chat_digest.hpp"

namespace qorvat::network::status::testing {
namespace {

using namespace std::chrono_literals;

// The address that reporters name as this device's public one. The mapped IPv6 form of the same
// address and port must be reduced to exactly this value, so the two are paired in the cases
// below.
const SocketAddr kPublic = SocketAddr::v4({203, 0, 113, 9}, 7000);

SocketAddr v4_mapped(Ipv4Octets a, std::uint16_t port) {
  Ipv6Octets m{};
  m[10] = m[11] = 0xFF;
  std::copy(a.begin(), a.end(), m.begin() + 12);
  return SocketAddr::v6(m, port);
}

// The signature covers the provenance and the observed address, so a test that edits `observed`
// afterwards holds a message whose signature no longer fits. The provenance 0x44 equals the
// default hp of asked(), which ties this answer to a ping opened there.
wire::ReflectResp reflect_resp(const primitives::Ed25519KeyPair& key, const SocketAddr& observed) {
  wire::ReflectResp r;
  r.head.signer = key.public_key();
  r.head.provenance = filled(0x44);
  r.observed = observed;
  r.head.signature = key.sign(wire::answer_digest(r.head.provenance, observed, {}, {}));
  return r;
}

// Signed over the same kind of digest as a reflect answer, but the caller supplies hp, because an
// ack counts only when hp equals the id of an open PunchRecord.
wire::PunchAck punch_ack(const primitives::Ed25519KeyPair& key, const Key32& hp, const SocketAddr& observed) {
  wire::PunchAck a;
  a.head.signer = key.public_key();
  a.head.provenance = hp;
  a.observed = observed;
  a.head.signature = key.sign(wire::answer_digest(hp, observed, {}, {}));
  return a;
}

// Encodes and decodes a real probe, so the tests hold a punch as the receiver would parse it.
// std::get throws if the datagram decodes to another message type, which fails the test.
wire::Punch punch_from(const primitives::Ed25519KeyPair& key, const SocketAddr& target, base::Clock& clock) {
  return std::get<wire::Punch>(*wire::from_qxd_bytes(sign_probe_toward(key, key.public_key(), target, clock).datagram));
}

// Opens requests without sending anything: the entries go straight into the tables that answers
// are matched against, stamped with the manual clock so that a test can age them exactly.
struct TraversalTest : PeerMessagesTest {
  // A ping of ours, now, whose head a reflect request shares: hp 0x44 unless given.
  void asked(const Key32& device, const Key32& hp = filled(0x44)) {
    state.pending_pings->with([&](std::vector<PendingPing>& p) {
      // Matching goes by hp, not by device: the tests open one ping to `contact` and expect the
      // answer of contact2 to count on it as well.
      p.push_back(PendingPing{clock.monotonic_now(), kPeerAddr, device, hp, false});
    });
  }
  // A probe of ours toward `device`, now.
  void probed(const Key32& device, const Key32& hp) {
    // The record is pushed by hand so that the test chooses hp. Its address is fixed to kPeerAddr,
    // so a test that needs another probed address calls record_sent_probe instead.
    state.punch_records->with(
        [&](std::vector<PunchRecord>& r) { r.push_back(PunchRecord{hp, device, kPeerAddr, clock.monotonic_now()}); });
  }
};

TEST_F(TraversalTest, AReflectIsAnsweredWithTheCanonicalSourceSignedOverItsRecomputedDigest) {
  // Each pair is the source a request arrives from and the address that must be signed. The second
  // request comes from a mapped IPv6 source and must yield the plain IPv4 address.
  const std::pair<SocketAddr, SocketAddr> cases[] = {{kPeerAddr, kPeerAddr}, {v4_mapped({203, 0, 113, 9}, 7000), kPublic}};
  for (const auto& [from, observed] : cases) {
    socket->clear_sent();
    const auto req = signed_request<wire::Reflect>(stranger, now());  // a stranger may ask
    send_in(req, from);
    auto sent = sent_messages();
    ASSERT_EQ(sent.size(), 1u) << from.to_text();
    // The answer goes back to the source exactly as it was received, mapped form included. Only
    // the address inside the answer is made canonical.
    EXPECT_EQ(sent[0].second, from);
    const auto& resp = std::get<wire::ReflectResp>(sent[0].first);
    EXPECT_EQ(resp.head.provenance, req.head.provenance);
    EXPECT_EQ(resp.head.signer, own.public_key());
    // The digest is rebuilt here from the expected address, so this proves which address was
    // signed. The field itself is compared separately, since a right signature next to a wrong
    // field would be useless to the asker.
    EXPECT_TRUE(ed25519_verify32(wire::answer_digest(resp.head.provenance, observed, {}, {}), own.public_key(),
                                 resp.head.signature));
    EXPECT_EQ(resp.observed, observed);
  }
  EXPECT_TRUE(lines().empty());
}

TEST_F(TraversalTest, AReflectWhoseDigestIsNotTheRequestsOwnGetsNoSignature) {
  const std::int64_t t = now();
  // What a stranger would like this device to sign: a chat frame's digest, a
  // request digest of another moment or of another device.
  const Key32 chat = wire::chat_frame_digest(filled(1), filled(2), filled(3), 7, t, base::Bytes{9, 9});
  // The third argument puts a digest of the test's choice into the request. The last two differ
  // from the proper digest, key_time_digest(stranger, t), in one input each: the time is t + 1, or
  // the key is the contact's.
  struct Case {
    const char* what;
    wire::Reflect req;
  } cases[] = {
      {"chat digest", signed_request<wire::Reflect>(stranger, t, chat)},
      {"other time", signed_request<wire::Reflect>(stranger, t, wire::key_time_digest(stranger.public_key(), t + 1))},
      {"other key", signed_request<wire::Reflect>(stranger, t, wire::key_time_digest(contact.public_key(), t))},
  };
  for (const Case& c : cases) {
    send_in(c.req);
    EXPECT_TRUE(socket->sent().empty()) << c.what;
  }
  auto bad = signed_request<wire::Reflect>(stranger, t);
  // The reverse case: the digest is the request's own, and one flipped bit spoils only the
  // signature.
  bad.head.signature[0] ^= 1;
  send_in(bad);
  EXPECT_TRUE(socket->sent().empty());
}

TEST_F(TraversalTest, AFloodOfReflectsIsAnsweredAtMostAtTheRatePerSourceAndInAll) {
  const auto req = signed_request<wire::Reflect>(stranger, now());
  const base::Bytes bytes = wire::to_qxd_bytes(req, clock);
  auto source = [](std::uint32_t i) {
    return SocketAddr::v4({198, 51, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)},
                          static_cast<std::uint16_t>(2000 + i % 7));
  };
  // 20,000 requests in one second: one source alone, then 1,000 sources.
  for (std::uint32_t i = 0; i < 10'000; ++i) deliver(bytes, source(0));
  EXPECT_EQ(socket->sent().size(), kReflectsPerSource);
  // Starts at source 1 because source 0 has used up its share. Each of the 1,000 sources asks ten
  // times, and since the sent list is not cleared, the count below includes the answers given to
  // source 0.
  for (std::uint32_t i = 0; i < 10'000; ++i) deliver(bytes, source(1 + i % 1000));
  EXPECT_EQ(socket->sent().size(), kReflectsInAll);
  // The next second answers again.
  clock.advance(1s);
  socket->clear_sent();
  deliver(bytes, source(0));
  EXPECT_EQ(socket->sent().size(), 1u);
}

TEST_F(TraversalTest, ReflectAnswersCountOnlyFromTwoDistinctContacts) {
  // Traced: the stranger adds no vote, the contact adds the first, its repeat adds none, and
  // contact2 brings the count to two, which adopts the address. The fifth answer names the address
  // already held, so no event is posted.
  struct Step {
    const primitives::Ed25519KeyPair* reporter;
    bool learned;
  } steps[] = {
      {&stranger, false}, {&contact, false}, {&contact, false},  // one contact twice is one vote
      {&contact2, true},                                         // a second contact agrees
      {&contact2, false},                                        // already held
  };
  // One open ping serves all five answers. An answer does not use it up, otherwise the second
  // contact could never confirm what the first one said.
  asked(contact.public_key());
  for (const Step& s : steps) {
    send_in(reflect_resp(*s.reporter, kPublic));
    const auto learned = posted<ReflexiveLearned>();
    EXPECT_EQ(learned.size(), s.learned ? 1u : 0u);
    if (s.learned && !learned.empty()) {
      EXPECT_EQ(learned[0].addr, kPublic);
      EXPECT_EQ(traversal().reflexive().vote_addresses(), 0u);  // an adopted address's votes go
    }
  }
  EXPECT_EQ(traversal().reflexive().v4(), kPublic);
  // Exactly one line: neither the single votes nor the repeat after adoption may log anything.
  EXPECT_EQ(lines(), std::vector<std::string>{"TRAVERSE: reflexive learned = 203.0.113.9:7000"});
}

TEST_F(TraversalTest, InventedAddressesFromStrangersAdoptNothingAndLeaveTheVoteTableSmall) {
  // Two throw-away keys agree on 10,000 invented addresses.
  const auto other_stranger = primitives::Ed25519KeyPair::from_seed(filled(0xA3));
  wire::ReflectResp a = reflect_resp(stranger, kPublic);
  wire::ReflectResp b = reflect_resp(other_stranger, kPublic);
  for (std::uint32_t i = 0; i < 10'000; ++i) {
    const SocketAddr invented = SocketAddr::v4({198, 18, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)},
                                               static_cast<std::uint16_t>(1000 + i));
    // Both keys name the same address in each round, so every one of them would have its two votes
    // if strangers were counted.
    a.observed = b.observed = invented;
    traversal().handle_reflect_resp(a, kPeerAddr);
    traversal().handle_reflect_resp(b, kPeerAddr);
  }
  EXPECT_FALSE(traversal().reflexive().v4());
  EXPECT_EQ(traversal().reflexive().vote_addresses(), 0u);
  EXPECT_TRUE(posted<ReflexiveLearned>().empty());

  // A contact that invents addresses fills at most the table's cap.
  asked(contact.public_key());
  for (std::uint32_t i = 0; i < 10'000; ++i) {
    // Each answer is signed for the address it carries and a ping is open, so each is a valid
    // vote. All come from one contact, so no address ever gets its second vote.
    a = reflect_resp(contact, SocketAddr::v4({198, 18, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 9));
    traversal().handle_reflect_resp(a, kPeerAddr);
  }
  // Equality, not an upper bound: the table must fill up to its cap and then stop growing, however
  // many further addresses are named.
  EXPECT_EQ(traversal().reflexive().vote_addresses(), kReflexiveVoteAddresses);
  EXPECT_FALSE(traversal().reflexive().v4());
}

TEST_F(TraversalTest, LearnReflexiveRules) {
  const Key32 k1 = contact.public_key();
  const Key32 k2 = contact2.public_key();
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 20}, 5000);
  const SocketAddr v6 = SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 7000);
  // `adopted` is what learn() must return for this step: the address if the step changed a slot,
  // nothing if it left the slot as it was.
  struct Step {
    SocketAddr addr;
    Key32 reporter;
    ReflexiveMode mode;
    std::optional<SocketAddr> adopted;
  };
  // The steps of one case run on the same map, so their order is part of the case. In "private
  // never over public" the last two steps give the LAN address two different voters, and even that
  // must not displace the public one.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"mapped lands in the IPv4 slot", {{v4_mapped({203, 0, 113, 9}, 7000), k1, ReflexiveMode::trusted, kPublic}}},
      {"unspecified never", {{SocketAddr::v4({0, 0, 0, 0}, 7000), k1, ReflexiveMode::trusted, std::nullopt},
                             {SocketAddr::v4({0, 0, 0, 0}, 7000), k2, ReflexiveMode::corroborated, std::nullopt}}},
      {"private into an empty slot", {{lan, k1, ReflexiveMode::trusted, lan}}},
      {"private never over public", {{kPublic, k1, ReflexiveMode::trusted, kPublic},
                                     {lan, k1, ReflexiveMode::trusted, std::nullopt},
                                     {lan, k1, ReflexiveMode::corroborated, std::nullopt},
                                     {lan, k2, ReflexiveMode::corroborated, std::nullopt}}},
      {"public over private", {{lan, k1, ReflexiveMode::trusted, lan}, {kPublic, k1, ReflexiveMode::trusted, kPublic}}},
      {"the same address again", {{kPublic, k1, ReflexiveMode::trusted, kPublic},
                                  {kPublic, k2, ReflexiveMode::trusted, std::nullopt}}},
      {"IPv6 has its own slot", {{kPublic, k1, ReflexiveMode::trusted, kPublic}, {v6, k1, ReflexiveMode::trusted, v6}}},
  };
  for (const Case& c : cases) {
    // A fresh map for each case keeps a slot filled by one case from deciding the next.
    ReflexiveMap map;
    for (const Step& s : c.steps) {
      EXPECT_EQ(map.learn(s.addr, s.reporter, s.mode, clock.monotonic_now()), s.adopted) << c.what;
    }
  }
}

TEST_F(TraversalTest, AVoteCountsForTenMinutes) {
  // The two gaps sit on either side of the limit. After 599 seconds the first vote still counts
  // and the second adopts; at exactly 600 it has expired, so the second vote stands alone.
  for (auto gap : {std::chrono::seconds(599), std::chrono::seconds(600)}) {
    ReflexiveMap map;
    // A single corroborated vote adopts nothing; it only starts the ten minutes that are measured
    // here.
    EXPECT_FALSE(map.learn(kPublic, contact.public_key(), ReflexiveMode::corroborated, clock.monotonic_now()));
    clock.advance(gap);
    const auto adopted = map.learn(kPublic, contact2.public_key(), ReflexiveMode::corroborated, clock.monotonic_now());
    EXPECT_EQ(adopted.has_value(), gap < kReflexiveVoteLife) << gap.count();
  }
}

TEST_F(TraversalTest, AnInterfaceChangeIsForgottenOnceByTheNextAnswer) {
  const Key32 hp = filled(0x61);
  // One punch answer is enough to fill the slot, because it is learned as trusted. The slot must
  // be filled first, or there would be nothing to forget.
  probed(contact.public_key(), hp);
  send_in(punch_ack(contact, hp, kPublic));
  ASSERT_EQ(traversal().reflexive().v4(), kPublic);
  asked(contact.public_key());
  const SocketAddr other = SocketAddr::v4({198, 51, 100, 1}, 4000);
  // The next reflect answer forgets; one vote then adopts nothing.
  state.interface_changed->raise();
  // The raised flag has to be handled before the vote. The slot is emptied, then this answer is
  // only the first vote for `other`, so the slot stays empty.
  send_in(reflect_resp(contact, other));
  EXPECT_FALSE(traversal().reflexive().v4());
  // The next punch answer forgets too, and adopts at once; nothing more is forgotten.
  ASSERT_TRUE(traversal().learn_reflexive(other, contact.public_key(), ReflexiveMode::trusted));
  state.interface_changed->raise();
  // Both records carry the same hp, so each of the two acks below finds an open record of its own
  // to use up.
  probed(contact.public_key(), hp);
  probed(contact2.public_key(), hp);
  send_in(punch_ack(contact, hp, kPublic));
  // The first ack forgets the old address and adopts kPublic; this one replaces kPublic by `other`
  // directly, with no second forgetting.
  send_in(punch_ack(contact2, hp, other));
  EXPECT_EQ(traversal().reflexive().v4(), other);
  const auto all = lines();
  // Two lines for two raises. Had the first ack left the flag up, the second would have logged a
  // third.
  EXPECT_EQ(std::count(all.begin(), all.end(),
                       "TRAVERSE: reflexive forgotten — the interface changed, relearning from the next pong"),
            2);
}

TEST_F(TraversalTest, AContactsPunchGetsAnAckAndOneProbeBack) {
  const wire::Punch p = punch_from(contact, kOwnAddr, clock);
  send_in(p);
  auto sent = sent_messages();
  // The order matters to the checks below: the ack comes first, then the probe back.
  ASSERT_EQ(sent.size(), 2u);
  const auto& ack = std::get<wire::PunchAck>(sent[0].first);
  EXPECT_EQ(sent[0].second, kPeerAddr);
  EXPECT_EQ(ack.head.provenance, p.head.provenance);
  // The ack reports the source the punch came from, not kOwnAddr, which is the target the punch
  // was made for.
  EXPECT_EQ(ack.observed, kPeerAddr);
  EXPECT_TRUE(ed25519_verify32(wire::answer_digest(ack.head.provenance, kPeerAddr, {}, {}), own.public_key(),
                               ack.head.signature));
  const auto& probe = std::get<wire::Punch>(sent[1].first);
  EXPECT_EQ(sent[1].second, kPeerAddr);
  EXPECT_EQ(probe.head.signer, own.public_key());
  const auto records = state.punch_records->with([](std::vector<PunchRecord>& r) { return r; });
  ASSERT_EQ(records.size(), 1u);
  // The probe back is recorded under its own hp, with the device and address it went to. Without
  // this record the contact's ack could not validate the path.
  EXPECT_EQ(records[0].id, probe.head.provenance);
  EXPECT_EQ(records[0].value, contact.public_key());
  EXPECT_EQ(records[0].addr, kPeerAddr);
  EXPECT_EQ(lines(), std::vector<std::string>{"TRAVERSE: reflecting probe back at 10.0.0.5:4383 — their probe proved the "
                                              "address, validating our own direction"});

  // Within the minute the same device gets acks and no probe.
  clock.advance(59s);
  socket->clear_sent();
  send_in(punch_from(contact, kOwnAddr, clock));
  ASSERT_EQ(sent_messages().size(), 1u);
  // This makes 60 seconds since the first probe, and at exactly the minute a probe goes out again.
  // The punch answered at 59 seconds must not have restarted the wait.
  clock.advance(1s);
  socket->clear_sent();
  send_in(punch_from(contact, kOwnAddr, clock));
  EXPECT_EQ(sent_messages().size(), 2u);
}

TEST_F(TraversalTest, PunchesThatAreNotAnsweredOrProbedBack) {
  auto bad = punch_from(contact, kOwnAddr, clock);
  bad.head.signature[3] ^= 1;
  // The clock stands still from building the punches to sending them, so each case differs from an
  // answered punch only in what its name says.
  struct Case {
    const char* what;
    wire::Punch punch;
    SocketAddr from;
    std::size_t sent;
  } cases[] = {
      {"stranger", punch_from(stranger, kOwnAddr, clock), kPeerAddr, 0},
      {"our own", punch_from(own, kOwnAddr, clock), kPeerAddr, 0},
      {"bad signature", bad, kPeerAddr, 0},
      {"through the relay: the ack cannot go, no probe", punch_from(contact, kOwnAddr, clock), kRelay, 0},
  };
  for (const Case& c : cases) {
    socket->clear_sent();
    send_in(c.punch, c.from);
    EXPECT_EQ(socket->sent().size(), c.sent) << c.what;
  }
  // No record may be left either: an open record without a probe sent would let a later ack match
  // it.
  EXPECT_EQ(state.punch_records->size(), 0u);
}

TEST_F(TraversalTest, AReflectedProbeAtAPingerAtMostOnceAMinuteWhateverCausedIt) {
  traversal().reflect_probe_at_pinger(contact.public_key(), kPeerAddr);
  EXPECT_EQ(socket->sent().size(), 1u);
  EXPECT_EQ(lines(), std::vector<std::string>{"TRAVERSE: reflecting probe at pinger 10.0.0.5:4383 — their direct ping "
                                              "proved the address, validating our own direction"});
  clock.advance(30s);
  // Thirty seconds after the first probe this sends nothing, and the punch that follows draws only
  // its ack, so the count goes from 1 to 2. Both causes share one limit for the device.
  traversal().reflect_probe_at_pinger(contact.public_key(), kPeerAddr);
  send_in(punch_from(contact, kOwnAddr, clock));  // the ack only
  EXPECT_EQ(socket->sent().size(), 2u);
  // Nothing at the relay's zero address nor at ourselves.
  traversal().reflect_probe_at_pinger(contact2.public_key(), kRelay);
  traversal().reflect_probe_at_pinger(own.public_key(), kPeerAddr);
  EXPECT_EQ(socket->sent().size(), 2u);
  // Now 60 seconds after the probe that went out. The attempts refused at 30 seconds did not
  // extend the wait, so the count reaches 3.
  clock.advance(30s);
  traversal().reflect_probe_at_pinger(contact.public_key(), kPeerAddr);
  EXPECT_EQ(socket->sent().size(), 3u);
}

TEST_F(TraversalTest, AnObservedAddressIsAdoptedOnlyFromAnOpenRequestOfOursAndAsSigned) {
  const Key32 hp = filled(0x44);
  // `arrange` and `send` are separate so that the loop can clear both tables before a case opens
  // its own request.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void()> send;
  };
  const Case cases[] = {
      {"reflect answers of two contacts with an edited address",
       [&] { asked(contact.public_key()); },
       [&] {
         for (const auto* k : {&contact, &contact2}) {
           wire::ReflectResp r = reflect_resp(*k, SocketAddr::v4({198, 51, 100, 1}, 1));
           // Edited after signing. Both contacts agree on kPublic and a ping is open, so the
           // mismatch with the signature is what must stop it.
           r.observed = kPublic;
           send_in(r);
         }
       }},
      {"reflect answers naming no ping of ours", [] {},
       [&] {
         send_in(reflect_resp(contact, kPublic));
         send_in(reflect_resp(contact2, kPublic));
       }},
      {"reflect answers to a ping past its time-out",
       [&] {
         asked(contact.public_key());
         // Advances by exactly the time-out: a ping of that age is already closed. Two contacts
         // answer, so a missing second vote cannot be the reason nothing is adopted.
         clock.advance(kPingLate);
       },
       [&] {
         send_in(reflect_resp(contact, kPublic));
         send_in(reflect_resp(contact2, kPublic));
       }},
      {"a replayed punch answer from a spoofed source, no probe open", [] {},
       [&] { send_in(punch_ack(contact, hp, kPublic), SocketAddr::v4({198, 51, 100, 66}, 9)); }},
      {"a punch answer past its probe's life",
       [&] {
         probed(contact.public_key(), hp);
         // The limit is exclusive here too: a record exactly kPunchRecordLife old no longer
         // counts.
         clock.advance(kPunchRecordLife);
       },
       [&] { send_in(punch_ack(contact, hp, kPublic)); }},
      {"a punch answer with an edited address",
       [&] { probed(contact.public_key(), hp); },
       [&] {
         wire::PunchAck a = punch_ack(contact, hp, SocketAddr::v4({198, 51, 100, 1}, 1));
         a.observed = kPublic;
         send_in(a);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the request tables are cleared. What traversal() has learned carries over, so an
    // address or vote wrongly accepted in one case can also show up in a later one.
    state.pending_pings->with([](std::vector<PendingPing>& p) { p.clear(); });
    state.punch_records->with([](std::vector<PunchRecord>& r) { r.clear(); });
    c.arrange();
    c.send();
    EXPECT_FALSE(traversal().reflexive().v4());
    EXPECT_TRUE(posted<ReflexiveLearned>().empty());
  }
  // The same answers, open and as signed, count.
  asked(contact.public_key());
  send_in(reflect_resp(contact, kPublic));
  send_in(reflect_resp(contact2, kPublic));
  EXPECT_EQ(traversal().reflexive().v4(), kPublic);
}

TEST_F(TraversalTest, AnAckToOurProbeValidatesThePathOnce) {
  // This local hides the fixture's probed() for the rest of the test; the records are made with
  // record_sent_probe.
  const SocketAddr probed = SocketAddr::v4({198, 51, 100, 7}, 4000);
  const SignedProbe probe = sign_probe_toward(own, own.public_key(), probed, clock);
  // Our probe sits between two records for another device, so the checks at the end show that only
  // the record with the matching hp is removed and the others keep their order.
  state.punch_records->with([&](std::vector<PunchRecord>& r) {
    record_sent_probe(r, filled(0x01), contact2.public_key(), kPeerAddr, clock.monotonic_now());
    record_sent_probe(r, probe.hash, contact.public_key(), probed, clock.monotonic_now());
    record_sent_probe(r, filled(0x02), contact2.public_key(), kPeerAddr, clock.monotonic_now());
  });
  // A stranger's answer with the right hp changes nothing.
  send_in(punch_ack(stranger, probe.hash, kPublic), probed);
  // Knowing the hp is not enough: the record must stay open, or a stranger could use up the probe
  // before the real answer arrives.
  EXPECT_EQ(state.punch_records->size(), 3u);
  // The answer may come from another of the identity's devices: the hp matches.
  send_in(punch_ack(contact2, probe.hash, kPublic), probed);
  // The same ack again. The first one used up the record, so this one finds none and must neither
  // validate nor teach anything; it accounts for the last log line below.
  send_in(punch_ack(contact2, probe.hash, kPublic), probed);
  const auto all = taken();
  std::vector<PathValidated> validated;
  std::vector<ReflexiveLearned> learned;
  for (const StatusUpdate& e : all) {
    if (auto* v = std::get_if<PathValidated>(&e)) validated.push_back(*v);
    if (auto* l = std::get_if<ReflexiveLearned>(&e)) learned.push_back(*l);
  }
  // The event names the address probed and the device the probe was meant for, `contact`, although
  // contact2 signed the answer.
  EXPECT_EQ(validated, (std::vector<PathValidated>{{probed, contact.public_key()}}));
  EXPECT_EQ(learned, (std::vector<ReflexiveLearned>{{kPublic}}));
  const auto left = state.punch_records->with([](std::vector<PunchRecord>& r) { return r; });
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, filled(0x01));
  EXPECT_EQ(left[1].id, filled(0x02));
  // The lines also fix the order: the observed address is learned before the path is reported as
  // validated. The stranger's ack leaves no line at all.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "TRAVERSE: reflexive learned = 203.0.113.9:7000",
                         "TRAVERSE: ACK from 198.51.100.7:4000 — path validated 198.51.100.7:4000",
                         "TRAVERSE: punch answer from " + short_key(contact2.public_key()) +
                             " (198.51.100.7:4000) ignored — it answers no probe of ours still open"}));
}

TEST_F(TraversalTest, ARelayPingPunchesThePublishedAddressAndASameSubnetLanAddress) {
  const SocketAddr published = SocketAddr::v4({198, 51, 100, 7}, 4000);
  // The record gives the LAN address without a port, so the LAN candidate takes the published
  // port, 4000.
  store(peer_record(contact, 0x21, published, now(), IpAddr::v4({192, 168, 1, 30})));
  struct Case {
    Ipv4Octets own;
    std::vector<SocketAddr> probed;
  } cases[] = {
      {{192, 168, 1, 12}, {published, SocketAddr::v4({192, 168, 1, 30}, 4000)}},
      {{192, 168, 2, 12}, {published}},
  };
  for (const Case& c : cases) {
    socket->clear_sent();
    state.punch_records->with([](std::vector<PunchRecord>& r) { r.clear(); });
    std::static_pointer_cast<FixedLocalIp>(state.local_ip)->set(c.own);
    clock.advance(10s);
    traversal().punch_for_relay_ping(contact.public_key());
    const auto sent = socket->sent();
    ASSERT_EQ(sent.size(), c.probed.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].to, c.probed[i]);
      EXPECT_TRUE(std::holds_alternative<wire::Punch>(*wire::from_qxd_bytes(sent[i].bytes)));
    }
    // Each probe sent must leave its record, LAN probe included, or its ack would be ignored.
    EXPECT_EQ(state.punch_records->size(), c.probed.size());
  }
  EXPECT_EQ(lines().back(), "TRAVERSE: relay ping from " + short_key(contact.public_key()) +
                                " — punching 198.51.100.7:4000 inside their window (coordinated open)");
}

TEST_F(TraversalTest, ARelayPingWithoutACandidateIsLoggedOnceInTenSeconds) {
  const std::string line = "TRAVERSE: relay ping from " + short_key(contact2.public_key()) +
                           " — no published candidate to punch toward (their record holds no public address); only a "
                           "mapped port or their reflexive can open this";
  traversal().punch_for_relay_ping(contact2.public_key());
  clock.advance(9s);
  traversal().punch_for_relay_ping(contact2.public_key());
  EXPECT_EQ(lines(), std::vector<std::string>{line});
  // Ten seconds after the first line it is logged again. The ping silenced at nine seconds did not
  // restart the interval.
  clock.advance(1s);
  traversal().punch_for_relay_ping(contact2.public_key());
  // A relay ping carrying our own key adds nothing: the two lines below belong to contact2.
  traversal().punch_for_relay_ping(own.public_key());
  EXPECT_EQ(lines(), (std::vector<std::string>{line, line}));
  EXPECT_TRUE(socket->sent().empty());
}

}  // namespace
}  // namespace qorvat::network::status::testing
