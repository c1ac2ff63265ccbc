#pragma once
// Key sets for the tests. A fully derived key set is slow under the sanitizers, so
// it is derived once per binary; quick key sets carry a real Ed25519 and Falcon-512
// key and a SPHINCS+ key of zeros, and must never be asked for a SPHINCS+ signature.

#include <array>
#include <cstdint>
#include <memory>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/fn_dsa.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"

namespace zemk::testing {

inline std::array<std::uint8_t, 32> filled32(std::uint8_t fill) {
  std::array<std::uint8_t, 32> a;
  a.fill(fill);
  return a;
}

inline const std::shared_ptr<const DeviceKeys>& derived_keys() {
  static const auto keys = std::make_shared<const DeviceKeys>(derive_device_keys(base::Bytes{'f', 'l', 'e', 'e', 't'}));
  return keys;
}

inline DeviceKeys quick_keys(std::uint8_t fill) {
  auto falcon = primitives::fn_dsa_keygen(filled32(static_cast<std::uint8_t>(fill ^ 0xA5)));
  return DeviceKeys{std::move(falcon.secret_key), std::move(falcon.public_key),
                    primitives::Ed25519KeyPair::from_seed(filled32(fill)), {}, {}};
}

inline primitives::Ed25519KeyPair ed_key(std::uint8_t fill) {
  return primitives::Ed25519KeyPair::from_seed(filled32(fill));
}

}  // namespace zemk::testing
