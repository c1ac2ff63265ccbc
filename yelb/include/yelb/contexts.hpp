#pragma once
// Every key-derivation context of the storage client. Each is the application
// name followed by one of the tails below, formed at run time. These texts name
// stored data: they are fixed for ever and the same on every device.

#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/blake3.hpp"
#include "yelb/request.hpp"

namespace yelb {

inline constexpr std::string_view kAppName = "qorvat";

// Entry key of an identity-scope entry: name (then, for application records, the seed).
inline constexpr std::string_view kIdentityEntryTail = ".storage.entry.v0";
// Entry key of a device-scope entry: name.
inline constexpr std::string_view kDeviceEntryTail = ".storage.entry.device.v0";
// Value key of an identity-scope entry: entry key, seed, device id.
inline constexpr std::string_view kIdentityEncryptionTail = ".storage.encryption.v0";
// Value key of a device-scope entry: entry key, device id.
inline constexpr std::string_view kDeviceEncryptionTail = ".storage.encryption.device.v0";
// Value key of a device-scope entry with the install secret: entry key,
// device id, install secret.
inline constexpr std::string_view kDeviceSecretEncryptionTail = ".storage.encryption.device.v1";
// Names the vault files of a device: derive_key over the 32-byte device id.
inline constexpr std::string_view kVaultPathTail = "-device vault path-v1";
// Process blob-naming key: the 32-byte blob-name secret.
inline constexpr std::string_view kBlobNameTail = ".blob.name.v1";
// The device's signing key material: the machine fingerprint, then the install secret.
inline constexpr std::string_view kDeviceSigningTail = ".device.signing.seed.v1";
// The unattended reboot capsule's key: the machine fingerprint, then the install secret.
inline constexpr std::string_view kRebootCapsuleTail = ".reboot.capsule.key.v1";

// `app` followed by `tail`.
std::string context_text(std::string_view app, std::string_view tail);

// BLAKE3 derive_key(context, material) as a vault key: the one derivation behind
// every entry key of the vault's callers.
EntryKey derive_entry_key(std::string_view context, base::ByteView material);
EntryKey derive_entry_key(const primitives::Blake3DeriveContext& context, base::ByteView material);

// The one derivation of keys bound to this machine and this install:
// derive_key(app + tail, machine material followed by the install secret), so
// that knowing the machine's name or fingerprint is not enough to compute them.
base::Secret<32> install_bound_key(std::string_view tail, base::ByteView machine_material,
                                   const base::Secret<32>& install_secret);

// Entry key of an application record: the identity entry context over the record's
// name followed by its 32-byte qualifier.
EntryKey record_entry_key(std::string_view name, std::span<const std::uint8_t, 32> qualifier);

}  // namespace yelb
