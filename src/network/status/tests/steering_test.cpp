// Datagrams from strangers, from spoofed sources and through the relay, sent
// through a device's whole receive path with the real transfer layer: they
// change nothing of a contact's transfers and are answered with no more bytes
// than they brought; the contact's own transfers, moves and relayed sends work.

#include <gtest/gtest.h>

#include "../../wire/tests/wire_fixture.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "receive_path.hpp"

namespace qorvat::network::status::testing {
namespace {

namespace wt = wire::testing;
using base::testing::filled;

const SocketAddr kFriend = SocketAddr::v4({10, 0, 0, 5}, 4383);
const SocketAddr kFriendMoved = SocketAddr::v4({10, 0, 0, 5}, 5999);
const SocketAddr kStranger = SocketAddr::v4({10, 0, 0, 66}, 999);
const SocketAddr kRelayed = SocketAddr::v4({0, 0, 0, 0}, 0);

const primitives::Ed25519KeyPair& own_key() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(filled(0xA1));
  return k;
}
const primitives::Ed25519KeyPair& second_contact() {
  static const auto k = primitives::Ed25519KeyPair::from_seed(filled(0xB2));
  return k;
}

base::Bytes payload_of(std::size_t n) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

base::Bytes control(std::string_view name, std::vector<qxd::QxdType> values, const pt::Hash32& hp) {
  qxd::QxdBuilder b;
  b.add_rolling_hash = false;
  b.with_provenance_hash(hp);
  b.header_fields.push_back(qxd::QxdField{std::string(name), std::move(values)});
  return *b.build();
}

struct SteeringTest : base::testing::SandboxTest {
  const primitives::Ed25519KeyPair& contact = wt::sender_key();
  const primitives::Ed25519KeyPair& stranger = wt::other_key();
  std::unique_ptr<ReceivePath> device;
  base::Bytes payload = payload_of(3000);
  pt::SpecInfo spec{primitives::blake3(payload), 3, 3000, 1024, 'c'};

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    device = std::make_unique<ReceivePath>(own_key(),
                                           std::vector<Key32>{contact.public_key(), second_contact().public_key()});
    // Both contacts are our own devices, so every kind is theirs to send.
    device->state.siblings->replace({contact.public_key(), second_contact().public_key()});
  }
  void TearDown() override {
    device.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }
  base::Bytes packet(std::uint32_t i) const {
    const std::size_t at = std::size_t{i} * 1024;
    return pt::build_data_packet(base::ByteView(payload).subspan(at, std::min<std::size_t>(1024, payload.size() - at)),
                                 i, spec.sid, pt::data_token(spec.hash));
  }
  base::Bytes announcement(const primitives::Ed25519KeyPair& key) { return pt::pt_sign_spec(key, spec, device->clock); }
  // Where the first held transfer takes its packets from, and how many it has.
  struct Held {
    SocketAddr sender;
    std::uint32_t received = 0;
  };
  Held inbound() {
    return device->pt->with([](pt::PtState& s) {
      return s.inbound.empty() ? Held{} : Held{s.inbound.front().sender, s.inbound.front().received};
    });
  }
  std::size_t inbound_count() {
    return device->pt->with([](pt::PtState& s) { return s.inbound.size(); });
  }
  base::Bytes ping_from(const primitives::Ed25519KeyPair& key, std::int64_t time) {
    wire::Ping p;
    p.head = signed_probe_head(key, key.public_key(), time);
    return wire::to_qxd_bytes(p, device->clock);
  }
  std::int64_t now() { return qxd::OrvenTime::now(device->clock); }
  // The one verified transfer's payload, when exactly one came.
  std::optional<base::Bytes> delivered() {
    std::vector<base::Bytes> payloads;
    for (auto& e : device->taken()) {
      if (auto* p = std::get_if<PTReceived>(&e)) payloads.push_back(std::move(p->data));
    }
    if (payloads.size() != 1) return std::nullopt;
    return payloads.front();
  }
};

TEST_F(SteeringTest, AStrangersDataOnEveryStreamIsNeitherStoredNorAnswered) {
  device->deliver(announcement(contact), kFriend);
  ASSERT_EQ(inbound_count(), 1u);
  device->deliver(packet(0), kFriend);
  device->socket->clear_sent();
  for (std::uint8_t letter = 'a'; letter <= 'z'; ++letter) {
    const base::Bytes tiny = {letter, 1, 0xEE};
    device->deliver(tiny, kStranger);
    device->deliver(tiny, kFriendMoved);  // the friend's host, another port
  }
  EXPECT_EQ(device->bytes_sent_to(kStranger), 0u);
  EXPECT_EQ(device->bytes_sent_to(kFriendMoved), 0u);
  const Held in = inbound();
  EXPECT_EQ(in.received, 1u);
  EXPECT_EQ(in.sender, kFriend);
  EXPECT_TRUE(device->taken().empty());
  // The friend's own packets still finish the transfer, whole.
  device->deliver(packet(1), kFriend);
  device->deliver(packet(2), kFriend);
  EXPECT_EQ(delivered(), payload);
  EXPECT_EQ(inbound_count(), 0u);
}

