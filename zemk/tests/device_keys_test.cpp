/*
 * Checks how a device's Ed25519, Falcon and SPHINCS+ keys are derived from seed material, and how
 * signing and verifying use them. One key set and one full signature list are made on first use
 * and shared by the tests, which compare fresh results against them, so the tests rest on
 * derivation and signing being deterministic. Schemes are numbered 0, 1 and 2 in that order, and
 * bit n of a scheme set asks for scheme n.
 */
#include "zemk/device_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "primitives/blake3.hpp"

namespace zemk {
namespace {

const base::Bytes kMaterial = {'d', 'e', 'v', 'i', 'c', 'e', ' ', 's', 'e', 'e', 'd'};
const base::Bytes kMessage = {'h', 'e', 'l', 'l', 'o'};

// Derivation and SPHINCS+ signing are slow under the sanitizers: done once per binary.
const DeviceKeys& keys() {
  static const DeviceKeys k = derive_device_keys(kMaterial);
  return k;
}
const SignatureList& full_signatures() {
  // 6 is 2 | 4, which asks for Falcon and SPHINCS+. Ed25519 is added without being asked for, so
  // the list holds three signatures.
  static const SignatureList s = sign_with_device_keys(keys(), kMessage, 6);
  return s;
}

TEST(DeviceKeys, DerivedKeyShapes) {
  const DeviceKeys& k = keys();
  const auto digest = primitives::blake3(kMaterial);
  // The Ed25519 seed is the BLAKE3 digest of the material itself, with no tag or salt in front.
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), k.ed25519.seed().begin()));
  ASSERT_EQ(k.falcon_signing_key.size(), 1345u);
  ASSERT_EQ(k.falcon_verifying_key.size(), 897u);
  EXPECT_EQ(k.falcon_signing_key[0], 0x59);
  EXPECT_EQ(k.falcon_verifying_key[0], 0x09);
  // The SPHINCS+ public key is PK.seed || PK.root, the second half of the secret key.
  EXPECT_TRUE(std::equal(k.sphincs_public_key.begin(), k.sphincs_public_key.end(),
                         k.sphincs_secret_key.span().begin() + 32));
}

TEST(DeviceKeys, DerivationIsDeterministicAndSeedBound) {
  const DeviceKeys again = derive_device_keys(kMaterial);
  EXPECT_EQ(device_key_bundle(again), device_key_bundle(keys()));
  EXPECT_TRUE(again.falcon_signing_key == keys().falcon_signing_key);
  EXPECT_TRUE(again.sphincs_secret_key == keys().sphincs_secret_key);

  // Empty material is accepted and gives a key set of its own. All three public keys must differ,
  // so none of them may ignore the material.
  const DeviceKeys other = derive_device_keys(base::Bytes{});
  const auto a = device_key_bundle(other), b = device_key_bundle(keys());
  for (std::uint8_t s = 0; s < 3; ++s) {
    EXPECT_FALSE(std::ranges::equal(*a.key(s), *b.key(s))) << int{s};
  }
}

TEST(DeviceKeys, BundleWireForm) {
  const KeyBundle b = device_key_bundle(keys());
  const base::Bytes wire = b.encode();
  // The three public keys take 32 + 897 + 32 = 961 bytes, which leaves 10 for the framing around
  // them.
  EXPECT_EQ(wire.size(), 971u);
  EXPECT_EQ(b.schemes(), kAllSchemes);
  EXPECT_EQ(parse_key_bundle(wire), b);
}

TEST(DeviceKeys, SchemeSetsPickSignatures) {
  const SignatureList& full = full_signatures();
  ASSERT_EQ(full.size(), 3u);
  const std::size_t sizes[] = {64, 666, 7856};
  const KeyBundle bundle = device_key_bundle(keys());
  for (std::uint8_t s = 0; s < 3; ++s) {
    EXPECT_EQ(full[s].scheme, s);
    EXPECT_EQ(full[s].signature.size(), sizes[s]);
    EXPECT_TRUE(verify_scheme_signature(s, *bundle.key(s), kMessage, full[s].signature));
    EXPECT_FALSE(verify_scheme_signature(s, *bundle.key(s), base::Bytes{'h', 'e', 'l', 'l'},
                                         full[s].signature));
  }
  // None of these sets names Falcon or SPHINCS+: 1 is Ed25519 itself, and 8 and 0xF8 hold only
  // bits above the known schemes. Such bits are ignored without an error, and the Ed25519
  // signature still comes.
  for (SchemeSet set : {0u, 1u, 8u, 0xF8u}) {
    const auto only = sign_with_device_keys(keys(), kMessage, set);
    ASSERT_EQ(only.size(), 1u) << set;
    EXPECT_EQ(only[0], full[0]);
  }
  const auto falcon = sign_with_device_keys(keys(), kMessage, 2 | 8);
  ASSERT_EQ(falcon.size(), 2u);
  EXPECT_EQ(falcon[1], full[1]);  // repeated signing gives identical bytes
}

TEST(DeviceKeys, RepeatedSphincsSigningIsIdentical) {
  // SPHINCS+ stands second here but third in the full list: a signature's place depends on the set
  // asked for, so the scheme field must identify it.
  const auto again = sign_with_device_keys(keys(), kMessage, 4);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1], full_signatures()[2]);
}

TEST(DeviceKeys, VerificationRefusesMalformedInput) {
  const KeyBundle bundle = device_key_bundle(keys());
  const SignatureList& sigs = full_signatures();
  base::Bytes ed_sig = sigs[0].signature;
  const auto ed_key = *bundle.key(0);
  ed_sig.push_back(0);
  EXPECT_FALSE(verify_ed25519(ed_key, kMessage, ed_sig));
  // Cuts the added zero and the last real byte, so both 65 and 63 bytes are tried around the right
  // length of 64.
  ed_sig.resize(63);
  EXPECT_FALSE(verify_ed25519(ed_key, kMessage, ed_sig));
  EXPECT_TRUE(verify_ed25519(ed_key, kMessage, sigs[0].signature));
  EXPECT_FALSE(verify_ed25519(base::Bytes(32, 0xFF), kMessage, sigs[0].signature));

  base::Bytes falcon_key(bundle.key(1)->begin(), bundle.key(1)->end());
  // Only the first byte is changed from 0x09, so the key keeps its length and is refused for its
  // header.
  falcon_key[0] = 0x0A;
  EXPECT_FALSE(verify_scheme_signature(1, falcon_key, kMessage, sigs[1].signature));
  // Scheme 3 does not exist. The key and signature are a good Ed25519 pair, so this shows that an
  // unknown number does not fall back to scheme 0.
  EXPECT_FALSE(verify_scheme_signature(3, ed_key, kMessage, sigs[0].signature));
  EXPECT_FALSE(verify_scheme_signature(2, *bundle.key(2), kMessage,
                                       base::ByteView(sigs[2].signature).first(7855)));
  // A signature checked under another scheme's key.
  EXPECT_FALSE(verify_scheme_signature(0, *bundle.key(2), kMessage, sigs[0].signature));
}

}  // namespace
}  // namespace zemk
