/*
 * Supplies DeviceKeys implementations whose key pairs are seeded from one fill byte, so a test can
 * name a key set by a small number. The full set builds on the Ed25519 one and keeps that egg at
 * the front of what it signs. A request that a set cannot serve ends in base::fatal instead of an
 * error value, so a test has to pick the set that matches the schemes it asks for.
 */
#pragma once
// Key sets for the signing tests: Ed25519 alone, and a full set with a real
// Falcon-512 key (SPHINCS+ is listed in its bundle but never asked to sign here).

#include <array>

#include "base/fatal.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/fn_dsa.hpp"
#include "qxd/signer.hpp"

namespace qxd::testing {

using base::testing::filled;

class Ed25519OnlyKeys : public DeviceKeys {
 public:
  explicit Ed25519OnlyKeys(std::uint8_t fill)
      : pair_(primitives::Ed25519KeyPair::from_seed(filled(fill))) {}
  bool has_post_quantum_keys() const override { return false; }
  std::array<std::uint8_t, 32> ed25519_public_key() const override { return pair_.public_key(); }
  std::vector<KeyBundleEntry> device_key_bundle() const override {
    base::fatal("an Ed25519-only key set has no bundle");
  }
  EggList sign_ed25519_egg(base::ByteView message) const override {
    auto sig = pair_.sign(message);
    return {Egg{scheme_ed25519, base::Bytes(sig.begin(), sig.end())}};
  }
  EggList sign_with_device_keys(base::ByteView, std::uint16_t) const override {
    base::fatal("an Ed25519-only key set has no post-quantum keys");
  }

 protected:
  primitives::Ed25519KeyPair pair_;
};

class FullKeySet : public Ed25519OnlyKeys {
 public:
  // The XOR gives Falcon a different seed byte from the Ed25519 pair for the same fill: 3 becomes
  // 0x59.
  explicit FullKeySet(std::uint8_t fill) : Ed25519OnlyKeys(fill), falcon_(primitives::fn_dsa_keygen(filled(fill ^ 0x5A))) {}
  bool has_post_quantum_keys() const override { return true; }
  std::vector<KeyBundleEntry> device_key_bundle() const override {
    auto ed = ed25519_public_key();
    return {{scheme_ed25519, base::Bytes(ed.begin(), ed.end())},
            {scheme_falcon512, falcon_.public_key},
            {scheme_sphincs, base::Bytes(32, 0x33)}};
  }
  EggList sign_with_device_keys(base::ByteView message, std::uint16_t mask) const override {
    // Bit 0 of the mask is not looked at, so the Ed25519 egg is present even for mask 0. Mask 3
    // gives Ed25519, then Falcon.
    EggList eggs = sign_ed25519_egg(message);
    if (mask & 2) {
      auto sig = primitives::fn_dsa_sign(falcon_.secret_key, message, filled(7));
      if (!sig) base::fatal("falcon sign");
      eggs.push_back(Egg{scheme_falcon512, std::move(*sig)});
    }
    if (mask & 4) base::fatal("the test key set does not sign with SPHINCS+");
    return eggs;
  }
  const base::Bytes& falcon_public_key() const { return falcon_.public_key; }

 private:
  primitives::SignatureKeyPair falcon_;
};

}  // namespace qxd::testing
