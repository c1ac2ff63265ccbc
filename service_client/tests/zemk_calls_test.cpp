/*
 * Checks how service replies are read, how failures are worded and how a stamped request is sent.
 * reply_doc and error_section build the replies, with a one-byte fill choosing the signing key, so
 * a test can pick the signer, leave the signature out or spoil the result. RecordingTransport
 * takes the place of the network for the request test, keeping what it was given and returning a
 * set reply or failure.
 */
#include "base/testing/bytes.hpp"
#include "service_client/zemk_calls.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/signing.hpp"

namespace service_client {
namespace {

using qxd::QxdSection;
using qxd::QxdType;

using base::testing::filled;

// A reply document signed by the key of `fill` (or unsigned when 0).
base::Bytes reply_doc(QxdSection section, std::uint8_t fill = 1) {
  qxd::QxdBuilder b;
  if (fill == 0) {
    b.add_section(std::move(section));
    return b.build().value();
  }
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(fill));
  const auto pub = key.public_key();
  // The public key and the egg slots go in before the build, since signing works on the finished
  // document.
  b.with_eggs(QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(1));
  b.add_section(std::move(section));
  return qxd::sign_document_with_keys(b.build().value(), key).value();
}

QxdSection error_section(std::vector<std::pair<std::string, QxdType>> fields) {
  QxdSection s("error");
  for (auto& [name, value] : fields) s.add_value(name, std::move(value));
  return s;
}

TEST(ZemkReply, RefusalsAreVerifiedErrorSectionsWithATextReason) {
  // The same key that reply_doc signs with by default (fill 1), pinned in the checks after the
  // table.
  const qxd::PinnedKey key = primitives::Ed25519KeyPair::from_seed(filled(1)).public_key();
  struct Case {
    const char* name;
    base::Bytes reply;
    std::optional<ZemkRefusal> want;
  };
  auto tampered = reply_doc(error_section({{"reason", QxdType::x("stale")}}));
  // One flipped bit after signing: the reply must then not count as a refusal at all, rather than
  // give a reason nobody signed.
  tampered[tampered.size() - 2] ^= 1;
  // An empty `want` means the reply is not read as a refusal. The reason decides that: it may be
  // an `x` or an `a` value, but not a `d`, and the section must be named "error". A missing or
  // wrongly typed detail merely leaves the detail empty. Long texts are cut separately, so 300 and
  // 999 characters both come back as 256. The unsigned reply counts here because no key is pinned.
  const Case cases[] = {
      {"reason and detail", reply_doc(error_section({{"reason", QxdType::x("stale")}, {"detail", QxdType::x("head moved")}})),
       ZemkRefusal{"stale", "head moved"}},
      {"ascii reason, no detail", reply_doc(error_section({{"reason", QxdType::a("not_found")}})),
       ZemkRefusal{"not_found", ""}},
      {"detail not a text", reply_doc(error_section({{"reason", QxdType::x("replay")}, {"detail", QxdType::u(3)}})),
       ZemkRefusal{"replay", ""}},
      {"unsigned reply", reply_doc(error_section({{"reason", QxdType::x("stale")}}), 0), ZemkRefusal{"stale", ""}},
      {"no reason", reply_doc(error_section({{"detail", QxdType::x("x")}})), std::nullopt},
      {"reason as identifier", reply_doc(error_section({{"reason", QxdType::d("stale")}})), std::nullopt},
      {"other section", reply_doc([] { QxdSection s("fleet"); s.add_value("reason", QxdType::x("stale")); return s; }()),
       std::nullopt},
      {"tampered", tampered, std::nullopt},
      {"texts past one log line's share",
       reply_doc(error_section({{"reason", QxdType::x(std::string(300, 'r'))}, {"detail", QxdType::x(std::string(999, 'd'))}})),
       ZemkRefusal{std::string(256, 'r'), std::string(256, 'd')}},
      {"not a document", base::Bytes{1, 2, 3}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_zemk_reply(c.reply), c.want) << c.name;

  // With the service key pinned only that key's replies count.
  const auto other = reply_doc(error_section({{"reason", QxdType::x("not_found")}}), 2);
  // Fill 2 makes a valid signature by a key other than the pinned one, so it passes without a pin
  // and fails with it. A pin also turns away the unsigned reply accepted in the table.
  EXPECT_TRUE(read_zemk_reply(other));
  EXPECT_FALSE(read_zemk_reply(other, key));
  EXPECT_FALSE(read_zemk_reply(reply_doc(error_section({{"reason", QxdType::x("stale")}}), 0), key));
  EXPECT_TRUE(read_zemk_reply(reply_doc(error_section({{"reason", QxdType::x("stale")}})), key));
}

TEST(ZemkReply, VerifiedResponseGivesTheFirstSection) {
  QxdSection s("pb_rec");
  s.add_value("rec", QxdType::u(1));
  EXPECT_EQ(verify_zemk_response(reply_doc(s))->name, "pb_rec");
  auto bad = reply_doc(s);
  bad[bad.size() - 2] ^= 1;
  // Compares the prefix alone, as the rest of the text depends on which check failed.
  EXPECT_TRUE(verify_zemk_response(bad).error().starts_with("zemk response verification: "));
  // The signature itself is valid; the signer just isn't the pinned key, and that has its own
  // text.
  EXPECT_EQ(verify_zemk_response(reply_doc(s), filled(9)).error(), "zemk response verification: untrusted signer");
}

TEST(ZemkCalls, TransportTextsAndErrors) {
  // The wording follows the cause alone: the details "refused" and "tls" don't appear in it.
  EXPECT_EQ(describe_zemk_error({TransportCause::connect, "refused"}), "No connection to ZEMK");
  EXPECT_EQ(describe_zemk_error({TransportCause::timeout, ""}), "ZEMK didn't answer in time (reach ZEMK)");
  EXPECT_EQ(describe_zemk_error({TransportCause::other, "tls"}), "Couldn't reach ZEMK");
  EXPECT_EQ(ZemkError::network("x").display(), "Network error: x");
  EXPECT_EQ(ZemkError::not_found().display(), "Blob not found");
  EXPECT_EQ(ZemkError::unauthorized("replay").display(), "Unauthorized: replay");
  EXPECT_EQ(ZemkError::server_error("transport 300").display(), "Server error: transport 300");
  // Success is 200 to 299 inclusive, checked on both sides of each end.
  EXPECT_TRUE(zemk_status_ok(200));
  EXPECT_TRUE(zemk_status_ok(299));
  EXPECT_FALSE(zemk_status_ok(300));
  EXPECT_FALSE(zemk_status_ok(199));
  EXPECT_EQ(zemk_transport_status_text(503), "ZEMK transport 503");
}

class RecordingTransport : public ZemkTransport {
 public:
  std::expected<HttpReply, TransportFailure> post(base::ByteView body, std::chrono::milliseconds timeout) override {
    // Recorded before the failure check, so a post that is told to fail still leaves its body and
    // time-out behind.
    sent.assign(body.begin(), body.end());
    last_timeout = timeout;
    if (fail) return std::unexpected(*fail);
    // A status other than 200 and a one-byte body, so a caller that replaced the status with a
    // fixed 200 would be noticed.
    return HttpReply{{7}, 201};
  }
  base::Bytes sent;
  std::chrono::milliseconds last_timeout{0};
  std::optional<TransportFailure> fail;
};

TEST(ZemkCalls, StampedRequestGoesOutAsItIs) {
  // A clock the test controls, so the creation time can be compared for equality with a later
  // reading.
  base::ManualClock clock;
  QxdSection s("fleet_get");
  s.add_value("hp", QxdType::bytes(qxd::Kind::hP, base::Bytes(32, 1)));
  const auto doc = build_stamped_request(s, clock).value();
  const auto header = qxd::parse_verified_header(doc).value();
  // A stamped request carries a creation time but names no signer, unlike one from
  // build_signed_qxd.
  EXPECT_FALSE(header.signer_pubkey);
  EXPECT_EQ(header.creation_time->time()->as_e6(), qxd::OrvenTime::now(clock));

  RecordingTransport t;
  const ZemkEndpoint endpoint{&t, std::nullopt};
  auto reply = zemk_request(endpoint, doc);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 201);
  // The transport got the document byte for byte, with nothing wrapped around it or added.
  EXPECT_EQ(t.sent, doc);
  EXPECT_EQ(t.last_timeout, kZemkRequestTimeout);
  // The same transport now fails, and zemk_request must return the worded text instead of the raw
  // detail.
  t.fail = TransportFailure{TransportCause::connect, "refused"};
  EXPECT_EQ(zemk_request(endpoint, doc).error(), "No connection to ZEMK");
}

}  // namespace
}  // namespace service_client
