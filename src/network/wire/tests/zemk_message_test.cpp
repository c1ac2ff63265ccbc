#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/header.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

SignedHead head(std::uint8_t n) {
  SignedHead h;
  h.timestamp = 1000 + n;
  h.signer = filled(n);
  h.provenance = filled(n + 1);
  h.signature.fill(n + 2);
  return h;
}

ChatHead chat_head(std::uint8_t n) {
  ChatHead h;
  h.timestamp = -(1000 + n);
  h.signer = filled(n);
  h.signature.fill(n + 2);
  return h;
}

PeerRecord record(std::uint8_t n) {
  PeerRecord r;
  r.addr = n % 2 ? SocketAddr::v4({10, 0, 0, n}, 4383) : SocketAddr::v6({0x20, 1, 0xd, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, n}, 1);
  r.handle_proof = filled(n);
  r.device_key = filled(n + 1);
  r.last_seen = n;
  r.signature.fill(n);
  if (n % 3 == 0) r.lan = IpAddr::v4({192, 168, 0, n});
  return r;
}

std::vector<ZemkMessage> every_alternative() {
  return {
      ZemkType0{filled(1)},
      ZemkType1{filled(2), {record(1), record(2)}},
      ZemkType2{filled(3), filled(4)},
      ZemkType3{{record(3)}},
      ZemkType4{filled(5), filled(6), 65535},
      ZemkType5{filled(7), filled(8)},
      ZemkType6{{}},
      Ping{head(1)},
      Pong{head(2), SocketAddr::v4({1, 2, 3, 4}, 5), base::Bytes{9, 8}, {}, std::nullopt, std::nullopt},
      Pong{head(3), std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt},
      Msg{chat_head(4), filled(10), filled(11), filled(12), 7, base::Bytes(1024, 0x5A)},
      Msg{chat_head(5), filled(10), filled(11), filled(12), std::nullopt, {}},
      Ack{chat_head(6), filled(13), 44, filled(14)},
      PbReq{head(7)},
      PbResp{head(8), {record(4), record(6)}},
      AvReq{head(9)},
      AvResp{head(10), base::Bytes{1, 2, 3}},
      Reflect{head(11)},
      ReflectResp{head(12), SocketAddr::v6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 80)},
      Punch{head(13)},
      PunchAck{head(14), SocketAddr::v4({8, 8, 4, 4}, 53)},
  };
}

TEST(ZemkMessage, EveryAlternativeRoundTrips) {
  for (const ZemkMessage& m : every_alternative()) {
    const base::Bytes doc = to_qxd_bytes(m);
    ASSERT_FALSE(doc.empty()) << m.index();
    auto back = from_qxd_bytes(doc);
    ASSERT_TRUE(back) << m.index() << ": " << back.error().text;
    EXPECT_EQ(*back, m) << m.index();
  }
}

