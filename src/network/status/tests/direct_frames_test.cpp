/*
 * Feeds hand-built datagrams to the receiver and checks what comes out on each side: the events it
 * posts, the bytes it sends back, and the lines it logs. A test builds a frame with the wire
 * helpers, passes it to deliver(), then drains the posted events with taken(). Events, sent
 * datagrams and log lines pile up between deliveries, so a loop that counts them per case has to
 * drain or clear them in each pass. The cases pair frames that are accepted with near copies that
 * differ in signer, signature or signed content, so that a refusal can be put down to that one
 * difference.
 */
#include <gtest/gtest.h>

#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

using qxd::QxdType;
using wt::bytes_value;
using wt::e6;
using wt::hb;
using wt::tok;

// One row of the table below: a section name, the fields to put in it, and the event it has to
// produce.
struct FrameCase {
  const char* section;
  wt::Fields fields;
  // A position in the StatusUpdate variant, so adding or moving an alternative ahead of it shifts
  // the numbers in the table.
  std::size_t event;  // the variant's index
};

// One frame of every kind the chain parses; each is acknowledged and posted.
TEST_F(ReceiverTest, EveryDirectFrameIsAcknowledgedAndPostsItsEvent) {
  const auto u = [](std::uint64_t n) { return QxdType::u(n); };
  // blind_put and blind_get expect the same index, so this table cannot tell those two apart; the
  // kind inside the event is checked in the next test.
  const FrameCase cases[] = {
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {u(9)}}, {"rid", {hb(8)}}}, 26},
      {"hist_page", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"data", {bytes_value({4})}}}, 27},
      {"chain_sync", {{"tok", {tok()}}, {"ek", {u(2)}}, {"data", {bytes_value({4})}}}, 4},
      {"ckpt_root", {{"ek", {u(1)}}, {"fe", {u(2)}}, {"data", {bytes_value({4})}}}, 5},
      {"focus", {{"tok", {tok()}}, {"osc", {e6(4)}}, {"act", {u(1)}}}, 6},
      {"friend_knock", {{"tok", {tok()}}}, 7},
      {"attn", {{"osc", {e6(4)}}}, 8},
      {"chain_pull", {{"tok", {tok()}}}, 10},
      {"depart_req", {{"t", {e6(5)}}, {"cs", {hb(3)}}}, 12},
      {"chain_pull_miss", {{"tok", {tok()}}}, 11},
      {"ckpt_req", {{"ek", {u(3)}}}, 9},
      {"ckpt_state", {{"ek", {u(3)}}, {"data", {bytes_value({4})}}}, 13},
      {"attach_blob", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"data", {bytes_value({4})}}}, 14},
      {"attach_manifest", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"data", {bytes_value({4})}}}, 18},
      {"pigeon_chunk", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"idx", {u(1)}}, {"data", {bytes_value({4})}}}, 20},
      {"pigeon_want", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"want", {u(3), u(7)}}}, 21},
      {"attach_chunk", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"idx", {u(1)}}, {"data", {bytes_value({4})}}}, 19},
      {"attach_have", {{"tok", {tok()}}, {"hash", {hb(2)}}}, 16},
      {"pigeon_ack", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"got", {u(1)}}, {"of", {u(2)}}}, 17},
      {"wfd_cred", {{"tok", {tok()}}, {"data", {bytes_value({4})}}}, 41},
      {"attach_req", {{"tok", {tok()}}, {"hash", {hb(2)}}}, 22},
      {"chain_reset", {{"tok", {tok()}}, {"data", {bytes_value({4})}}}, 2},
      {"blind_put", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"blob", {bytes_value({4})}}}, 28},
      {"blind_get", {{"tok", {tok()}}, {"rid", {hb(1)}}}, 28},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.section);
    // sent() keeps growing across deliveries; without this the second case would find two
    // datagrams and fail.
    socket->clear_sent();
    const base::Bytes frame = wt::signed_frame(c.section, c.fields);
    deliver(frame);
    const auto got = taken();
    // A fatal check, because got[0] is read next. It ends the whole test, so the cases after a
    // failing one do not run.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index(), c.event) << status_update_name(got[0]);
    ASSERT_EQ(socket->sent().size(), 1u);
    // The acknowledgement is tied to the hash of the complete datagram as delivered, not to the
    // section or its token.
    EXPECT_EQ(socket->sent()[0].bytes, RecordingTransfer::ack_bytes(primitives::blake3(frame)));
  }
  // Covers the whole loop: no accepted frame may have logged a line.
  EXPECT_TRUE(lines().empty());
}

