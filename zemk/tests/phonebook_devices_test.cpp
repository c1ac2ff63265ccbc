// Phonebook checks against the identity's devices: membership of every signer
// and signatures under a device's whole key set.

#include "zemk/phonebook_devices.hpp"

#include <gtest/gtest.h>

#include "qxd/egg_list.hpp"
#include "test_keys.hpp"

namespace zemk {
namespace {

namespace f = record_field;

// A pointer record of `device` at `position`, signed by `signer` under `schemes`, its blob kept in `eggs`.
PhonebookRecord signed_pointer(const Key32& identity, std::uint32_t position, const Key32& device,
                               const DeviceSigner& signer, SchemeSet schemes, EggsMap& eggs) {
  PhonebookRecord r{};
  r[0] = kRecordPointer;
  std::copy(identity.begin(), identity.end(), r.begin() + f::kIdentityKey);
  base::store_u32_le(r.data() + f::kPosition, position);
  std::copy(device.begin(), device.end(), r.begin() + f::kPointerDevice);
  const Key32 signer_key = signer.ed25519_public_key();
  std::copy(signer_key.begin(), signer_key.end(), r.begin() + f::kPlaceSigner);
  const base::Bytes lists[] = {qxd::encode_egg_list(signer.sign_with_device_keys(phonebook_place_message(r), schemes))};
  const base::Bytes blob = encode_eggs_blob(lists);
  const Digest32 digest = phonebook_eggs_digest(blob);
  std::copy(digest.begin(), digest.end(), r.begin() + f::kDirectoryDigest);
  eggs[digest] = blob;
  return r;
}

struct PhonebookDevices : ::testing::Test {
  Key32 identity = testing::filled32(0x01);
  DeviceSigner full = DeviceSigner::full(testing::quick_keys(0x21));
  KeyBundle full_set = *full.key_bundle();
  DeviceSigner other = DeviceSigner::ed25519_only(testing::ed_key(0x22));
};

TEST_F(PhonebookDevices, EggsOfEveryDeclaredSchemeVerifyUnderTheKeySet) {
  EggsMap eggs;
  const SchemeSet ed_and_falcon = scheme_bit(kSchemeEd25519) | scheme_bit(kSchemeFalcon512);
  const PhonebookRecord r = signed_pointer(identity, 0, other.ed25519_public_key(), full, ed_and_falcon, eggs);
  const base::Bytes& blob = eggs.begin()->second;
  const Key32 signer = full.ed25519_public_key();
  const base::Bytes message = phonebook_place_message(r);
  // The Ed25519-only check can never accept what a device with a declared key set signs.
  EXPECT_FALSE(verify_phonebook_signature(r, blob, 0, 1, signer, message));
  EXPECT_TRUE(verify_phonebook_signature(r, blob, 0, 1, signer, message, full_set));
  // The key set must be the signer's.
  const KeyBundle other_set = *validate_key_bundle({{kSchemeEd25519, base::Bytes(32, 7)}});
  EXPECT_FALSE(verify_phonebook_signature(r, blob, 0, 1, signer, message, other_set));

  // A Falcon egg that does not verify fails the record, though its Ed25519 egg holds.
  auto lists = qxd::parse_egg_list(base::ByteView(blob).subspan(2));
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->size(), 2u);
  (*lists)[1].signature[5] ^= 1;
  const base::Bytes list_bytes[] = {qxd::encode_egg_list(*lists)};
  const base::Bytes tampered = encode_eggs_blob(list_bytes);
  PhonebookRecord resealed = r;
  const Digest32 digest = phonebook_eggs_digest(tampered);
  std::copy(digest.begin(), digest.end(), resealed.begin() + f::kDirectoryDigest);
  EXPECT_FALSE(verify_phonebook_signature(resealed, tampered, 0, 1, signer, message, full_set));
}

TEST_F(PhonebookDevices, ADirectoryVerifiesOnlyWhenEverySignerIsADevice) {
  PhonebookDirectory d;
  d.pointers.push_back(signed_pointer(identity, 0, full.ed25519_public_key(), full, 1, d.eggs));
  d.pointers.push_back(signed_pointer(identity, 1, other.ed25519_public_key(), other, 1, d.eggs));
  const Key32 other_key = other.ed25519_public_key();
  const KeyBundle other_set = *validate_key_bundle({{kSchemeEd25519, base::Bytes(other_key.begin(), other_key.end())}});
  std::map<Key32, KeyBundle> devices{{full.ed25519_public_key(), full_set}, {other.ed25519_public_key(), other_set}};
  const SignerKeySets known = [&devices](KeyView32 k) -> const KeyBundle* {
    Key32 key;
    std::copy(k.begin(), k.end(), key.begin());
    auto it = devices.find(key);
    return it == devices.end() ? nullptr : &it->second;
  };
  // Without a head the pointers name the devices on their own.
  EXPECT_TRUE(verify_phonebook_directory(d, identity, known));
  EXPECT_FALSE(verify_phonebook_record(d, identity)) << "the check without devices wants a head";
  // One signer that is no device of the identity fails the whole directory.
  devices.erase(other.ed25519_public_key());
  EXPECT_FALSE(verify_phonebook_directory(d, identity, known));
  // Positions must run from 0.
  devices.emplace(other.ed25519_public_key(), other_set);
  std::swap(d.pointers[0], d.pointers[1]);
  EXPECT_FALSE(verify_phonebook_directory(d, identity, known));
}

}  // namespace
}  // namespace zemk