TEST(ZemkMessage, ChatFramesCarryTheirDigestsAndZemkKindsTheClock) {
  const Msg msg{chat_head(4), filled(10), filled(11), filled(12), 7, base::Bytes{1, 2}};
  const base::Bytes doc = to_qxd_bytes(msg);
  auto h = qxd::QxdHeader::parse(doc);
  ASSERT_TRUE(h);
  EXPECT_EQ(qxd::bytes32_of(h->provenance_hash, Kind::hp),
            chat_frame_digest(msg.tok, msg.lane, msg.prev, msg.era, msg.head.timestamp, msg.data));

  const Ack ack{chat_head(6), filled(13), 44, filled(14)};
  const base::Bytes ack_doc = to_qxd_bytes(ack);
  auto ah = qxd::QxdHeader::parse(ack_doc);
  ASSERT_TRUE(ah);
  EXPECT_EQ(qxd::bytes32_of(ah->provenance_hash, Kind::hp), ack_digest(ack.tok, ack.time, ack.hash));

  base::ManualClock clock;
  clock.set_wall(base::Clock::Wall(std::chrono::seconds(1'700'000'000)));
  const base::Bytes zemk_doc = to_qxd_bytes(ZemkType0{filled(1)}, clock);
  auto zh = qxd::QxdHeader::parse(zemk_doc);
  ASSERT_TRUE(zh);
  ASSERT_TRUE(zh->creation_time);
  EXPECT_EQ(zh->creation_time->to_value(), e6(qxd::OrvenTime::now(clock)));
}

TEST(ZemkMessage, PongFieldsTheEncoderDoesNotWriteAreDecoded) {
  const base::Bytes doc = message_doc("pong", {{"sync", {hb(1), e6(2)}},
                                                {"obs", {hb(1, 5)}},
                                                {"name", {QxdType::x("Bo")}},
                                                {"apin", {hash(Kind::hR, 3, 64)}},
                                                {"enc", {bytes_value({4})}}});
  auto m = from_qxd_bytes(doc);
  ASSERT_TRUE(m) << m.error().text;
  const Pong& p = std::get<Pong>(*m);
  EXPECT_EQ(p.sync_rows.size(), 1u);
  EXPECT_FALSE(p.observed);  // 5 bytes is not an address
  EXPECT_EQ(p.name, "Bo");
  EXPECT_TRUE(p.apin);
  EXPECT_EQ(p.enc, base::Bytes{4});
}

TEST(ZemkMessage, DecoderEdgeCases) {
  // The decoder does not read a chat frame's provenance slot.
  auto msg = from_qxd_bytes(message_doc("msg", {{"tok", {tok()}}, {"lane", {hb(1)}}, {"prev", {hb(2)}},
                                                 {"era", {QxdType::u(std::uint64_t{1} << 32)}}, {"data", {bytes_value({})}}}));
  ASSERT_TRUE(msg) << msg.error().text;
  EXPECT_FALSE(std::get<Msg>(*msg).era);

  // Three "peer" fields, one of four values: two records.
  const auto r = peer_record_fields(record(1)).values;
  auto short_values = r;
  short_values.erase(short_values.begin() + 4, short_values.end());
  auto pb = from_qxd_bytes(message_doc("pb_resp", {{"peer", r}, {"peer", short_values}, {"peer", r}}));
  ASSERT_TRUE(pb) << pb.error().text;
  EXPECT_EQ(std::get<PbResp>(*pb).peers.size(), 2u);
}

// A message whose first body does not read.
base::Bytes broken_body() {
  base::Bytes doc = message_doc("ping", {{"x", {QxdType::u(1)}}});
  auto header = qxd::QxdHeader::parse(doc);
  if (!header || doc[header->header_length] != '[') base::fatal("no body to break");
  doc[header->header_length] = 'X';
  return doc;
}

base::Bytes zemk_doc(const Fields& f) {
  qxd::QxdBuilder b;
  b.add_section(section("zemk", f));
  return built(b);
}

TEST(ZemkMessage, ErrorTexts) {
  const auto proof = hash(Kind::hP, 1);
  const auto key = hash(Kind::ke, 2);
  base::Bytes magic_only = {0x52, 0xC3, 0x85, 0x3C};
  struct Case {
    base::Bytes doc;
    std::string_view text;  // ends with ": " when only the prefix is fixed
  } cases[] = {
      {{}, "Message too short"},
      {{0x52, 0xC3, 0x85}, "Message too short"},
      {{0x52, 0xC3, 0x85, 0x3D}, "Not a QXD file (invalid magic)"},
      {magic_only, "Failed to parse QXD header: "},
      {broken_body(), "Failed to parse section: "},
      {message_doc("clutch_offer", {}), "clutch_offer is parsed by its dedicated parser, not ZemkMessage::from_qxd_bytes (recv-dispatch mis-route)"},
      {message_doc("clutch", {}), "Expected 'zemk', 'ping'/'pong', 'clutch_*', 'msg', 'ack', 'pb_*', or 'av_*' section, got 'clutch'"},
      {zemk_doc({}), "Missing msg_type"},
      {zemk_doc({{"msg_type", {QxdType::x("1")}}}), "Invalid msg_type: "},
      {zemk_doc({{"msg_type", {QxdType::u(7)}}}), "Unknown message type: 7"},
      {zemk_doc({{"msg_type", {QxdType::u(0)}}}), "Missing or invalid pubkey: device_pubkey"},
      {zemk_doc({{"msg_type", {QxdType::u(2)}}, {"handle_proof", {proof}}}), "Missing or invalid pubkey: requester_pubkey"},
      {zemk_doc({{"msg_type", {QxdType::u(5)}}, {"handle_proof", {hash(Kind::hP, 1, 3)}}}), "Hash handle_proof must be 32 bytes"},
      {zemk_doc({{"msg_type", {QxdType::u(4)}}, {"handle_proof", {proof}}, {"device_pubkey", {key}}}), "Missing port"},
      {zemk_doc({{"msg_type", {QxdType::u(4)}}, {"handle_proof", {proof}}, {"device_pubkey", {key}}, {"port", {QxdType::u(70000)}}}), "Invalid port: "},
      {forged_frame("ping", {}, Forgery::no_key), "Invalid or missing header signer pubkey"},
      {forged_frame("reflect", {}, Forgery::ke_without_signature), "Invalid or missing header signature"},
      {message_doc("ping", {}, std::nullopt), "Invalid header timestamp"},
      {message_doc("msg", {{"tok", {hb(1)}}}), "Missing or invalid spaghetti hash: tok"},
      {message_doc("msg", {{"tok", {tok()}}, {"lane", {hash(Kind::hp, 1)}}}), "Missing or invalid hash: lane"},
      {message_doc("msg", {{"tok", {tok()}}, {"lane", {hb(1)}}, {"prev", {hb(1, 3)}}}), "Provenance hash prev must be 32 bytes"},
      {message_doc("msg", {{"tok", {tok()}}, {"lane", {hb(1)}}, {"prev", {hb(1)}}}), "Missing or invalid data: data"},
      {message_doc("ack", {{"tok", {tok()}}, {"time", {QxdType::u(1)}}}), "Missing or invalid orven time: time"},
      {message_doc("ack", {{"tok", {tok()}}, {"time", {e6(1)}}, {"hash", {hash(Kind::hg, 1)}}}), "Missing or invalid hash: hash"},
      {message_doc("av_resp", {}), "Missing or invalid data: data"},
      {message_doc("reflect_resp", {{"obs", {hb(1, 5)}}}), "reflect_resp missing observed_addr"},
      {message_doc("pong", {{"sync", {hb(1)}}}), "sync row missing token or timestamp"},
      {message_doc("punch_ack", {{"obs", {hb(1, 7)}}}), "punch_ack missing observed_addr"},
      {forged_frame("punch", {}, Forgery::no_key), "invalid or missing header signer pubkey"},
  };
  for (const auto& c : cases) {
    auto r = from_qxd_bytes(c.doc);
    ASSERT_FALSE(r) << c.text;
    expect_text(r.error().text, c.text);
  }
}

TEST(ZemkMessage, PunchCodec) {
  struct Case {
    base::Bytes doc;
    std::string_view text;
  } cases[] = {
      {{1, 2, 3, 4, 5}, "not a QXD file (invalid magic)"},
      {{0x52, 0xC3, 0x85, 0x3C}, "failed to parse QXD header: "},
      {message_doc("punch", {}, std::nullopt), "invalid header timestamp"},
      {forged_frame("punch", {}, Forgery::ke_without_signature), "invalid or missing header signature"},
      {message_doc("punch_ack", {}), "punch_ack missing observed_addr"},
  };
  for (const auto& c : cases) {
    auto r = parse_punch_message(c.doc);
    ASSERT_FALSE(r) << c.text;
    expect_text(r.error().text, c.text);
  }
  auto other = parse_punch_message(message_doc("ping", {}));
  ASSERT_TRUE(other);
  EXPECT_TRUE(std::holds_alternative<NotAPunch>(*other));

  auto bytes = encode_punch_message(PunchAck{head(1), SocketAddr::v4({1, 1, 1, 1}, 9)});
  ASSERT_TRUE(bytes);
  auto ack = parse_punch_message(*bytes);
  ASSERT_TRUE(ack);
  EXPECT_EQ(std::get<PunchAck>(*ack).observed, SocketAddr::v4({1, 1, 1, 1}, 9));
}

}  // namespace
}  // namespace qorvat::network::wire
