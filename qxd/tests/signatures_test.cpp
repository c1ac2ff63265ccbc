/*
 * Builds signed, reserved and malformed documents and pins what the verifier, the slot locators
 * and fill_signature answer. A document is signed by building it with a zeroed slot, hashing all
 * of it with BLAKE3, signing that digest and writing the signature into the slot, in that order.
 * Verification has three outcomes: true, false when the signature does not match, and an error
 * text when there is nothing it can check.
 */
#include "qxd/signatures.hpp"

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "signing_doubles.hpp"

namespace qxd {
namespace {

using testing::filled;

QxdBuilder with_msg(QxdBuilder b) {
  b.add_section_fields("msg", {{"txt", QxdType::x("hi")}});
  return b;
}

// A plain-signed document: ge placeholder, build, sign the digest, fill.
base::Bytes plain_signed(const primitives::Ed25519KeyPair& key) {
  auto pub = key.public_key();
  QxdBuilder b;
  b.with_signer(QxdType::bytes(Kind::ke, base::Bytes(pub.begin(), pub.end())));
  auto doc = with_msg(std::move(b)).build().value();
  auto sig = key.sign(primitives::blake3(doc));  // the slot still holds zeros
  EXPECT_TRUE(fill_signature(doc, sig));
  return doc;
}

TEST(Signatures, PlainSignatureCoversEveryOtherByte) {
  auto key = primitives::Ed25519KeyPair::from_seed(filled(4));
  auto doc = plain_signed(key);
  EXPECT_EQ(verify_qxd_signature(doc), true);
  EXPECT_EQ(read_signer_pubkey(doc).value(), key.public_key());
  auto sig = locate_signature_slot(doc).value();
  EXPECT_EQ(sig.len, 64u);
  EXPECT_FALSE(sig.is_empty);
  // One bit is flipped in each byte in turn, except in the 64 bytes of the signature itself.
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (i >= sig.offset && i < sig.offset + 64) continue;
    auto changed = doc;
    changed[i] ^= 0x80;
    auto r = verify_qxd_signature(changed);
    // A flipped byte may break the header so that verification returns an error, or leave it
    // readable with a wrong digest. Both count as refusal; only a true result fails the test.
    EXPECT_FALSE(r && *r) << "byte " << i;
  }
}

TEST(Signatures, WithSignatureWritesTheGivenBytes) {
  std::array<std::uint8_t, 32> pub{};
  pub.fill(3);
  std::array<std::uint8_t, 64> sig{};
  sig.fill(9);
  Digest32 hp{};
  hp.fill(1);
  QxdBuilder b;
  // The fill patterns are no real signature or hash. The builder takes them as given, and the test
  // only checks that they land at the offsets the locators report.
  b.with_provenance_hash(hp).with_signature(pub, sig);
  auto doc = with_msg(std::move(b)).build().value();
  auto slot = locate_signature_slot(doc).value();
  EXPECT_TRUE(std::equal(sig.begin(), sig.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot.offset)));
  auto hp_slot = locate_hash_slot(doc).value();
  EXPECT_TRUE(std::equal(hp.begin(), hp.end(), doc.begin() + static_cast<std::ptrdiff_t>(hp_slot.offset)));
}

