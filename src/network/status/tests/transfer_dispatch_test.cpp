/*
 * Hands finished transfer payloads straight to the dispatcher, without sending any packets, and
 * checks both the events it posts and the log lines it writes. A test builds a document, passes it
 * through the fixture's helper and inspects what comes out; a refused payload must yield no event.
 * Log lines gather across the dispatches of one test, so a test either clears the log between
 * cases or expects the lines of several. The source address and announcing key stay the same
 * throughout, so outcomes differ only by the payload and by who signed it.
 */
#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "qorvat/network/status/transfer_dispatch.hpp"
#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

using qxd::QxdType;
using wt::hb;
using wt::tok;

struct TransferDispatchTest : ReceiverTest {
  const SocketAddr from = SocketAddr::v4({10, 0, 0, 9}, 5000);
  // The announcer is a contact even where the payload is signed by other_key, so those refusals
  // rest on the payload's own signer, not on who announced the transfer.
  const Key32 announcer = wt::sender_key().public_key();
  // The payload comes by value because the dispatcher consumes it; callers can still compare the
  // event with their own copy. The result holds just the events of this call, which is why
  // repeated dispatches in one test each expect a size of 1.
  std::vector<StatusUpdate> dispatch(base::Bytes payload) {
    dispatch_completed_transfer(state.status, state.gate_tables().gate(), std::move(payload), from, announcer,
                                clock.monotonic_now(), qxd::OrvenTime::now(clock));
    return taken();
  }
  // The refusal line shows a key by its first 8 bytes, which is 16 hex digits.
  static std::string key8(const primitives::Ed25519KeyPair& k) {
    return base::to_hex(base::ByteView(k.public_key().data(), 8));
  }
};