TEST_F(SteeringTest, AStrangersOrAReplayedAnnouncementMovesNothing) {
  const base::Bytes captured = announcement(contact);
  device->deliver(captured, kFriend);
  device->socket->clear_sent();
  device->clock.advance(std::chrono::seconds(1));
  device->deliver(announcement(stranger), kStranger);  // the same fields, the stranger's key
  device->deliver(captured, kStranger);                // the contact's own, replayed
  EXPECT_EQ(device->bytes_sent_to(kStranger), 0u);
  device->deliver(packet(0), kStranger);
  EXPECT_EQ(device->bytes_sent_to(kStranger), 0u);
  EXPECT_EQ(inbound().sender, kFriend);
  EXPECT_EQ(inbound().received, 0u);
  // The contact's fresh repeat from its new port moves it; replayed from the
  // stranger, that repeat moves it no further.
  const base::Bytes fresh = announcement(contact);
  device->deliver(fresh, kFriendMoved);
  EXPECT_EQ(inbound().sender, kFriendMoved);
  device->deliver(fresh, kStranger);
  EXPECT_EQ(device->bytes_sent_to(kStranger), 0u);
  EXPECT_EQ(inbound().sender, kFriendMoved);
}

TEST_F(SteeringTest, AnExactSpoofOfTheFriendsAddressNeitherFeedsNorStopsItsTransfers) {
  device->deliver(announcement(contact), kFriend);
  device->deliver(packet(0), kFriend);
  const base::Bytes out = payload_of(5000);
  device->pt->with([&](pt::PtState& s) { return pt::pt_send_or_queue(s, kFriend, std::nullopt, out, contact.public_key()); });
  const pt::Hash32 out_hash = primitives::blake3(out);
  // The friend answers our announcement: our DATA goes out.
  device->deliver(pt::build_pt_ack(pt::AckInfo{out_hash, pt::kSpecIndex, 'a'}, device->clock), kFriend);
  auto outbound_state = [&] {
    return device->pt->with([](pt::PtState& s) { return s.outbound.empty() ? pt::OutboundState::failed : s.outbound.front().state; });
  };
  ASSERT_EQ(outbound_state(), pt::OutboundState::data);
  device->socket->clear_sent();
  // Someone who knows the friend's address, not what it sends: DATA on every
  // stream at every index the transfer has, and control documents that name
  // no transfer it saw.
  for (std::uint8_t letter = 'a'; letter <= 'z'; ++letter) {
    for (std::uint32_t i = 0; i < 3; ++i) {
      device->deliver(pt::build_data_packet(base::Bytes{0xEE}, i, letter, pt::data_token(filled(letter))), kFriend);
    }
  }
  for (const char* name : {"pt_ctrl", "pt_nak"}) {
    device->deliver(control(name, {qxd::QxdType::u(3)}, filled(9)), kFriend);
    device->deliver(control(name, {qxd::QxdType::u(0)}, pt::Hash32{}), kFriend);
  }
  EXPECT_EQ(device->bytes_sent_to(kFriend), 0u);
  EXPECT_EQ(inbound().received, 1u);
  EXPECT_EQ(inbound_count(), 1u);
  EXPECT_EQ(outbound_state(), pt::OutboundState::data);
  // The friend's own packets still finish its transfer.
  device->deliver(packet(1), kFriend);
  device->deliver(packet(2), kFriend);
  EXPECT_EQ(delivered(), payload);
}

TEST_F(SteeringTest, ControlDocumentsStopOnlyTransfersVerifiedAtTheirSource) {
  device->deliver(announcement(contact), kFriend);
  // Our own transfer to the friend, announced and not yet answered.
  const base::Bytes out = payload_of(5000);
  device->pt->with([&](pt::PtState& s) { return pt::pt_send_or_queue(s, kFriend, std::nullopt, out, contact.public_key()); });
  const pt::Hash32 out_hash = primitives::blake3(out);
  auto outbound = [&] { return device->pt->with([](pt::PtState& s) { return s.outbound.size(); }); };
  ASSERT_EQ(outbound(), 1u);
  device->socket->clear_sent();
  const base::Bytes abort = control("pt_ctrl", {qxd::QxdType::u(3)}, spec.hash);
  const base::Bytes done = control("pt_done", {qxd::QxdType::u(0)}, out_hash);
  const base::Bytes nak = control("pt_nak", {qxd::QxdType::u(0), qxd::QxdType::u(1)}, out_hash);
  for (const auto* d : {&abort, &done, &nak}) {
    device->deliver(*d, kStranger);
    device->deliver(*d, kFriendMoved);
  }
  EXPECT_EQ(outbound(), 1u);
  EXPECT_EQ(inbound_count(), 1u);
  EXPECT_EQ(device->bytes_sent_to(kStranger) + device->bytes_sent_to(kFriendMoved), 0u);
  // From the friend's address: the announcement never answered there keeps our
  // transfer; the one announced from there is stopped.
  device->deliver(done, kFriend);
  device->deliver(abort, kFriend);
  EXPECT_EQ(outbound(), 1u);
  EXPECT_EQ(device->pt->with([](pt::PtState& s) { return s.outbound.front().state; }), pt::OutboundState::spec);
  EXPECT_EQ(inbound_count(), 0u);
}