TEST_F(ReceiverTest, ABlindFramePostsItsKindAndTheHeaderTime) {
  // The time 66 is given to the frame as a whole and is not one of the section's fields, yet it
  // has to turn up in the event.
  deliver(wt::signed_frame("blind_srv", {{"tok", {tok(7)}}, {"rid", {hb(8)}}, {"found", {QxdType::u(0)}}}, e6(66)));
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  // Traced through: tok 7, rid 8, header time 66, the signer's key, found 0 read as false, and the
  // kind taken from the section name. The leading member stays empty, as this frame has no blob
  // field.
  EXPECT_EQ(std::get<BlindFrameReceived>(got[0]),
            (BlindFrameReceived{{}, kPeerAddr, filled(7), filled(8), 66, wt::sender_key().public_key(), false,
                                BlindKind::srv}));
}

TEST_F(ReceiverTest, DirectFramesCarryTheirSenderAndFields) {
  // Every number differs (7, 5, 9, 8, 77), so two fields swapped on the way into the event would
  // fail the comparison.
  const base::Bytes frame = wt::signed_frame(
      "hist_req", {{"tok", {tok(7)}}, {"before", {e6(5)}}, {"limit", {QxdType::u(9)}}, {"rid", {hb(8)}}}, e6(77));
  deliver(frame);
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<HistoryRequestReceived>(got[0]),
            (HistoryRequestReceived{kPeerAddr, filled(7), 5, filled(8), 77, wt::sender_key().public_key(), 9}));
}

// A frame signed by another key than the one it names is no direct frame; the
// dispatch then cannot read it either.
TEST_F(ReceiverTest, AForgedDirectFrameIsNeitherPostedNorAcknowledged) {
  deliver(wt::forged_frame("chain_reset", {{"tok", {tok()}}, {"data", {bytes_value({4})}}}, wt::Forgery::other_signer));
  EXPECT_TRUE(taken().empty());
  EXPECT_TRUE(socket->sent().empty());
  // The single parse line shows that the frame went on to the general dispatch after it was turned
  // down as a direct frame. Only the prefix is compared, as the rest is the reader's own wording.
  const auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("Status: Parse error: ")) << logged[0];
}

TEST_F(ReceiverTest, AnAcknowledgementMustCarryTheTimeItsSenderSigned) {
  // Shift 0 delivers the time that was signed; shift 1 delivers 901 under a signature made for
  // 900.
  for (std::int64_t shift : {0, 1}) {
    logging::clear_log();
    wire::Ack ack;
    ack.head.timestamp = 50;
    ack.head.signer = wt::sender_key().public_key();
    ack.tok = filled(1);
    ack.hash = filled(2);
    ack.time = 900;
    // Has to come before the shift is added: the digest covers tok, hash and the time 900, and
    // changing the time afterwards is what breaks the second pass.
    ack.head.signature = wt::sender_key().sign(wire::ack_digest(ack.tok, ack.time, ack.hash));
    ack.time += shift;
    deliver(wire::to_qxd_bytes(ack));
    const auto got = taken();
    const auto logged = lines();
    ASSERT_FALSE(logged.empty());
    // The arrival line is written before the verdict and shows the time as carried, so the refused
    // pass logs 901.
    EXPECT_EQ(logged[0],
              "Status: MESSAGE_ACK received from 10.0.0.5:4383 (orven_time " + std::to_string(900 + shift) + ")");
    if (shift == 0) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(std::get<MessageAck>(got[0]), (MessageAck{filled(1), filled(2), 900, ack.head.signer}));
    } else {
      EXPECT_TRUE(got.empty());
      // The first line was compared above and is reused here, so this checks the rejection text
      // and that exactly two lines exist.
      EXPECT_EQ(logged, (std::vector<std::string>{logged[0], "  -> REJECTED (bad signature)"}));
    }
  }
  EXPECT_EQ(transfer->acked.size(), 1u);  // only the one whose signature holds
}

