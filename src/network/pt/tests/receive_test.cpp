/*
 * Feeds announcements, control documents and data packets to the receiving side and checks what it
 * answers, logs and keeps. Documents pass through offer(), which parses the header and hands
 * pt_on_document one callback that runs a step on the state and one that tells whether a key is a
 * contact; data packets go straight to pt_on_data. State, clock and log come from the fixture, so
 * creation times and the one-minute log limit depend on how far a test moves the clock.
 */
#include "qorvat/network/pt/receive.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qxd/orven_time.hpp"
#include "qorvat/network/pt/buffer.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qxd/builder.hpp"

namespace qorvat::network::pt {
namespace {

using base::testing::filled;
using testing::device_key_pair;
using testing::forged_spec;
using testing::v4_addr;

// There is no real lock here: the step callback counts its runs and raises locked_now while a step
// works on the state. That is enough to see, on one thread, how often pt_on_document needs the
// state and whether it asks about contacts in the meantime.
struct PtReceive : testing::PtTest {
  const primitives::Ed25519KeyPair contact = device_key_pair(5);
  int locks = 0;
  int contact_checks_while_locked = 0;
  bool locked_now = false;

  DocumentReply offer(const base::Bytes& doc, const SocketAddr& from = v4_addr(7)) {
    auto header = qxd::QxdHeader::parse(doc);
    EXPECT_TRUE(header) << (header ? "" : header.error());
    if (!header) return {};
    return pt_on_document(
        [this](const auto& step) {
          ++locks;
          locked_now = true;
          step(state);
          locked_now = false;
        },
        [this](const Key32& k) {
          // A lookup made inside a step would keep the state locked for as long as the lookup
          // takes.
          if (locked_now) ++contact_checks_while_locked;
          return k == contact.public_key();
        },
        doc, *header, from);
  }
};

TEST_F(PtReceive, AContactsSignedSpecIsAdmittedAndARepeatIsAcknowledgedWithoutAReset) {
  const SpecInfo spec{filled(0x21), 3, 2500, 1024, 'c'};
  const DocumentReply first = offer(pt_sign_spec(contact, spec, clock));
  EXPECT_TRUE(first.handled);
  ASSERT_EQ(first.replies.size(), 1u);
  // The clock stands still in this test, so acks can be compared byte for byte.
  EXPECT_EQ(first.replies.front(), build_pt_ack(AckInfo{spec.hash, kSpecIndex, 'c'}, clock));
  ASSERT_EQ(state.inbound.size(), 1u);
  EXPECT_EQ(count_logged("PT: SPEC accepted from 10.0.0.7:4383 - 3 packets, 2500 bytes"), 1u);
  pt_on_data(state, build_data_packet(base::Bytes(1024, 1), 0, 'c', data_token(spec.hash)), v4_addr(7));

  const DocumentReply again = offer(pt_sign_spec(contact, spec, clock));
  EXPECT_TRUE(again.handled);
  ASSERT_EQ(again.replies.size(), 1u);
  EXPECT_EQ(again.replies.front(), first.replies.front());
  ASSERT_EQ(state.inbound.size(), 1u);
  // The packet stored before the repeat still counts; a buffer set up anew would show 0.
  EXPECT_EQ(state.inbound.front().received, 1u);
  EXPECT_EQ(count_logged("PT: SPEC accepted"), 1u);
  EXPECT_EQ(contact_checks_while_locked, 0);
}

TEST_F(PtReceive, ATransferMovesToWhereItsAnnouncerSignsARepeatFromAndNowhereElse) {
  const SpecInfo spec{filled(0x21), 3, 2500, 1024, 'c'};
  const DataToken token = data_token(spec.hash);
  const base::Bytes first = pt_sign_spec(contact, spec, clock);
  ASSERT_EQ(offer(first).replies.size(), 1u);
  // Without this step the contact's second announcement would carry the same creation time as the
  // first and be the same document, which is refused from another address.
  clock.advance(std::chrono::seconds(1));
  // A stranger's repeat of the same announcement moves nothing and is not answered.
  const DocumentReply strange = offer(pt_sign_spec(device_key_pair(9), spec, clock), v4_addr(10));
  EXPECT_TRUE(strange.replies.empty());
  // The token is right, so the sender's address is what keeps this packet from being acknowledged.
  EXPECT_TRUE(pt_on_data(state, build_data_packet(base::Bytes(1024, 1), 0, 'c', token), v4_addr(10)).ack.empty());
  // Nor does the contact's own announcement, captured and replayed from elsewhere.
  EXPECT_TRUE(offer(first, v4_addr(10)).replies.empty());
  EXPECT_EQ(state.inbound.front().sender, v4_addr(7));

  // Signed a second later than the first, this one proves that the contact itself is announcing
  // again, and so it may move the transfer.
  const base::Bytes fresh = pt_sign_spec(contact, spec, clock);
  const DocumentReply moved = offer(fresh, v4_addr(9));
  EXPECT_EQ(moved.replies.size(), 1u);
  ASSERT_EQ(state.inbound.size(), 1u);
  EXPECT_EQ(state.inbound.front().sender, v4_addr(9));
  EXPECT_EQ(count_logged("PT: stream 'c' of 10.0.0.7:4383 moved to 10.0.0.9:4383"), 1u);
  // The move takes effect at once for data: the old address gets no ack, while the same packet
  // from the new one does.
  EXPECT_TRUE(pt_on_data(state, build_data_packet(base::Bytes(1024, 1), 0, 'c', token), v4_addr(7)).ack.empty());
  EXPECT_FALSE(pt_on_data(state, build_data_packet(base::Bytes(1024, 1), 0, 'c', token), v4_addr(9)).ack.empty());
  // The announcement that moved it, replayed from elsewhere, moves it no further;
  // repeated from where the transfer is, it is still answered.
  EXPECT_TRUE(offer(fresh, v4_addr(10)).replies.empty());
  EXPECT_EQ(state.inbound.front().sender, v4_addr(9));
  EXPECT_EQ(offer(fresh, v4_addr(9)).replies.size(), 1u);
}

TEST_F(PtReceive, RefusedSpecsRegisterNothingAndSayWhy) {
  const auto stranger = device_key_pair(9);
  const SpecInfo spec{filled(0x21), 3, 2500, 1024, 'c'};
  const std::int64_t at = qxd::OrvenTime::now(clock);
  const Hash32 digest = pt_spec_digest(spec, at);
  // The count is computed to agree with the total, so it is the size that gets this SPEC refused.
  SpecInfo huge{filled(0x22), packet_count(0xFFFFFFFFull, 1024), 0xFFFFFFFF, 1024, 'c'};
  SpecInfo zero_psize{filled(0x23), 3, 2500, 0, 'c'};
  // Same section as forged_spec writes, but with no key or signature in the header, which the
  // fixture's helper cannot leave out.
  base::Bytes no_key = [&] {
    qxd::QxdSection s("pt_spec");
    s.add_value("sid", qxd::QxdType::u(spec.sid));
    s.add_value("count", qxd::QxdType::u(spec.count));
    s.add_value("psize", qxd::QxdType::u(spec.psize));
    s.add_value("total", qxd::QxdType::u(spec.total));
    s.add_value("hash", qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(spec.hash.begin(), spec.hash.end())));
    qxd::QxdBuilder b;
    b.add_section(std::move(s));
    b.with_provenance_hash(digest);
    return *b.build();
  }();
  struct Case {
    const char* what;
    base::Bytes doc;
    std::string line;
  };
  // The third case has a signature that is valid for its digest, but the digest belongs to a SPEC
  // with another hash. The stranger's own SPEC is correctly signed, so it gets as far as the
  // contact check, and its log line shows the first 8 bytes of the key in hex.
  const Case cases[] = {
      {"a contact's key, a stranger's signature", forged_spec(spec, digest, contact.public_key(), stranger.sign(digest), at),
       "PT: SPEC REJECTED from 10.0.0.7:4383 - signature does not verify"},
      {"a contact's key, no signature", forged_spec(spec, digest, contact.public_key(), {}, at),
       "PT: SPEC REJECTED from 10.0.0.7:4383 - signature does not verify"},
      {"a contact's signature over other fields",
       forged_spec(SpecInfo{filled(0x99), 3, 2500, 1024, 'c'}, digest, contact.public_key(), contact.sign(digest), at),
       "PT: SPEC REJECTED from 10.0.0.7:4383 - signature does not verify"},
      {"4 GiB announced", pt_sign_spec(contact, huge, clock),
       "PT: SPEC REJECTED from 10.0.0.7:4383 - missing, out-of-range or inconsistent field"},
      {"packets of 0 bytes", pt_sign_spec(contact, zero_psize, clock),
       "PT: SPEC REJECTED from 10.0.0.7:4383 - missing, out-of-range or inconsistent field"},
      {"a stranger's own SPEC", pt_sign_spec(stranger, spec, clock),
       "PT: SPEC REJECTED from 10.0.0.7:4383 - sender not in contacts (pubkey: " +
           base::to_hex(base::ByteView(stranger.public_key().data(), 8)) + ")"},
      {"no key at all", no_key, "PT: SPEC REJECTED from 10.0.0.7:4383 - sender not in contacts (pubkey: none)"},
  };
  for (const auto& c : cases) {
    // Cleared so that the counts below see this case's lines alone.
    logging::clear_log();
    clock.advance(std::chrono::minutes(1));  // each case's refusal is the first of its minute
    const DocumentReply r = offer(c.doc);
    EXPECT_TRUE(r.handled) << c.what;
    EXPECT_TRUE(r.replies.empty()) << c.what;
    EXPECT_TRUE(state.inbound.empty()) << c.what;
    EXPECT_EQ(count_logged(c.line), 1u) << c.what;
    EXPECT_EQ(count_logged("PT: SPEC accepted"), 0u) << c.what;
  }
  // The state is locked once a refusal, for its log line only.
  EXPECT_EQ(locks, static_cast<int>(std::size(cases)));
}

TEST_F(PtReceive, AStrangersFloodOfAnnouncementsIsLoggedOnceAMinute) {
  const auto stranger = device_key_pair(9);
  const base::Bytes doc = pt_sign_spec(stranger, SpecInfo{filled(0x21), 3, 2500, 1024, 'c'}, clock);
  for (std::uint16_t i = 0; i < 20'000; ++i) offer(doc, v4_addr(7, static_cast<std::uint16_t>(1000 + i)));
  EXPECT_EQ(count_logged("sender not in contacts (pubkey:"), 1u);
  clock.advance(std::chrono::minutes(1));
  offer(doc, v4_addr(7));
  EXPECT_EQ(count_logged("PT: SPEC REJECTED - sender not in contacts … and 19999 more from 10.0.0.7 in the last minute"),
            1u);
  // One line from the start of the flood and one from the refusal after the minute. The summary is
  // not counted, since it has no "(pubkey:" in it; its 19999 is the 20000 offers less the one
  // logged.
  EXPECT_EQ(count_logged("sender not in contacts (pubkey:"), 2u);
  EXPECT_TRUE(state.inbound.empty());
}

TEST_F(PtReceive, ControlDocumentsReachTheSendingHalfOnlyWithUsableValues) {
  const Hash32 hp = filled(0x44);
  // Control values travel as a header field named after the kind, with the transfer's hash in the
  // provenance slot, and not in a section as a SPEC's fields do.
  auto control = [&](std::string_view name, std::vector<qxd::QxdType> values) {
    qxd::QxdBuilder b(clock);
    b.add_rolling_hash = false;
    b.with_provenance_hash(hp);
    b.header_fields.push_back(qxd::QxdField{std::string(name), std::move(values)});
    return *b.build();
  };
  using qxd::QxdType;
  struct Case {
    const char* what;
    base::Bytes doc;
    bool handled;
  };
  // No outbound transfer exists, so the outcome depends on name and values alone: an ack needs two
  // values and a sid that fits a byte, and a nak needs at least one usable number.
  const Case cases[] = {
      {"ack", control("pt_ack", {QxdType::u(97), QxdType::u(3)}), true},
      {"ack of one value", control("pt_ack", {QxdType::u(97)}), false},
      {"ack with a sid of 256", control("pt_ack", {QxdType::u(256), QxdType::u(3)}), false},
      {"nak", control("pt_nak", {QxdType::u(1), QxdType::u(2)}), true},
      {"nak of no numbers", control("pt_nak", {QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 1))}), false},
      {"ctrl", control("pt_ctrl", {QxdType::u(2)}), true},
      {"ctrl code 4", control("pt_ctrl", {QxdType::u(4)}), false},
      {"done", control("pt_done", {QxdType::u(1)}), true},
      {"done without a flag", control("pt_done", {}), true},
      {"another pt_ entry", control("pt_other", {QxdType::u(1)}), false},
  };
  for (const auto& c : cases) {
    const int before = locks;
    const DocumentReply r = offer(c.doc);
    EXPECT_EQ(r.handled, c.handled) << c.what;
    // Unusable documents must be turned away before the state is locked.
    EXPECT_EQ(locks - before, c.handled ? 1 : 0) << c.what;
  }
  // The line comes from the done without a flag, which counts as a failure; the one with flag 1
  // reports success.
  EXPECT_EQ(count_logged("PT: Transfer FAILED from 10.0.0.7:4383"), 1u);
}

TEST_F(PtReceive, ASpecAckFromThePeerReleasesDataPackets) {
  const SocketAddr peer = v4_addr(7);
  const base::Bytes payload = testing::frame_bytes(5000);
  ASSERT_FALSE(pt_start_outbound(state, peer, std::nullopt, payload).empty());
  // The ack has to name the transfer by the hash of the whole payload and by the letter given to
  // it at the start, so it can be built only after pt_start_outbound. kSpecIndex in place of a
  // packet index marks it as the answer to the SPEC.
  const AckInfo ack{primitives::blake3(payload), kSpecIndex, state.outbound.front().letter};
  const DocumentReply r = offer(build_pt_ack(ack, clock), peer);
  EXPECT_TRUE(r.handled);
  ASSERT_FALSE(r.replies.empty());
  // 5000 bytes need more than one packet, and sending begins with index 0.
  const auto first = parse_data_packet(r.replies.front());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->index, 0u);
}

}  // namespace
}  // namespace qorvat::network::pt
