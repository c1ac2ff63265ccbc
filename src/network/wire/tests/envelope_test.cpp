/*
 * Feeds open_envelope good, forged, damaged and oversized frames, and checks both the error kind
 * and its text. The cases follow the path of a frame: size, signature, section body, section name,
 * then the sender and section handed back. Two tests go beneath the fixture's signed_frame and
 * drive QxdBuilder themselves, because they need a broken body under a valid signature, or a
 * header with parts left out for read_signed_header.
 */
#include <gtest/gtest.h>

#include "qorvat/network/wire/envelope.hpp"
#include "qxd/hash_slots.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

TEST(Envelope, OpensASignedFrame) {
  const base::Bytes doc = signed_frame("attn", {{"osc", {e6(3)}}});
  auto env = open_envelope("attn", doc);
  ASSERT_TRUE(env) << env.error().text;
  EXPECT_EQ(env->sender, sender_key().public_key());
  EXPECT_EQ(env->section.name, "attn");
}

TEST(Envelope, RefusesWhatItCannotTakeInASendersName) {
  struct Case {
    base::Bytes doc;
    WireErrorKind kind;
    std::string_view text;  // empty: the kind and the prefix only
  } cases[] = {
      {{}, WireErrorKind::unverified, ""},
      {base::testing::text("RÅ<"), WireErrorKind::unverified, ""},
      {forged_frame("attn", {}, Forgery::ke_without_signature), WireErrorKind::unsigned_frame,
       "attn verification failed: unsigned frame"},
      {forged_frame("attn", {}, Forgery::no_key), WireErrorKind::unsigned_frame, "attn verification failed: unsigned frame"},
      {forged_frame("attn", {}, Forgery::zero_signature), WireErrorKind::unverified, ""},
      {forged_frame("attn", {}, Forgery::other_signer), WireErrorKind::unverified, ""},
      {signed_frame("attn_x", {}), WireErrorKind::wrong_section, "Expected 'attn' section, got 'attn_x'"},
  };
  // A wrong section name is found after the signature holds, so its text lacks the "verification
  // failed" prefix that the other rows must have.
  for (const auto& c : cases) {
    auto env = open_envelope("attn", c.doc);
    ASSERT_FALSE(env);
    EXPECT_EQ(env.error().kind, c.kind) << env.error().text;
    EXPECT_TRUE(env.error().text.starts_with("attn verification failed: ") ||
                c.kind == WireErrorKind::wrong_section)
        << env.error().text;
    if (!c.text.empty()) {
      EXPECT_EQ(env.error().text, c.text);
    }
  }
}

// A body that does not read, under a signature that holds.
TEST(Envelope, SignedFrameWhoseSectionDoesNotRead) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(e6(1));
  b.with_eggs(ke_value(sender_key()), qxd::egg_slots_for_mask(1));
  b.add_section(section("attn", {{"osc", {e6(3)}}}));
  base::Bytes doc = built(b);
  // header_length is the offset of the first body byte, the '[' that opens the section. The header
  // is parsed to find that byte, not to be changed.
  auto header = qxd::QxdHeader::parse(doc);
  ASSERT_TRUE(header);
  ASSERT_EQ(doc[header->header_length], '[');
  doc[header->header_length] = 'X';
  // The edit makes the stored provenance hash stale, so it is computed and filled in again before
  // signing. Without that the frame would fail verification and not reach the section parser,
  // whose malformed error is wanted here.
  auto digest = qxd::compute_provenance_hash(doc);
  ASSERT_TRUE(digest) << digest.error();
  ASSERT_TRUE(qxd::fill_provenance_hash(doc, *digest));
  auto signed_doc = qxd::sign_document_with_keys(std::move(doc), sender_key());
  ASSERT_TRUE(signed_doc) << signed_doc.error();
  auto env = open_envelope("attn", *signed_doc);
  ASSERT_FALSE(env);
  EXPECT_EQ(env.error().kind, WireErrorKind::malformed);
  EXPECT_TRUE(env.error().text.starts_with("Failed to parse section: ")) << env.error().text;
}

TEST(Envelope, RefusesOversizedInputBeforeReadingIt) {
  // One byte over the limit. Zeros are no frame either, so getting oversized and not unverified
  // shows that the length is tested first.
  base::Bytes huge(kMaxFrameBytes + 1, 0);
  auto env = open_envelope("attn", huge);
  ASSERT_FALSE(env);
  EXPECT_EQ(env.error().kind, WireErrorKind::oversized);
}

TEST(Envelope, HeaderChecksInOrder) {
  struct Case {
    std::optional<QxdType> time;
    bool signer;
    bool signature;
    std::string_view text;
  } cases[] = {
      {std::nullopt, true, true, "Invalid header timestamp"},
      {QxdType::e(qxd::OrvenTime::e5(1)), true, true, "Invalid header timestamp"},
      {e6(1), false, false, "Invalid or missing header signer pubkey"},
      {e6(1), true, false, "Invalid or missing header signature"},
  };
  for (const auto& c : cases) {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.with_creation_time(c.time);
    if (c.signature) b.with_signer(ke_value(sender_key()));
    else if (c.signer) {
      // Setting the key directly, with add_rolling_hash off, gives a header that names a signer
      // but has no signature, as the last row needs. The third row sets neither and gets the
      // signer text, so the signer is checked before the signature.
      b.signer_pubkey = ke_value(sender_key());
      b.add_rolling_hash = false;
    }
    b.add_section(section("ping", {}));
    const base::Bytes doc = built(b);
    auto header = qxd::QxdHeader::parse(doc);
    ASSERT_TRUE(header) << header.error();
    auto r = read_signed_header(*header);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.text);
  }
}

}  // namespace
}  // namespace qorvat::network::wire
