// The context texts name stored data: changing one orphans every vault.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "yelb/contexts.hpp"
#include "yelb/device_vault.hpp"

namespace yelb {
namespace {

TEST(Contexts, TextsAreFixed) {
  struct Case {
    std::string_view tail;
    std::string_view text;
  } cases[] = {
      {kIdentityEntryTail, "qorvat.storage.entry.v0"},
      {kDeviceEntryTail, "qorvat.storage.entry.device.v0"},
      {kIdentityEncryptionTail, "qorvat.storage.encryption.v0"},
      {kDeviceEncryptionTail, "qorvat.storage.encryption.device.v0"},
      {kBlobNameTail, "qorvat.blob.name.v1"},
      {kDeviceSecretEncryptionTail, "qorvat.storage.encryption.device.v1"},
      {kVaultPathTail, "qorvat-device vault path-v1"},
      {kDeviceSigningTail, "qorvat.device.signing.seed.v1"},
  };
  for (const auto& c : cases) EXPECT_EQ(context_text(kAppName, c.tail), c.text);
}

TEST(Contexts, NamedKeyIsDeriveKeyOverTheNameAlone) {
  auto [tx, rx] = base::channel<VaultRequest>();
  DeviceVault vault(tx, {});
  auto expected = primitives::blake3_derive_key("qorvat.storage.entry.v0", base::as_bytes("meta/superroot"));
  EntryKey key = vault.named_key("meta/superroot");
  EXPECT_TRUE(std::equal(key.begin(), key.end(), expected.data()));
  EXPECT_NE(vault.device_entry_key("meta/superroot"), key);
}

// Every vault key of the callers comes from this derivation: the bytes must never change.
TEST(Contexts, DeriveEntryKeyIsPinned) {
  const EntryKey direct = derive_entry_key("qorvat.storage.entry.v0", base::as_bytes("meta/superroot"));
  EXPECT_EQ(base::to_hex(direct), "3b9c6224a61682943cbfeb36bab7048f8cd9fbf72e1a93740dbb7c79fc872fe0");
  auto [tx, rx] = base::channel<VaultRequest>();
  DeviceVault vault(tx, {});
  EXPECT_EQ(vault.named_key("meta/superroot"), direct);
  EXPECT_EQ(base::to_hex(vault.device_entry_key("meta/superroot")), "0e7b97fca02892896f8450a981988deba4173fd791734f1c9e8a0e56a5dc970d");
}

// Record keys: the identity entry context over the name then the qualifier, for
// short names (kept on the stack) and long ones alike.
TEST(Contexts, RecordEntryKeyIsDeriveKeyOverNameAndQualifier) {
  std::array<std::uint8_t, 32> qualifier{};
  for (std::size_t i = 0; i < qualifier.size(); ++i) qualifier[i] = static_cast<std::uint8_t>(0x90 + i);
  for (std::size_t len : {0, 1, 13, 224, 225, 300, 1100}) {
    std::string name(len, 'n');
    for (std::size_t i = 0; i < len; ++i) name[i] = static_cast<char>('a' + i % 26);
    base::Bytes material(name.begin(), name.end());
    material.insert(material.end(), qualifier.begin(), qualifier.end());
    EXPECT_EQ(record_entry_key(name, qualifier), derive_entry_key("qorvat.storage.entry.v0", material)) << len;
  }
}

// The machine material comes first, the install secret last, under the tail's
// context; either one changed gives another key.
TEST(Contexts, InstallBoundKeyMixesMaterialAndSecret) {
  base::Secret<32> secret;
  for (std::size_t i = 0; i < 32; ++i) secret.data()[i] = static_cast<std::uint8_t>(i);
  const base::Bytes host = {'h', 'o', 's', 't', '\n'};
  base::Bytes material = host;
  material.insert(material.end(), secret.data(), secret.data() + 32);
  const auto key = install_bound_key(kDeviceSigningTail, host, secret);
  EXPECT_TRUE(key == primitives::blake3_derive_key("qorvat.device.signing.seed.v1", material));

  base::Secret<32> other = secret;
  other.data()[31] ^= 1;
  EXPECT_FALSE(install_bound_key(kDeviceSigningTail, host, other) == key);
  EXPECT_FALSE(install_bound_key(kDeviceSigningTail, base::Bytes{'h', 'o', 's', 't'}, secret) == key);
  EXPECT_FALSE(install_bound_key(kBlobNameTail, host, secret) == key);
}

}  // namespace
}  // namespace yelb