TEST_F(SteeringTest, AContactsTransferMovesAfterItsFreshSignedPingFromTheNewAddress) {
  device->deliver(announcement(contact), kFriend);
  device->deliver(packet(0), kFriend);
  device->socket->clear_sent();
  device->deliver(packet(1), kFriendMoved);
  EXPECT_EQ(device->bytes_sent_to(kFriendMoved), 0u);
  // A stranger's ping and the contact's old ping replayed from elsewhere move nothing.
  device->deliver(ping_from(stranger, now()), kStranger);
  device->deliver(ping_from(contact, now() - 600 * qxd::OrvenTime::ticks_per_second), kStranger);
  EXPECT_EQ(inbound().sender, kFriend);
  device->clock.advance(std::chrono::seconds(1));
  const base::Bytes fresh = ping_from(contact, now());
  device->deliver(fresh, kFriendMoved);
  EXPECT_EQ(inbound().sender, kFriendMoved);
  // That ping, replayed from elsewhere within a second, moves it no further.
  device->deliver(fresh, kStranger);
  EXPECT_EQ(inbound().sender, kFriendMoved);
  device->deliver(packet(0), kFriend);  // the old address no longer counts
  EXPECT_EQ(inbound().received, 1u);
  device->deliver(packet(1), kFriendMoved);
  device->deliver(packet(2), kFriendMoved);
  EXPECT_EQ(delivered(), payload);
}

TEST_F(SteeringTest, ARelayedTransferBelongsToTheKeyThatSignedItsEnvelopes) {
  ASSERT_TRUE(device->inject(announcement(contact), contact.public_key()));
  ASSERT_EQ(inbound_count(), 1u);
  ASSERT_TRUE(device->inject(packet(0), contact.public_key()));
  // Another key's relayed frames reach neither the transfer nor stop it.
  ASSERT_TRUE(device->inject(packet(1), stranger.public_key()));
  ASSERT_TRUE(device->inject(control("pt_ctrl", {qxd::QxdType::u(3)}, spec.hash), stranger.public_key()));
  EXPECT_EQ(inbound().received, 1u);
  EXPECT_EQ(inbound_count(), 1u);
  ASSERT_TRUE(device->inject(packet(1), contact.public_key()));
  ASSERT_TRUE(device->inject(packet(2), contact.public_key()));
  auto got = device->taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<PTReceived>(got[0]), (PTReceived{payload, kRelayed, contact.public_key()}));
}

TEST_F(SteeringTest, ARelayedFrameSpeaksOnlyForTheKeyThatSignedItsEnvelope) {
  const auto attn = [this](const primitives::Ed25519KeyPair& k) {
    return wt::signed_doc(wt::section("attn", {{"osc", {wt::e6(4)}}}), k, k, wt::e6(now()));
  };
  // Another contact's frame, and its announcement, inside this contact's envelopes.
  ASSERT_TRUE(device->inject(attn(second_contact()), contact.public_key()));
  ASSERT_TRUE(device->inject(announcement(second_contact()), contact.public_key()));
  EXPECT_EQ(inbound_count(), 0u);
  // A transfer the envelope's key announced, carrying another contact's frame.
  payload = wt::signed_doc(wt::section("hist_page", {{"tok", {wt::tok(4)}}, {"rid", {wt::hb(5)}},
                                                     {"data", {wt::bytes_value(base::Bytes(2500, 7))}}}),
                           second_contact(), second_contact());
  spec = pt::SpecInfo{primitives::blake3(payload), pt::packet_count(payload.size()),
                      static_cast<std::uint32_t>(payload.size()), 1024, 'c'};
  ASSERT_TRUE(device->inject(announcement(contact), contact.public_key()));
  ASSERT_EQ(inbound_count(), 1u);
  for (std::uint32_t i = 0; i < spec.count; ++i) ASSERT_TRUE(device->inject(packet(i), contact.public_key()));
  EXPECT_EQ(inbound_count(), 0u);
  EXPECT_TRUE(device->taken().empty());
  // The contact's own frame in its own envelope is taken, in its name.
  ASSERT_TRUE(device->inject(attn(contact), contact.public_key()));
  const auto got = device->taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(frame_event_signer(got[0]), contact.public_key());
}

}  // namespace
}  // namespace qorvat::network::status::testing
