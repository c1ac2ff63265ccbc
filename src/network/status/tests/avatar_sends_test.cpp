#include <gtest/gtest.h>

#include <variant>

#include "loop_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::status::testing {
namespace {

// A service reply whose first section is "error" with a reason and no detail.
base::Bytes stored_error_reply() {
  qxd::QxdSection s("error");
  s.add_value("reason", qxd::QxdType::x("not_found"));
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(0x5E));
  const auto pub = key.public_key();
  qxd::QxdBuilder b;
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(1));
  b.add_section(std::move(s));
  return qxd::sign_document_with_keys(b.build().value(), key).value();
}

TEST_F(LoopTest, AvatarSendsGoOnlyOverADirectPathAndNeverServeAStoredError) {
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({10, 0, 0, 8}, 4383);
  const SocketAddr v4_none = SocketAddr::v4({0, 0, 0, 0}, 4383);
  const SocketAddr v6_none = SocketAddr::v6({}, 4383);
  const base::Bytes blob{0x89, 'P', 'N', 'G', 1, 2, 3};
  struct Case {
    const char* name;
    std::variant<AvatarRequestSend, AvatarResponseSend> request;
    std::vector<std::string> want_lines;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"request to 0.0.0.0", AvatarRequestSend{v4_none, filled(0xD1)},
       {"Status: AVATAR_REQUEST to d1d1d1d1... skipped — relay-only peer, no direct path (avatar falls back to the "
        "ZEMK blob fetch)"},
       false},
      {"request to ::", AvatarRequestSend{v6_none, filled(0xD1)},
       {"Status: AVATAR_REQUEST to d1d1d1d1... skipped — relay-only peer, no direct path (avatar falls back to the "
        "ZEMK blob fetch)"},
       false},
      {"request", AvatarRequestSend{peer, filled(0xD1)}, {"Status: Sending AVATAR_REQUEST to 10.0.0.8:4383 via PT"},
       true},
      {"stored error reply", AvatarResponseSend{stored_error_reply(), peer, filled(0xD2)},
       {"Status: refusing to serve avatar error frame not_found: "}, false},
      {"response to 0.0.0.0", AvatarResponseSend{blob, v4_none, filled(0xD2)},
       {"Status: AVATAR_RESPONSE to d2d2d2d2... skipped — relay-only peer, no direct path (they fetch the blob from "
        "ZEMK instead)"},
       false},
      {"response", AvatarResponseSend{blob, peer, filled(0xD2)},
       {"Status: Sending AVATAR_RESPONSE to 10.0.0.8:4383 (7 bytes avatar) via PT"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    socket->clear_sent();
    loop->handles().transfers->with([](pt::PtState& s) { s.single_packets.clear(); });
    std::visit(
        [&](const auto& r) {
          if constexpr (std::is_same_v<std::decay_t<decltype(r)>, AvatarRequestSend>) loop->send_avatar_request(r);
          else loop->send_avatar_response(r);
        },
        c.request);
    EXPECT_EQ(lines(), c.want_lines);
    ASSERT_EQ(socket->sent().size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    EXPECT_EQ(socket->sent()[0].to, peer);
    auto m = wire::from_qxd_bytes(socket->sent()[0].bytes);
    ASSERT_TRUE(m);
    if (const auto* resp = std::get_if<wire::AvResp>(&*m)) {
      EXPECT_EQ(resp->data, blob);
      EXPECT_EQ(resp->head.provenance, primitives::blake3(blob));
      EXPECT_TRUE(primitives::ed25519_verify(identity.public_key(), resp->head.provenance, resp->head.signature));
    } else {
      const auto& req = std::get<wire::AvReq>(*m);
      EXPECT_EQ(req.head.provenance, wire::key_time_digest(identity.public_key(), req.head.timestamp));
      EXPECT_TRUE(primitives::ed25519_verify(identity.public_key(), req.head.provenance, req.head.signature));
    }
  }
}

// Builds one message through the loop and returns its decoded header.
wire::SignedHead sent_head(LoopTest& t, const std::variant<AvatarRequestSend, AvatarResponseSend>& request) {
  t.socket->clear_sent();
  t.loop->handles().transfers->with([](pt::PtState& s) { s.single_packets.clear(); });
  if (const auto* q = std::get_if<AvatarRequestSend>(&request)) t.loop->send_avatar_request(*q);
  else t.loop->send_avatar_response(std::get<AvatarResponseSend>(request));
  auto m = wire::from_qxd_bytes(t.socket->sent().at(0).bytes);
  if (!m) return {};
  return std::visit(
      [](const auto& v) -> wire::SignedHead {
        if constexpr (requires { v.head.provenance; }) return v.head;
        return {};
      },
      *m);
}

TEST_F(LoopTest, RequestsOneTickApartDifferWhileResponsesOfOneAvatarShareTheirHash) {
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({10, 0, 0, 8}, 4383);
  const auto first = sent_head(*this, AvatarRequestSend{peer, filled(0xD1)});
  clock.advance(std::chrono::nanoseconds(1));  // about one tick
  const auto second = sent_head(*this, AvatarRequestSend{peer, filled(0xD1)});
  EXPECT_NE(first.timestamp, second.timestamp);
  EXPECT_NE(first.provenance, second.provenance);
  EXPECT_NE(first.signature, second.signature);

  const base::Bytes blob{1, 2, 3, 4};
  const auto a = sent_head(*this, AvatarResponseSend{blob, peer, filled(0xD2)});
  clock.advance(std::chrono::seconds(1));
  const auto b = sent_head(*this, AvatarResponseSend{blob, peer, filled(0xD2)});
  EXPECT_NE(a.timestamp, b.timestamp);
  EXPECT_EQ(a.provenance, b.provenance);
  EXPECT_EQ(a.signature, b.signature);
}

}  // namespace
}  // namespace qorvat::network::status::testing
