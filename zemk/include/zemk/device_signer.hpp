#pragma once
// DeviceSigner: the key a device signs with, either its full key set (Ed25519,
// Falcon-512 and SPHINCS+) or its Ed25519 key alone. It is the document signer's
// key set (qxd::DeviceKeys), so documents, fleet ops and service requests are all
// signed through it; the program's services value holds the device's one.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/signer.hpp"
#include "zemk/device_keys.hpp"

namespace zemk {

class DeviceSigner final : public qxd::DeviceKeys {
 public:
  // The full key set, shared (copies of the signer share the one set).
  static DeviceSigner full(std::shared_ptr<const zemk::DeviceKeys> keys);
  static DeviceSigner full(zemk::DeviceKeys keys);
  // The Ed25519 key alone (copied into wiped storage).
  static DeviceSigner ed25519_only(const primitives::Ed25519KeyPair& key);

  // The full key set, or null for an Ed25519-only signer.
  const zemk::DeviceKeys* full_keys() const { return full_.get(); }
  const primitives::Ed25519KeyPair& ed25519() const;
  // The bundle of the full key set, or nothing for an Ed25519-only signer.
  std::optional<KeyBundle> key_bundle() const;
  // The signatures of `message`: with the full key set those of
  // sign_with_device_keys for `schemes`; otherwise a single Ed25519 signature.
  SignatureList sign(base::ByteView message, SchemeSet schemes) const;

  // qxd::DeviceKeys.
  bool has_post_quantum_keys() const override { return full_ != nullptr; }
  std::array<std::uint8_t, 32> ed25519_public_key() const override { return ed25519().public_key(); }
  std::vector<qxd::KeyBundleEntry> device_key_bundle() const override;
  qxd::EggList sign_ed25519_egg(base::ByteView message) const override;
  qxd::EggList sign_with_device_keys(base::ByteView message, std::uint16_t mask) const override;

 private:
  DeviceSigner(std::shared_ptr<const zemk::DeviceKeys> full,
               std::shared_ptr<const primitives::Ed25519KeyPair> alone)
      : full_(std::move(full)), alone_(std::move(alone)) {}
  // Exactly one is set.
  std::shared_ptr<const zemk::DeviceKeys> full_;
  std::shared_ptr<const primitives::Ed25519KeyPair> alone_;
};

// A signature list as eggs, in the same order.
qxd::EggList to_eggs(const SignatureList& signatures);

// The device's key set as a signer, or null when there is none (or it is not a
// DeviceSigner).
const DeviceSigner* installed_device_signer(const qxd::DeviceKeys* installed);

// The fullest signer for the device whose Ed25519 key is `key`: a copy of the
// device's signer `installed` when its Ed25519 public key equals `key`'s, else
// `key` alone.
DeviceSigner effective_device_keys(const primitives::Ed25519KeyPair& key, const qxd::DeviceKeys* installed = nullptr);

}  // namespace zemk