TEST_F(ReceiverTest, AvatarFramesMustProveTheirProvenance) {
  const Key32 me = wt::sender_key().public_key();
  wire::AvReq req;
  req.head.timestamp = 77;
  req.head.signer = me;
  // The provenance of a request is the hash of the 32-byte key followed by the time in eight
  // bytes, lowest first: 77 and then seven zeros. Spelling the bytes out here pins that layout.
  base::Bytes material(me.begin(), me.end());
  for (int i = 0; i < 8; ++i) material.push_back(i == 0 ? 77 : 0);
  req.head.provenance = primitives::blake3(material);
  // The signature is over the provenance hash, not over the encoded document, so the hash must be
  // set first.
  req.head.signature = wt::sender_key().sign(req.head.provenance);
  deliver(wire::to_qxd_bytes(req));
  wire::AvResp resp;
  resp.head.signer = me;
  resp.data = {9, 9, 9};
  // A response is bound to its data alone, which is why no time is set on it.
  resp.head.provenance = primitives::blake3(resp.data);
  resp.head.signature = wt::sender_key().sign(resp.head.provenance);
  deliver(wire::to_qxd_bytes(resp));
  // Provenance and signature still belong to {9, 9, 9} and still match each other; the mismatch
  // shows only when the receiver hashes the data again.
  resp.data = {9, 9, 8};  // no longer what hp hashes
  deliver(wire::to_qxd_bytes(resp));

  const auto got = taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<AvatarRequestReceived>(got[0]), (AvatarRequestReceived{kPeerAddr, me}));
  EXPECT_EQ(std::get<AvatarReceived>(got[1]), (AvatarReceived{{9, 9, 9}, kPeerAddr, me}));
  // The refused response logs its arrival like the good one, and the rejection follows as a line
  // of its own.
  EXPECT_EQ(lines(), (std::vector<std::string>{"Status: AVATAR_REQUEST received from 10.0.0.5:4383",
                                               "Status: AVATAR_RESPONSE received from 10.0.0.5:4383 (3 bytes avatar)",
                                               "Status: AVATAR_RESPONSE received from 10.0.0.5:4383 (3 bytes avatar)",
                                               "  -> REJECTED (bad signature)"}));
}

TEST_F(ReceiverTest, AStrangersFramesReachOnlyTheHandlersThatTakeStrangersAtABoundedRate) {
  const auto& stranger = wt::other_key();
  // Each frame written a tick later than the one before: no two are the same frame.
  std::int64_t written = 1'000'000;
  // The counter is captured by reference, so the calls in both loops below keep moving it forward.
  const auto from_stranger = [&](std::string_view name, const wt::Fields& fields) {
    return wt::signed_doc(wt::section(name, fields), stranger, stranger, e6(++written));
  };
  struct Case {
    const char* section;
    wt::Fields fields;
    bool taken;
  };
  const Case cases[] = {
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {QxdType::u(9)}}, {"rid", {hb(8)}}}, false},
      {"chain_sync", {{"tok", {tok()}}, {"ek", {QxdType::u(2)}}, {"data", {bytes_value({4})}}}, false},
      {"clutch_complete", {{"tok", {tok()}}, {"eggs_proof", {hb(3)}}}, false},
      {"attn", {{"osc", {e6(4)}}}, false},
      {"friend_knock", {{"tok", {tok()}}}, true},
  };
  // The one knock accepted here already spends part of this source's burst, which the count
  // further down takes into account.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    socket->clear_sent();
    deliver(from_stranger(c.section, c.fields));
    EXPECT_EQ(taken().size(), c.taken ? 1u : 0u);
    EXPECT_EQ(socket->sent().size(), c.taken ? 1u : 0u);
  }
  // The same source, any port: a burst, then nothing until the window passes.
  socket->clear_sent();
  std::size_t knocks = 0;
  // Only the port changes. The address is the one the default peer uses, so these knocks share the
  // budget the table's knock drew on. The loop has to offer at least kBurst - 1 knocks, or the
  // equality below could not be reached.
  for (std::uint16_t port = 1; port <= 20; ++port) {
    deliver(from_stranger("friend_knock", {{"tok", {tok()}}}), SocketAddr::v4({10, 0, 0, 5}, port));
    knocks += taken().size();
  }
  EXPECT_EQ(knocks, StrangerRate::kBurst - 1);  // one was spent above
  EXPECT_EQ(socket->sent().size(), knocks);
  // The signing key is the same as before and only the address is new, so the budget follows the
  // source address and not the key.
  deliver(from_stranger("friend_knock", {{"tok", {tok()}}}), SocketAddr::v4({10, 0, 0, 6}, 1));
  EXPECT_EQ(taken().size(), 1u) << "another source has its own budget";
  // A full window has to pass on the test clock; after it the first address is heard again.
  clock.advance(StrangerRate::kWindow);
  deliver(from_stranger("friend_knock", {{"tok", {tok()}}}));
  EXPECT_EQ(taken().size(), 1u);
  // A contact's frames are not held to the strangers' rates.
  for (int i = 0; i < 20; ++i) deliver(wt::signed_frame("attn", {{"osc", {e6(4)}}}, e6(++written)));
  EXPECT_EQ(taken().size(), 20u);
}