TEST_F(TransferDispatchTest, AContactsFramesPostTheirEventsWithOrWithoutTheSender) {
  const Key32 me = wt::sender_key().public_key();
  auto got = dispatch(wt::signed_frame("hist_req", {{"tok", {tok(7)}}, {"before", {wt::e6(5)}},
                                                    {"limit", {QxdType::u(9)}}, {"rid", {hb(8)}}}, wt::e6(77)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<HistoryRequestReceived>(got[0]),
            (HistoryRequestReceived{from, filled(7), 5, filled(8), 77, me, 9}));

  // Unlike the history request above, this event has no field for the source address, so the
  // signer is all that ties it to a contact.
  got = dispatch(wt::signed_frame("chain_sync", {{"tok", {tok(7)}}, {"ek", {QxdType::u(2)}},
                                                 {"data", {wt::bytes_value({4, 5})}}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<ChainSyncReceived>(got[0]), (ChainSyncReceived{{4, 5}, filled(7), 2, me}));

  got = dispatch(wt::signed_frame("blind_get", {{"tok", {tok(7)}}, {"rid", {hb(8)}}}, wt::e6(66)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<BlindFrameReceived>(got[0]),
            (BlindFrameReceived{{}, from, filled(7), filled(8), 66, me, true, BlindKind::get}));
  EXPECT_TRUE(lines().empty());
}

// A sibling's departure request carries signatures of its whole key bundle, so
// it always comes as a transfer: it is posted as its datagram would be.
TEST_F(TransferDispatchTest, ASiblingsDepartureRequestComesAsATransferAndIsPosted) {
  const base::Bytes doc = wt::signed_frame("depart_req", {{"t", {wt::e6(5)}}, {"cs", {hb(3)}}});
  auto got = dispatch(doc);
  ASSERT_EQ(got.size(), 1u);
  const auto* request = std::get_if<DepartReqReceived>(&got[0]);
  ASSERT_NE(request, nullptr) << status_update_name(got[0]);
  EXPECT_EQ(request->signer, wt::sender_key().public_key());
  EXPECT_EQ(request->frame.t, 5);
  EXPECT_TRUE(lines().empty());
}

TEST_F(TransferDispatchTest, TheClosingCeremonyFrameIsLoggedAndPosted) {
  const Key32 me = wt::sender_key().public_key();
  // The fill bytes 1, 2 and 3 differ so that mixed-up fields fail the comparison: the hash filled
  // with 2 is passed before the 3 but comes last in the event.
  auto got = dispatch(wt::clutch_complete_doc(wt::sender_key(), tok(1), wt::hash(qxd::Kind::hg, 2), filled(3)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<ClutchCompleteReceived>(got[0]), (ClutchCompleteReceived{from, filled(1), filled(3), me, filled(2)}));
  EXPECT_EQ(lines(), std::vector<std::string>{"PT: Parsed as ClutchComplete (QXD verified)"});
}

TEST_F(TransferDispatchTest, AFrameSignedOutsideTheContactsIsRefusedBeforeAnyParser) {
  for (const char* section : {"hist_page", "chain_sync", "attach_blob"}) {
    logging::clear_log();
    // The document is properly signed, so the signer's absence from the contacts is the reason for
    // refusal. The exact one-line log also shows that no parser wrote anything.
    const auto doc = wt::signed_doc(wt::section(section, {{"tok", {tok()}}}), wt::other_key(), wt::other_key());
    EXPECT_TRUE(dispatch(doc).empty()) << section;
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "PT: CLUTCH message REJECTED before parse - sender not in contacts (pubkey: " +
                           key8(wt::other_key()) + ")"})
        << section;
  }
  // A stranger may open a ceremony, but what no parser takes from it goes nowhere.
  logging::clear_log();
  // This kind passes the contact check, hence no REJECTED line. It isn't posted as a PTReceived
  // either, unlike a contact's unclaimed payload.
  const auto offer = wt::signed_doc(wt::section("clutch_offer", {{"tok", {tok()}}}), wt::other_key(), wt::other_key());
  EXPECT_TRUE(dispatch(offer).empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(TransferDispatchTest, AvatarResponsesMustHashAndVerify) {
  wire::AvResp resp;
  resp.head.signer = wt::sender_key().public_key();
  resp.data = {9, 9, 9};
  resp.head.provenance = primitives::blake3(resp.data);
  // The signature covers the hash, not the data itself, so the receiver has to check both.
  resp.head.signature = wt::sender_key().sign(resp.head.provenance);
  auto got = dispatch(wire::to_qxd_bytes(resp));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<AvatarReceived>(got[0]), (AvatarReceived{{9, 9, 9}, from, wt::sender_key().public_key()}));
  // Hash and signature stay as they were: the signature still fits the hash, but the hash no
  // longer fits the data. The log calls this a bad signature too.
  resp.data = {9, 9, 8};
  EXPECT_TRUE(dispatch(wire::to_qxd_bytes(resp)).empty());
  EXPECT_EQ(lines(), (std::vector<std::string>{"PT: avatar response reassembled (3 bytes)",
                                               "PT: avatar response REJECTED (bad signature)"}));
}

// A chat frame longer than one datagram arrives as a transfer: a contact's is
// taken as its datagram would be; a bad signature or a stranger's posts nothing.
TEST_F(TransferDispatchTest, ALongChatFrameFromAContactIsPostedAsTheChatMessage) {
  auto frame = [](const primitives::Ed25519KeyPair& key, bool good) {
    wire::Msg m;
    m.head.timestamp = 1234;
    m.head.signer = key.public_key();
    m.tok = filled(3);
    m.lane = filled(4);
    m.prev = filled(5);
    m.era = 2;
    m.data = base::Bytes(3000, 0x61);
    m.head.signature = key.sign(wire::chat_frame_digest(m.tok, m.lane, m.prev, m.era, m.head.timestamp, m.data));
    // Flipped after signing, so the last byte goes from 0x61 to 0x60 while the signature still
    // covers the old data.
    if (!good) m.data.back() ^= 1;
    return wire::to_qxd_bytes(m);
  };
  const Key32 me = wt::sender_key().public_key();
  auto got = dispatch(frame(wt::sender_key(), true));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<ChatMessage>(got[0]),
            (ChatMessage{base::Bytes(3000, 0x61), 2, from, filled(3), filled(4), filled(5), 1234, me}));
  EXPECT_TRUE(lines().empty());

  EXPECT_TRUE(dispatch(frame(wt::sender_key(), false)).empty());
  EXPECT_EQ(lines(), std::vector<std::string>{"PT: chat frame REJECTED (bad signature)"});
  logging::clear_log();
  EXPECT_TRUE(dispatch(frame(wt::other_key(), true)).empty());
}

TEST_F(TransferDispatchTest, WhatNoParserClaimsIsPostedWholeWithItsHeadAndTail) {
  // Ten bytes are fewer than the 64 shown at each end, so head and tail both print the whole
  // payload.
  const base::Bytes ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xAB};
  auto got = dispatch(ten);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<PTReceived>(got[0]), (PTReceived{ten, from, announcer}));
  EXPECT_EQ(lines(), std::vector<std::string>{"PT: verified 10B frame from 10.0.0.9:5000 claimed by NO parser — "
                                              "magic BAD | head 000102030405060708ab | tail 000102030405060708ab"});

  // Frames with a parser of their own that the transfer path does not try.
  logging::clear_log();
  // A well-formed frame from a contact still falls through to PTReceived here, with the magic
  // reported as ok.
  const base::Bytes focus = wt::signed_frame("focus", {{"tok", {tok()}}, {"osc", {wt::e6(4)}}, {"act", {QxdType::u(1)}}});
  got = dispatch(focus);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<PTReceived>(got[0]), (PTReceived{focus, from, announcer}));
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NE(l[0].find("magic ok | head " + base::to_hex(base::ByteView(focus).first(64)) + " | tail " +
                      base::to_hex(base::ByteView(focus).last(64))),
            std::string::npos);
}

}  // namespace
}  // namespace qorvat::network::status::testing
