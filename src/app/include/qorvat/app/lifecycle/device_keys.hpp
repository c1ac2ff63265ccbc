#pragma once
// This device's signing keys, made at init when the program holds none yet.
// They are derived from the machine fingerprint together with the install's own
// random secret, so the same install derives the same keys on every start while
// knowing the machine's name is not enough to compute them.

#include <expected>
#include <functional>
#include <optional>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/services/services.hpp"
#include "yelb/error.hpp"

namespace qorvat::app {

struct DeviceKeyInputs {
  // The machine fingerprint ("/etc/hostid", else "/etc/hostname", else "unknown"); none
  // when it cannot be had.
  std::function<std::optional<base::Bytes>()> fingerprint;
  // The install secret the storage service keeps beside the primary vault file.
  std::function<std::expected<base::Secret<32>, yelb::YelbError>()> install_secret;

  // The machine's fingerprint and the process vault's secret.
  static DeviceKeyInputs of_this_machine();
};

// The material every device key is derived from. Stops the process when the
// fingerprint or the install secret cannot be had.
base::Secret<32> device_key_material(const DeviceKeyInputs& inputs);

// Keeps the keys `services` holds; otherwise derives the full key set from the
// material and installs it. Its Ed25519 key is the device's signing keypair,
// whose seed is the BLAKE3 hash of the material.
void ensure_device_keys(services::Services& services, const DeviceKeyInputs& inputs);

}  // namespace qorvat::app
