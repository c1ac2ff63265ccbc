// The reboot capsule: what this install seals it opens, and every entry that is
// not such a capsule is passed over without a word.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/reboot_capsule.hpp"

namespace qorvat::storage {
namespace {

using base::testing::cat;
using base::testing::text;

pemv::SessionSecret capsule_roots() {
  pemv::SessionSecret r;
  for (std::size_t i = 0; i < 3; ++i) r.parts[i] = base::Secret<32>(base::testing::filled(static_cast<std::uint8_t>(0xA0 + i)));
  return r;
}

base::Bytes plain_roots(std::size_t size) {
  base::Bytes out;
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(0xA0 + std::min<std::size_t>(i / 32, 2)));
  return out;
}

// A capsule of any plaintext, built by hand the way the layout reads.
base::Bytes hand_capsule(std::string_view magic, primitives::Aead aead, const base::Secret<32>& key,
                         base::ByteView plain) {
  base::Bytes nonce(primitives::aead_nonce_size(aead), 0x5A);
  auto sealed = primitives::aead_seal(aead, key.span(), nonce, plain);
  return cat({text(magic), nonce, *sealed});
}

const base::Bytes kFingerprint = text("test-host\n");

base::Secret<32> install(std::uint8_t v) { return base::Secret<32>(base::testing::filled(v)); }

TEST(RebootCapsule, WhatThisInstallSealsItOpens) {
  const auto key = reboot_capsule_key(kFingerprint, install(0x11));
  const base::Bytes entry = seal_reboot_capsule(key, capsule_roots());
  ASSERT_EQ(entry.size(), 8u + 24u + 96u + 16u);
  EXPECT_EQ(base::Bytes(entry.begin(), entry.begin() + 8), text("PEMVREB2"));
  auto opened = open_reboot_capsule(key, entry);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, capsule_roots());
  // A fresh nonce each time.
  EXPECT_NE(seal_reboot_capsule(key, capsule_roots()), entry);
}

TEST(RebootCapsule, TheKeyNeedsTheInstallSecretAsWellAsTheMachine) {
  const auto ours = reboot_capsule_key(kFingerprint, install(0x11));
  EXPECT_NE(ours, reboot_capsule_key(kFingerprint, install(0x12)));
  EXPECT_NE(ours, reboot_capsule_key(text("other-host\n"), install(0x11)));
  // The hash of the fingerprint alone, which anyone who knows the host name computes.
  base::Secret<32> plain_key;
  primitives::Blake3().update(kFingerprint).finalize(plain_key.span());
  EXPECT_NE(ours, plain_key);

  const base::Bytes entry = seal_reboot_capsule(ours, capsule_roots());
  EXPECT_FALSE(open_reboot_capsule(reboot_capsule_key(kFingerprint, install(0x12)), entry));
  EXPECT_FALSE(open_reboot_capsule(plain_key, entry));
  EXPECT_FALSE(open_reboot_capsule(ours, seal_reboot_capsule(plain_key, capsule_roots())));
}

TEST(RebootCapsule, VersionOneOpensWithItsTwelveByteNonce) {
  const auto key = reboot_capsule_key(kFingerprint, install(0x11));
  const base::Bytes v1 = hand_capsule("PEMVREB1", primitives::Aead::chacha20_poly1305, key, plain_roots(96));
  ASSERT_EQ(v1.size(), 132u);
  auto opened = open_reboot_capsule(key, v1);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, capsule_roots());
}

TEST(RebootCapsule, EntriesThatAreNotUsableCapsulesAreSkipped) {
  const auto key = reboot_capsule_key(kFingerprint, install(0x11));
  const base::Bytes good = seal_reboot_capsule(key, capsule_roots());
  base::Bytes tampered = good;
  tampered.back() ^= 1;
  base::Bytes other_magic = good;
  other_magic[7] = '3';
  struct Case {
    const char* what;
    base::Bytes entry;
  } cases[] = {
      {"empty", {}},
      {"19 bytes", base::Bytes(good.begin(), good.begin() + 19)},
      {"31-byte PEMVREB2", base::Bytes(good.begin(), good.begin() + 31)},
      {"v2 with no sealed part", base::Bytes(good.begin(), good.begin() + 32)},
      {"95-byte roots", hand_capsule("PEMVREB2", primitives::Aead::xchacha20_poly1305, key, plain_roots(95))},
      {"97-byte roots", hand_capsule("PEMVREB2", primitives::Aead::xchacha20_poly1305, key, plain_roots(97))},
      {"95-byte roots, v1", hand_capsule("PEMVREB1", primitives::Aead::chacha20_poly1305, key, plain_roots(95))},
      {"v2 magic over a v1 body", hand_capsule("PEMVREB2", primitives::Aead::chacha20_poly1305, key, plain_roots(96))},
      {"tampered tag", tampered},
      {"unknown magic", other_magic},
  };
  for (const Case& c : cases) EXPECT_FALSE(open_reboot_capsule(key, c.entry)) << c.what;
}

}  // namespace
}  // namespace qorvat::storage