TEST(Signatures, WhatVerificationCannotCheck) {
  auto key = primitives::Ed25519KeyPair::from_seed(filled(4));
  auto pub = key.public_key();
  auto ke = QxdType::bytes(Kind::ke, base::Bytes(pub.begin(), pub.end()));

  QxdBuilder reserved;
  reserved.with_signer(ke);
  // A slot that was reserved but never filled gives an error, not false, so a caller can tell "not
  // signed" from "wrongly signed".
  EXPECT_EQ(verify_qxd_signature(with_msg(std::move(reserved)).build().value()).error(),
            "Signature is all zeros - file not signed");

  // Sets the builder's members directly, because the signer setters would not produce these odd
  // lengths and kinds. It therefore has to turn the rolling hash off itself, as those setters do.
  auto slot_doc = [&](QxdType key_value, QxdType sig_value) {
    QxdBuilder b;
    b.signer_pubkey = std::move(key_value);
    b.signature = SignatureSlot{std::move(sig_value), {}};
    b.add_rolling_hash = false;
    return with_msg(std::move(b)).build().value();
  };
  EXPECT_EQ(verify_qxd_signature(slot_doc(ke, QxdType::bytes(Kind::ge, base::Bytes(63, 1)))).error(),
            "Expected 64-byte Ed25519 signature, got 63");
  EXPECT_EQ(verify_qxd_signature(slot_doc(QxdType::bytes(Kind::ke, base::Bytes(31, 1)),
                                          QxdType::bytes(Kind::ge, base::Bytes(64, 1))))
                .error(),
            "Expected 32-byte Ed25519 pubkey, got 31");
  // y = 2 is not on the curve.
  base::Bytes off_curve(32, 0);
  // Ed25519 stores y with the low byte first, so a 2 in byte 0 means y = 2.
  off_curve[0] = 2;
  auto bad_key = verify_qxd_signature(
      slot_doc(QxdType::bytes(Kind::ke, off_curve), QxdType::bytes(Kind::ge, base::Bytes(64, 1))));
  ASSERT_FALSE(bad_key);
  // Only the start of the text is pinned; the detail after it may vary.
  EXPECT_TRUE(bad_key.error().starts_with("Invalid pubkey: ")) << bad_key.error();
  EXPECT_EQ(verify_qxd_signature(slot_doc(QxdType::bytes(Kind::kx, base::Bytes(32, 1)),
                                          QxdType::bytes(Kind::ge, base::Bytes(64, 1))))
                .error(),
            "Expected ke type, got " + QxdType::bytes(Kind::kx, base::Bytes(32, 1)).debug_string());

  // Egg lists: framing errors, a missing anchor, a zero anchor beside a filled egg.
  auto egg_doc = [&](const EggList& eggs) {
    return slot_doc(ke, QxdType::bytes(Kind::gm, encode_egg_list(eggs)));
  };
  EXPECT_EQ(verify_qxd_signature(slot_doc(ke, QxdType::bytes(Kind::gm, base::Bytes{1, 0, 5, 0}))).error(),
            "header eggs: egg list: truncated egg");
  // The anchor is the egg with number 0, and it is found here although it stands second in the
  // list.
  EXPECT_EQ(verify_qxd_signature(egg_doc({{1, base::Bytes(666, 0)}, {0, base::Bytes(64, 0)}})).error(),
            "Signature is all zeros - file not signed");
  EXPECT_EQ(verify_qxd_signature(egg_doc({{1, base::Bytes(666, 7)}})).error(), "header eggs: no Ed25519 anchor");
  EXPECT_EQ(verify_qxd_signature(egg_doc({{0, base::Bytes(65, 7)}})).error(),
            "header eggs: Ed25519 egg is not 64 bytes");
  // One filled egg is enough for the file to count as signed, so the check goes ahead, and the
  // zero anchor fails it with false and not with an error.
  EXPECT_EQ(verify_qxd_signature(egg_doc({{0, base::Bytes(64, 0)}, {1, base::Bytes(666, 7)}})), false);
}

TEST(Signatures, LocatorTexts) {
  base::Bytes three{0x52, 0xC3, 0x85};
  EXPECT_EQ(locate_signer_key(three).error(), "Invalid QXD magic");
  EXPECT_EQ(locate_signature_slot(three).error(), "Invalid QXD magic");

  QxdBuilder unsigned_builder;
  auto unsigned_doc = with_msg(std::move(unsigned_builder)).build().value();
  EXPECT_EQ(locate_signer_key(unsigned_doc).error(), "No ke found in header");
  // The signature is searched for after the key, so a document with neither reports the missing
  // ke.
  EXPECT_EQ(locate_signature_slot(unsigned_doc).error(), "No ke found before ge");
  EXPECT_EQ(read_signer_pubkey(unsigned_doc).error(), "No ke found in header");

  QxdBuilder key_only;
  key_only.add_rolling_hash = false;
  key_only.signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(32, 1));
  EXPECT_EQ(locate_signature_slot(with_msg(std::move(key_only)).build().value()).error(), "No ge found in header");

  QxdBuilder other_sig;
  other_sig.signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(32, 1));
  other_sig.signature = SignatureSlot{QxdType::bytes(Kind::gp, base::Bytes(2, 1)), {}};
  EXPECT_EQ(locate_signature_slot(with_msg(std::move(other_sig)).build().value()).error(),
            "Expected ge type, got " + QxdType::bytes(Kind::gp, base::Bytes(2, 1)).debug_string());
}

TEST(Signatures, FillSignatureOnlyFillsAPlainSlot) {
  std::array<std::uint8_t, 64> sig{};
  sig.fill(5);
  // An egg list that happens to be 64 bytes long: one egg of 58 bytes.
  QxdBuilder b;
  // The list adds 6 bytes to its one egg, so 58 bytes make a slot of 64, the length of a plain
  // signature. A length check alone would let the signature overwrite the list; only the check for
  // the ge marker stops it.
  b.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(32, 1)), std::vector<EggSlot>{{0, 58}});
  auto doc = with_msg(std::move(b)).build().value();
  auto slot = locate_signature_slot(doc).value();
  ASSERT_EQ(slot.len, 64u);
  auto before = doc;
  EXPECT_EQ(fill_signature(doc, sig).error(), "Expected ge at position " + std::to_string(slot.marker_pos));
  // A refused fill must leave the document unchanged.
  EXPECT_EQ(doc, before);

  QxdBuilder big;
  big.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(32, 1)), egg_slots_for_mask(1));
  auto bdoc = with_msg(std::move(big)).build().value();
  // This slot is no ge slot either, yet the error is about length (64 + 6 = 70), which shows that
  // the length is compared before the marker.
  EXPECT_EQ(fill_signature(bdoc, sig).error(), "Signature must be 70 bytes to fill the reserved slot, got 64");
}

}  // namespace
}  // namespace qxd
