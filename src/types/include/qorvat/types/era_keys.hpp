#pragma once
// The key material of one light-ratchet step: the three parts an era step
// exchanges (ML-KEM-1024, X25519, HQC-256), the initiator's own material kept
// until the answer arrives, the responder's result, and the keys of the new
// era. Secrets are wiped when dropped.

#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {

// Bits of an era step's suite mask; other bits are ignored.
inline constexpr std::uint8_t kEraMlKem = 0x01;
inline constexpr std::uint8_t kEraX25519 = 0x02;
inline constexpr std::uint8_t kEraHqc = 0x04;
inline constexpr std::uint8_t kEraFullSet = kEraMlKem | kEraX25519 | kEraHqc;

// The initiator's public keys, or the responder's answer (ciphertexts and the
// X25519 ephemeral key). A part outside the step's set is empty.
struct EraKeyMaterial {
  base::Bytes mlkem;
  base::Bytes x25519;
  base::Bytes hqc;

  EraKeyMaterial clone() const { return *this; }
  friend bool operator==(const EraKeyMaterial&, const EraKeyMaterial&) = default;
};

// The initiator's material for one step.
struct EraEphemeral {
  EraKeyMaterial public_keys;
  base::SecretBytes mlkem_secret;  // 3,168 bytes
  base::SecretBytes hqc_secret;    // 7,317 bytes
  std::uint64_t era = 0;           // the era the step creates
  Id32 nonce{};
  base::Secret<32> x25519_secret;
  std::uint32_t prior = 0;         // the era tag being left
  std::uint8_t set = kEraFullSet;

  friend bool operator==(const EraEphemeral&, const EraEphemeral&) = default;
};

// "EraEphemeral(era#{} prior {:08x} nonce {}… set {})".
std::string describe(const EraEphemeral& e);

// The responder's result of one step: the answer goes back, the fresh secret stays.
struct EraEncapsulation {
  EraKeyMaterial answer;
  base::Secret<32> fresh;
};

// The responder's answer to the last Init it accepted, kept to answer a
// repeat of that Init the same way.
struct EraRespCache {
  Id32 nonce{};
  EraKeyMaterial answer;

  friend bool operator==(const EraRespCache&, const EraRespCache&) = default;
};

// Fresh era material for a contact, made off the UI thread.
struct EraEphemeralsResult {
  EraEphemeral ephemeral;
  Id32 contact_id{};
};

struct EraKeys {
  base::Secret<32> lane_root;
  base::Secret<32> history_key;

  friend bool operator==(const EraKeys&, const EraKeys&) = default;
};

}  // namespace qorvat::types
