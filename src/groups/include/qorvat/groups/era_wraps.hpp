#pragma once
// Era wraps: era key material sealed to one device's published bundle. The
// sender encapsulates to the bundle's public keys, the combined fresh secret
// and the recipient device, era and salt make the wrap key, and the plaintext
// is sealed under it (XChaCha20-Poly1305, the nonce first). Only the device
// holding the bundle's secret half opens it. Failures are absent results.

#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/types/era_keys.hpp"

namespace qorvat::groups {

// What a seal gives: the KEM outputs (they travel as the package's era key
// fields) and the sealed bytes, plaintext + 40.
struct MoleculeWrap {
  types::EraKeyMaterial kem;
  base::SecretBytes sealed;
};

inline constexpr std::size_t kWrapOverhead = 40;

// Copies of the bundle's three public keys.
types::EraKeyMaterial bundle_public_keys(const BundleRecord& bundle);

// derive_key("qorvat.molecule.wrap.v1", fresh ‖ device ‖ era (u64 LE) ‖ salt).
base::Secret<32> molecule_wrap_key(const base::Secret<32>& fresh, const Id32& device, std::uint64_t era,
                                   const Id32& salt);

// Absent when encapsulating to the keys or sealing fails. The fresh secret and
// the key are wiped before it returns.
std::optional<MoleculeWrap> seal_molecule_wrap(const types::EraKeyMaterial& public_keys, std::uint8_t set,
                                               const Id32& device, std::uint64_t era, const Id32& salt,
                                               base::ByteView plaintext);

// The plaintext, or absent: the entry names another bundle than `named`, a
// decapsulation fails (an X25519 part of other than 32 bytes among them), or
// the tag does not check under this device's key, the era and the salt.
std::optional<base::SecretBytes> open_molecule_wrap(const types::KemSet& entry, const Id32& named,
                                                    const types::EraKeyMaterial& kem, const Id32& own_device,
                                                    std::uint64_t era, const Id32& salt, base::ByteView sealed);

}  // namespace qorvat::groups
