/*
 * Exercises a device signer as the key source for QXD documents. A document is built with room for
 * its signatures, called eggs, then signed, and finally taken apart again so that the eggs can be
 * checked against a recomputed digest. The signer given to the builder helper must offer the same
 * schemes as the one that signs, because the room is reserved from its scheme mask. The last tests
 * cover the choice between a bare Ed25519 key and an installed full key set.
 */
#include "zemk/device_signer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/signatures.hpp"
#include "qxd/signing.hpp"
#include "qxd/verified.hpp"
#include "test_keys.hpp"

namespace zemk {
namespace {

using testing::derived_keys;
using testing::ed_key;
using testing::filled32;

// A document reserved and built for `signer` the way every builder does it.
base::Bytes built_for(const qxd::DeviceKeys& signer) {
  const auto pub = signer.ed25519_public_key();
  // The egg list's room is part of the signed bytes, as zeros, so its size has to be settled
  // before the document is built and signed.
  const auto slots = qxd::egg_slots_for_mask(qxd::egg_scheme_mask(signer));
  qxd::QxdBuilder b;
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), slots)
      .add_section_fields("note", {{"txt", qxd::QxdType::x("signed by a device")}});
  return b.build().value();
}

// The eggs of a signed document and the digest they sign (the document with its
// egg list zeroed).
std::pair<qxd::EggList, primitives::Blake3Digest> eggs_and_digest(const base::Bytes& doc) {
  auto slot = qxd::locate_signature_slot(doc).value();
  auto eggs = qxd::parse_egg_list(base::ByteView(doc).subspan(slot.offset, slot.len)).value();
  base::Bytes zeroed = doc;
  // The slot is overwritten and not cut out, because the digest covers the document at its full
  // length. The work is done on a copy, so the caller's document stays signed.
  std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.len, 0);
  return {std::move(eggs), primitives::blake3(zeroed)};
}

TEST(DeviceSigner, FullKeySetSignsDocumentsWithEd25519AndFalcon) {
  const auto signer = DeviceSigner::full(derived_keys());
  // Mask 3 is bits 0 and 1, Ed25519 and Falcon. The set also holds a SPHINCS+ key, but documents
  // do not get an egg from it.
  EXPECT_EQ(qxd::egg_scheme_mask(signer), 3);
  const auto pub = signer.ed25519_public_key();
  auto doc = qxd::sign_qxd_document(built_for(signer), pub, filled32(0), &signer).value();

  auto header = qxd::parse_verified_header(doc, qxd::PinnedKey(pub));
  ASSERT_TRUE(header) << header.error();

  auto [eggs, digest] = eggs_and_digest(doc);
  ASSERT_EQ(eggs.size(), 2u);
  const KeyBundle bundle = *signer.key_bundle();
  for (const auto& egg : eggs) {
    // The key is looked up by the egg's own scheme number and not by its position in the list.
    EXPECT_TRUE(verify_scheme_signature(egg.scheme, *bundle.key(egg.scheme), digest, egg.signature))
        << int{egg.scheme};
  }
  EXPECT_EQ(eggs[1].scheme, kSchemeFalcon512);
  EXPECT_EQ(eggs[1].signature.size(), 666u);

  // Any changed byte outside the eggs breaks the document.
  doc[doc.size() - 3] ^= 0x01;
  // No key is pinned here, so the refusal comes from the document's own signature and not from a
  // wrong signer.
  EXPECT_FALSE(qxd::parse_verified_header(doc));
}

TEST(DeviceSigner, BundleEntriesMatchTheKeySet) {
  const auto signer = DeviceSigner::full(derived_keys());
  const auto entries = signer.device_key_bundle();
  const KeyBundle bundle = device_key_bundle(*derived_keys());
  // The signer lists its keys in the document library's form. The sizes are compared first, so the
  // loop can index both lists, and the order must agree as well.
  ASSERT_EQ(entries.size(), bundle.entries().size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].scheme, bundle.entries()[i].scheme);
    EXPECT_EQ(entries[i].public_key, bundle.entries()[i].bytes);
  }
}

TEST(DeviceSigner, Ed25519OnlySignerGivesOneEgg) {
  const auto key = ed_key(4);
  const auto signer = DeviceSigner::ed25519_only(key);
  EXPECT_FALSE(signer.has_post_quantum_keys());
  EXPECT_EQ(qxd::egg_scheme_mask(signer), 1);
  // Asking for all schemes is no error for a signer that lacks two of them: it signs with what it
  // has.
  EXPECT_EQ(signer.sign(base::Bytes{1, 2}, kAllSchemes).size(), 1u);

  auto doc = qxd::sign_document_with_eggs(built_for(signer), signer, 1).value();
  auto header = qxd::parse_verified_header(doc);
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(qxd::read_signer_pubkey(doc).value(), key.public_key());
  EXPECT_EQ(eggs_and_digest(doc).first.size(), 1u);
}

TEST(DeviceSigner, EffectiveKeysComeFromTheSlotOnlyForTheSameDevice) {
  const auto full = DeviceSigner::full(derived_keys());
  // own is the Ed25519 part of the very set that full holds, while other belongs to an unrelated
  // device.
  const auto own = derived_keys()->ed25519;
  const auto other = ed_key(9);

  EXPECT_FALSE(effective_device_keys(own, nullptr).has_post_quantum_keys());
  // With another device's set in the slot, the given key is used alone. Mixing the two would put
  // one device's Ed25519 signature beside another's Falcon signature.
  EXPECT_FALSE(effective_device_keys(other, &full).has_post_quantum_keys());
  EXPECT_EQ(effective_device_keys(other, &full).ed25519_public_key(), other.public_key());

  const auto picked = effective_device_keys(own, &full);
  EXPECT_TRUE(picked.has_post_quantum_keys());
  // Compares pointers, not contents: the picked signer shares the installed key set and holds no
  // second copy of the secrets.
  EXPECT_EQ(picked.full_keys(), derived_keys().get());
}

TEST(DeviceSigner, InstalledSignerSignsThroughTheDocumentSigner) {
  const auto own = derived_keys()->ed25519;
  const DeviceSigner full = DeviceSigner::full(derived_keys());
  const qxd::DeviceKeys* installed = &full;
  // The slot holds a pointer to the document library's base type. This call gets the full signer
  // back from it, and an empty slot gives null.
  ASSERT_NE(installed_device_signer(installed), nullptr);
  EXPECT_EQ(installed_device_signer(nullptr), nullptr);
  EXPECT_TRUE(effective_device_keys(own, installed).has_post_quantum_keys());

  // The installed set is chosen by its public key; the seed is not used then.
  auto doc = qxd::sign_qxd_document(built_for(*installed_device_signer(installed)), own.public_key(), filled32(0),
                                    installed);
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_TRUE(qxd::parse_verified_header(*doc));
  // Two eggs prove that the installed set signed, since the bare Ed25519 key would have given one.
  EXPECT_EQ(eggs_and_digest(*doc).first.size(), 2u);
}

}  // namespace
}  // namespace zemk
