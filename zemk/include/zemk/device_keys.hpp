#pragma once
// A device's signing keys: Ed25519, Falcon-512 (the FN-DSA form) and SPHINCS+
// (SLH-DSA-SHA2-128s), all derived deterministically from one piece of seed material,
// and signing with them as a list of (signature, scheme) pairs.

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/slh_dsa.hpp"
#include "zemk/key_bundle.hpp"

namespace zemk {

struct DeviceKeys {
  base::SecretBytes falcon_signing_key;  // 1345 bytes, header 0x59
  base::Bytes falcon_verifying_key;      // 897 bytes, header 0x09
  primitives::Ed25519KeyPair ed25519;
  primitives::SlhDsaSecretKey sphincs_secret_key;  // SK.seed, SK.prf, PK.seed, PK.root
  primitives::SlhDsaPublicKey sphincs_public_key;  // PK.seed, PK.root
};

struct SchemeSignature {
  base::Bytes signature;
  std::uint8_t scheme = 0;
  friend bool operator==(const SchemeSignature&, const SchemeSignature&) = default;
};
using SignatureList = std::vector<SchemeSignature>;

// Derives the whole key set from `material` (any length). Deterministic; intermediate
// secrets are wiped. CPU-heavy (a Falcon key generation and a SPHINCS+ tree root).
DeviceKeys derive_device_keys(base::ByteView material);

// The three public keys as a bundle ordered 0, 1, 2.
KeyBundle device_key_bundle(const DeviceKeys& keys);

// The Ed25519 signature of `message` first, then Falcon-512 when bit 1 of `schemes` is
// set and SPHINCS+ when bit 2 is; other bits are ignored. The post-quantum signatures
// draw their randomness from streams keyed by the key and the message, so the same
// keys, message and set always give the same bytes.
SignatureList sign_with_device_keys(const DeviceKeys& keys, base::ByteView message,
                                    SchemeSet schemes);

// False for a key that is not a valid point, a signature that is not 64 bytes, or a
// signature that does not hold.
bool verify_ed25519(base::ByteView public_key, base::ByteView message, base::ByteView signature);

// One (scheme, signature) pair against a public key of that scheme; false for any
// other scheme and for keys or signatures of the wrong length or header.
bool verify_scheme_signature(std::uint8_t scheme, base::ByteView public_key,
                             base::ByteView message, base::ByteView signature);

}  // namespace zemk
