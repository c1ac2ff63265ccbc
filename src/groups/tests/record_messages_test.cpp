// The bytes each record kind signs, and what a changed byte does to its signature.

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "signed_records_testing.hpp"

namespace qorvat::groups::record_messages_cases {
namespace {

using testing::filled;

// One row per record kind: the bytes its message function returns, the signature and key that
// should verify them, and the expected layout. The numbers are written by hand, so a change to a
// message layout shows up here instead of being followed silently.
struct SignedKind {
  const char* what;
  base::Bytes message;
  Sig64 sig;
  Id32 key;
  std::size_t length;
  std::vector<std::size_t> length_prefixes;  // where each u32 length starts
  // Index of the 0x01 version byte, which ends a tag of the form prefix, kind, "_v", version. For
  // genesis it is 25: the 16-byte prefix fills 0 to 15, the kind 16 to 22, '_' is at 23 and 'v' at
  // 24.
  std::size_t version_at;
};

std::vector<SignedKind> every_kind() {
  const GenesisRecord g = testing::genesis(filled(9), filled(1), 1, 5);
  const MemberRecord m = testing::member(filled(1), 1, 5);
  const LeaveRecord l = testing::leave(filled(1), 1, 5);
  const TitleRecord t = testing::title(filled(1), 1, 5, "");
  const BundleRecord b = testing::bundle(filled(1), 1, 5);
  const VouchRecord v = testing::vouch(filled(1), filled(2), 1, 5);
  // The bundle's later offsets depend on its key sizes. The first length sits at 98 and its key at
  // 102, so the second length is at 102 + a, the third at 106 + a + x, and the last key starts at
  // 110 + a + x. Eight more bytes follow that key, giving the fixed part of 118.
  const std::size_t a = b.b_mlkem.size(), x = b.b_x.size();
  return {
      {"genesis", genesis_record_message(g), g.gen_sig, g.gen_signer, 135, {99}, 25},
      {"member", member_record_message(m), m.m_sig, m.m_signer, 197, {89}, 24},
      {"leave", leave_record_message(l), l.l_sig, l.l_signer, 96, {}, 23},
      {"title", title_record_message(t), t.t_sig, t.t_signer, 100, {56}, 23},
      {"bundle", bundle_record_message(b), b.b_sig, b.b_device, 118 + a + x + b.b_hqc.size(), {98, 102 + a, 106 + a + x}, 24},
      {"vouch", vouch_record_message(v), v.v_sig, v.v_signer, 129, {}, 23},
  };
}

TEST(RecordMessages, LengthsTagsAndEmptyTexts) {
  for (const SignedKind& k : every_kind()) {
    EXPECT_EQ(k.message.size(), k.length) << k.what;
    EXPECT_EQ(k.message[k.version_at], 0x01) << k.what;
    EXPECT_EQ(k.message[k.version_at - 1], 'v') << k.what;
    EXPECT_EQ(k.message[k.version_at - 2], '_') << k.what;
    EXPECT_EQ(std::string(k.message.begin(), k.message.begin() + 16), "QORVAT_MOLECULE_") << k.what;
    EXPECT_TRUE(verify_record_signature(k.message, k.sig, k.key)) << k.what;
  }
  // Empty texts: their length prefixes are four zero bytes.
  const auto kinds = every_kind();
  // Rows 0, 1 and 3 are genesis, member and title, the kinds that carry a text. Leave and vouch
  // have no prefix list to index, and the bundle's prefixes count key bytes. Reordering the rows
  // of every_kind() means changing these indices too.
  for (std::size_t i : {0u, 1u, 3u}) {
    const std::size_t at = kinds[i].length_prefixes[0];
    EXPECT_EQ(base::Bytes(kinds[i].message.begin() + at, kinds[i].message.begin() + at + 4), base::Bytes(4, 0))
        << kinds[i].what;
  }
  // A text adds just its own bytes, because its length prefix is there even when it is empty: 197
  // + 3 = 200.
  EXPECT_EQ(member_record_message(testing::member(filled(1), 1, 5, "abc")).size(), 200u);
}

TEST(RecordMessages, AnyFlippedByteFailsTheSignature) {
  for (const SignedKind& k : every_kind()) {
    for (std::size_t i = 0; i < k.message.size(); ++i) {
      // A fresh copy for each position, so exactly one bit differs from the signed message and a
      // failure points at one byte that the signature does not cover.
      base::Bytes changed = k.message;
      changed[i] ^= 0x01;
      EXPECT_FALSE(verify_record_signature(changed, k.sig, k.key)) << k.what << " byte " << i;
    }
    // Steps of 7 reach 0, 7 and so on up to 63, ten positions that include the first and last byte
    // and fall in both 32-byte halves of an Ed25519 signature.
    for (std::size_t i = 0; i < 64; i += 7) {
      Sig64 sig = k.sig;
      sig[i] ^= 0x80;
      EXPECT_FALSE(verify_record_signature(k.message, sig, k.key)) << k.what << " signature byte " << i;
    }
  }
}

TEST(RecordMessages, ChangedFieldsAndTheWrongKeyFail) {
  MemberRecord m = testing::member(filled(1), 1, 5, "name");
  EXPECT_TRUE(member_signature_ok(m));
  // The record is not signed again, so the check has to rebuild the message from the fields as
  // they are now.
  m.m_name = "namf";
  EXPECT_FALSE(member_signature_ok(m));

  // A bundle signed by its party's key (or any key but its device's) is invalid.
  const Id32 party = testing::device_id(7);
  BundleRecord b = testing::bundle(party, 1, 5);
  b.b_sig = sign_record_message(testing::device_key(7), bundle_record_message(b));
  EXPECT_FALSE(bundle_signature_ok(b));
  // The same signature does verify under the party's key, so the refusal above comes from checking
  // against b_device and not from a broken signature.
  EXPECT_TRUE(verify_record_signature(bundle_record_message(b), b.b_sig, party));

  // A key that is not a curve point: false, not an error.
  const LeaveRecord l = testing::leave(filled(1), 1, 5);
  Id32 not_a_point;
  not_a_point.fill(0xFF);
  EXPECT_FALSE(verify_record_signature(leave_record_message(l), l.l_sig, not_a_point));

  // Signed over BLAKE3 of the message, not the message itself.
  const base::Bytes msg = leave_record_message(l);
  EXPECT_TRUE(primitives::ed25519_verify(l.l_signer, primitives::blake3(msg), l.l_sig));
  EXPECT_FALSE(primitives::ed25519_verify(l.l_signer, msg, l.l_sig));
}

TEST(RecordMessages, BuildersSignAsThisDevice) {
  const auto key = testing::device_key(3);
  const VouchRecord v = make_vouch_record(filled(1), filled(2), key, 77);
  EXPECT_FALSE(v.v_withdrawn);
  // Byte 96 is expected to be 0 for a vouch that is not withdrawn; 32 bytes follow it in the
  // 129-byte message.
  EXPECT_EQ(vouch_record_message(v)[96], 0);
  EXPECT_EQ(v.v_signer, key.public_key());
  EXPECT_EQ(v.v_osc, 77);
  EXPECT_TRUE(vouch_signature_ok(v));
  const MemberRecord m = make_member_record(filled(1), filled(2), "n", filled(3), filled(4), key, 78);
  EXPECT_EQ(m.m_sponsor, filled(4));
  EXPECT_TRUE(member_signature_ok(m));
}

TEST(RecordMessages, BundleDigestNamesTheThreeKeysOnly) {
  const types::EraKeyMaterial keys{base::Bytes{1, 2, 3}, base::Bytes{4, 5}, base::Bytes{6}};
  const Id32 digest = molecule_bundle_digest(keys);
  EXPECT_EQ(digest, molecule_bundle_digest(keys.clone()));
  types::EraKeyMaterial changed = keys;
  changed.hqc[0] ^= 1;
  EXPECT_NE(molecule_bundle_digest(changed), digest);
  // Joined end to end, both sets of keys read 1, 2, 3, 4, 5, 6; they differ just in where one key
  // stops and the next begins.
  const types::EraKeyMaterial moved{base::Bytes{1, 2}, base::Bytes{3, 4, 5}, base::Bytes{6}};
  EXPECT_NE(molecule_bundle_digest(moved), digest);  // the lengths keep the keys apart

  types::EraEphemeral material;
  material.public_keys = keys;
  material.mlkem_secret = base::SecretBytes{9, 9};
  material.hqc_secret = base::SecretBytes{8};
  material.set = 7;
  // The secrets get the digest of the public keys as their id, which ties them to the bundle those
  // keys are published in. The era comes from the second argument, and the set from the material,
  // not from the digest.
  const types::KemSet secrets = make_bundle_secrets(material, 4);
  EXPECT_EQ(secrets.bundle_id, digest);
  EXPECT_EQ(secrets.published_era, 4u);
  EXPECT_EQ(secrets.mlkem_sk, material.mlkem_secret);
  EXPECT_EQ(secrets.set, 7);
}

}  // namespace
}  // namespace qorvat::groups::record_messages_cases
