#pragma once
// The era key exchange: one light-ratchet step with ML-KEM-1024, X25519 and
// HQC-256 (the step's set selects which), the transcript both sides hash, and
// the derivations of the fresh secret and of the new era's keys. Every step
// reports failure by an absent result; nothing here logs. Pure computations
// over the arguments and the thread's random stream.

#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/crypto/hardened_hash.hpp"
#include "qorvat/types/era_keys.hpp"

namespace qorvat::crypto::clutch {

// Fresh key pairs for the step that creates era `era`, leaving the era tagged `prior`;
// set 7. Post-quantum key generation: run it off the UI thread.
types::EraEphemeral generate_era_ephemerals(std::uint64_t era, std::uint32_t prior);

// The responder's half against the initiator's keys: absent when `set` selects
// nothing or a selected part has the wrong length or fails.
std::optional<types::EraEncapsulation> encapsulate_era_fresh(const types::EraKeyMaterial& initiator, std::uint8_t set);

// The initiator's half with the set stored in `ours`: absent when that set selects
// nothing, a selected part has the wrong length, or HQC-256 rejects its ciphertext.
std::optional<base::Secret<32>> decapsulate_era_fresh(const types::EraEphemeral& ours, const types::EraKeyMaterial& answer);
// The same with the secret halves of a published bundle (its set and keys).
std::optional<base::Secret<32>> decapsulate_era_fresh(const types::KemSet& ours, const types::EraKeyMaterial& answer);

// Plain BLAKE3 over the step: token, era number, nonce, set, both sides' material.
Hash32 era_transcript_hash(std::span<const std::uint8_t, 32> token, std::uint64_t era,
                           std::span<const std::uint8_t, 32> nonce, std::uint8_t set,
                           const types::EraKeyMaterial& initiator, const types::EraKeyMaterial& answer);

struct LabelledSecret {
  std::string_view label;  // ASCII
  base::ByteView secret;
};

// The system hash over the tagged, length-prefixed list, in list order.
base::Secret<32> derive_era_fresh_secret(std::span<const LabelledSecret> secrets);

// The new era's lane root and history key from the era's 173-byte material.
types::EraKeys derive_era_keys(std::span<const std::uint8_t, 32> friendship_id, std::uint64_t era,
                               std::span<const std::uint8_t, 32> previous_era_key,
                               const std::optional<base::Secret<32>>& previous_history_key,
                               std::span<const std::uint8_t, 32> fresh, std::span<const std::uint8_t, 32> binding);

}  // namespace qorvat::crypto::clutch
