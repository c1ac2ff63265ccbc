#pragma once
// What document signing needs of a device's key set, as an interface the fleet
// identity library implements (so qxd never depends on it).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/egg_list.hpp"

namespace qxd {

// Scheme numbers of eggs and key bundles.
inline constexpr std::uint8_t scheme_ed25519 = 0;
inline constexpr std::uint8_t scheme_falcon512 = 1;
inline constexpr std::uint8_t scheme_sphincs = 2;

struct KeyBundleEntry {
  std::uint8_t scheme = 0;
  base::Bytes public_key;
};

// A device's signing keys: the Ed25519 key pair alone, or with Falcon-512 and
// SPHINCS+ key pairs beside it.
class DeviceKeys {
 public:
  virtual ~DeviceKeys() = default;

  virtual bool has_post_quantum_keys() const = 0;
  virtual std::array<std::uint8_t, 32> ed25519_public_key() const = 0;
  // The set's public keys, one entry per scheme (only asked of a set with
  // post-quantum keys): (0, Ed25519, 32 bytes), (1, Falcon-512, 897), (2, SPHINCS+, 32).
  virtual std::vector<KeyBundleEntry> device_key_bundle() const = 0;
  // One egg: (0, the 64-byte Ed25519 signature of `message`).
  virtual EggList sign_ed25519_egg(base::ByteView message) const = 0;
  // The Ed25519 egg, then (1, 666-byte Falcon-512 signature) when mask bit 1 is set
  // and (2, 7856-byte SPHINCS+ signature) when bit 2 is; only asked of a set with
  // post-quantum keys.
  virtual EggList sign_with_device_keys(base::ByteView message, std::uint16_t mask) const = 0;
};

}  // namespace qxd