TEST_F(ReceiverTest, NothingIsAcknowledgedBeforeItsSenderIsKnownAndItsSignatureHolds) {
  const auto& stranger = wt::other_key();
  const auto request = [](const primitives::Ed25519KeyPair& key, bool good) {
    wire::AvReq req;
    req.head.timestamp = 77;
    req.head.signer = key.public_key();
    req.head.provenance = wire::key_time_digest(req.head.signer, req.head.timestamp);
    req.head.signature = key.sign(req.head.provenance);
    // One flipped bit leaves the document readable and its signer known, so the signature is the
    // only thing left to refuse it for.
    if (!good) req.head.signature[0] ^= 1;
    return wire::to_qxd_bytes(req);
  };
  const auto message_ack = [](const primitives::Ed25519KeyPair& key) {
    wire::Ack ack;
    ack.head.timestamp = 50;
    ack.head.signer = key.public_key();
    ack.tok = filled(1);
    ack.hash = filled(2);
    ack.time = 900;
    ack.head.signature = key.sign(wire::ack_digest(ack.tok, ack.time, ack.hash));
    return wire::to_qxd_bytes(ack);
  };
  const auto avatar = [](const primitives::Ed25519KeyPair& key) {
    wire::AvResp resp;
    resp.head.signer = key.public_key();
    resp.data = {9, 9, 9};
    resp.head.provenance = primitives::blake3(resp.data);
    resp.head.signature = key.sign(resp.head.provenance);
    return wire::to_qxd_bytes(resp);
  };
  base::Bytes bad_chat = chat_frame(wt::sender_key(), 0x70, 5);
  // Decoding a good chat frame, spoiling one signature bit and encoding it again keeps the rest of
  // the message as it was.
  auto msg = std::get<wire::Msg>(*wire::from_qxd_bytes(bad_chat));
  msg.head.signature[0] ^= 1;
  bad_chat = wire::to_qxd_bytes(msg);
  struct Case {
    const char* what;
    base::Bytes datagram;
    bool acknowledged;
  };
  // The order matters: the spoiled chat frame and avatar request come before their good
  // counterparts, so the later rows also show that a refused frame does not block the genuine one.
  const Case cases[] = {
      {"a contact's chat frame with a bad signature", bad_chat, false},
      {"a stranger's chat frame", chat_frame(stranger, 0x70, 5), false},
      {"a contact's avatar request with a bad signature", request(wt::sender_key(), false), false},
      {"a stranger's avatar request", request(stranger, true), false},
      {"a contact's avatar request", request(wt::sender_key(), true), true},
      {"a stranger's message acknowledgement", message_ack(stranger), false},
      {"a contact's message acknowledgement", message_ack(wt::sender_key()), true},
      {"a stranger's avatar", avatar(stranger), false},
      {"a contact's avatar", avatar(wt::sender_key()), true},
      {"a contact's chat frame", chat_frame(wt::sender_key(), 0x70, 5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    socket->clear_sent();
    transfer->acked.clear();
    deliver(c.datagram);
    // Three outcomes have to agree: a refused datagram leaves no acknowledgement with the
    // transfer, nothing on the socket and no event, while an accepted one leaves all three.
    EXPECT_EQ(transfer->acked.size(), c.acknowledged ? 1u : 0u);
    EXPECT_EQ(socket->sent().size(), c.acknowledged ? 1u : 0u);
    EXPECT_EQ(!taken().empty(), c.acknowledged);
  }
}

TEST_F(ReceiverTest, ServiceKindsAndUnhandledKindsAreLoggedAndNotAcknowledged) {
  deliver(wire::to_qxd_bytes(wire::ZemkType0{filled(3)}, clock));
  // The ping names a signer but is never signed, and the expected line is still the unhandled one
  // and not a rejection.
  wire::Ping ping;
  ping.head.signer = filled(4);
  deliver(wire::to_qxd_bytes(ping));
  EXPECT_EQ(lines(), (std::vector<std::string>{"Status: Unknown message type received",
                                               "Status: unhandled ping message from 10.0.0.5:4383"}));
  EXPECT_TRUE(transfer->acked.empty());
  EXPECT_TRUE(taken().empty());
}

TEST_F(ReceiverTest, ATruncatedDocumentLogsItsWholeHexDump) {
  const base::Bytes whole = chat_frame(wt::sender_key(), 0x70, 5);
  // Twelve bytes of a valid chat frame, too few to parse, and few enough to be dumped in full.
  const base::Bytes head(whole.begin(), whole.begin() + 12);
  deliver(head);
  const auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);
  // The first four bytes are written out; the other eight depend on the message and are formatted
  // from the datagram itself, high nibble first. A byte 0x3c gives "3c".
  EXPECT_TRUE(logged[0].ends_with("(len=12, hex: 52 c3 85 3c " + [&] {
    std::string rest;
    static constexpr char d[] = "0123456789abcdef";
    for (std::size_t i = 4; i < head.size(); ++i) {
      rest += d[head[i] >> 4];
      rest += d[head[i] & 15];
      // No space after the last byte, since the closing bracket follows it directly.
      if (i + 1 < head.size()) rest += ' ';
    }
    return rest;
  }() + ")")) << logged[0];
}

// A peer's raw bytes take at most 256 bytes of one log line.
TEST_F(ReceiverTest, ALongUnreadableDatagramIsDumpedUpTo256Bytes) {
  deliver(base::Bytes(300, 0x20));
  const auto logged = lines();
  ASSERT_EQ(logged.size(), 1u);
  // The length reports all 300 bytes although 256 are dumped; the trailing dots mark the cut.
  EXPECT_TRUE(logged[0].ends_with("(len=300, hex: " + [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += i ? " 20" : "20";
    return s;
  }() + " ...)")) << logged[0];
}

TEST_F(ReceiverTest, ALanBeaconIsPostedAndGoesNoFurther) {
  qxd::QxdBuilder b;
  b.provenance_hash = filled(0x44);
  b.add_section(wt::section("pt_disc", {{"port", {QxdType::u(4383)}}, {"ke", {wt::ke_value(wt::other_key())}}}));
  // The beacon holds a port and a key but no address, so the IP in the event can only come from
  // the datagram's source.
  deliver(wt::built(b), SocketAddr::v4({192, 168, 1, 9}, 4383));
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  const auto& lan = std::get<LanPeerDiscovered>(got[0]);
  EXPECT_EQ(lan.ip, (Ipv4Octets{192, 168, 1, 9}));
  // The transfer is offered nothing: handling of a beacon ends with the event.
  EXPECT_TRUE(transfer->offered.empty());
}

}  // namespace
}  // namespace qorvat::network::status::testing
