#pragma once
// The unattended reboot capsule: the 96 bytes of the session roots sealed under
// a key only this machine and this install can derive, kept in the device-scope
// vault entry "capsule/reboot" so that a start after a reboot can sign in again
// without the handle.
//
// Layout, by the first 8 bytes:
//   "PEMVREB2": a 24-byte nonce, then the XChaCha20-Poly1305 sealed roots (written);
//   "PEMVREB1": a 12-byte nonce, then the ChaCha20-Poly1305 sealed roots (read only).
// No associated data. The key mixes the machine fingerprint with the install
// secret: knowing the host's name is not enough to open the entry.

#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "pemv/session.hpp"

namespace qorvat::storage {

inline constexpr std::string_view kRebootCapsuleEntry = "capsule/reboot";
inline constexpr std::string_view kRebootCapsuleMagicV2 = "PEMVREB2";
inline constexpr std::string_view kRebootCapsuleMagicV1 = "PEMVREB1";

// derive_key of the capsule context over the fingerprint followed by the install secret.
base::Secret<32> reboot_capsule_key(base::ByteView fingerprint, const base::Secret<32>& install_secret);

// A version-2 capsule of `roots` under `key`, with a fresh random nonce.
base::Bytes seal_reboot_capsule(const base::Secret<32>& key, const pemv::SessionSecret& roots);

// The roots, when `entry` is a capsule of either version that opens under `key`
// to exactly 96 bytes; none for anything else (short, unknown magic, a
// version-2 entry under 32 bytes, a failed tag, another plaintext length).
std::optional<pemv::SessionSecret> open_reboot_capsule(const base::Secret<32>& key, base::ByteView entry);

}  // namespace qorvat::storage
