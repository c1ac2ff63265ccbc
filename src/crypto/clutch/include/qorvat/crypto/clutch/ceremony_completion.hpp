#pragma once
// The work of a ceremony's completion, off the UI thread: both parties'
// twelve secrets and the round's identities reduced to the eggs, the proof both
// sides compare, the pair secret of the two devices and the new friendship's
// chains. Every input and intermediate holding secret bytes is wiped.

#include <cstdint>
#include <optional>

#include "base/secret.hpp"
#include "qorvat/crypto/clutch/completion.hpp"
#include "qorvat/crypto/system_hash.hpp"
#include "qorvat/types/clutch_eggs.hpp"
#include "qorvat/types/clutch_keys.hpp"

namespace qorvat::crypto::clutch {

// The twelve secrets of both parties: `low` those of the party whose key is
// bytewise lower. Both devices of a round assemble the same material.
struct ClutchMaterial {
  types::ClutchSecrets low;
  types::ClutchSecrets high;
};

struct CompletionInputs {
  types::Id32 our_device{};
  types::Id32 their_device{};
  types::Id32 our_party{};
  types::Id32 their_identity{};
  base::Secret<32> friendship_dh;  // the identity seed itself for a sibling
  ClutchMaterial material;
  std::optional<EraWeave> weave;
  std::uint8_t braid = 1;
  std::int64_t created_osc = 0;  // the chains' creation stamp
};

struct CompletionOutcome {
  types::FriendshipChains chains;
  bool woven = false;
  std::uint32_t woven_from_tag = 0;  // the era tag of the weave's era key
  types::Id32 eggs_proof{};
  base::Secret<32> pair_secret;
};

// The eggs of `inputs`: the party ids stand in the handle-hash slots and the
// friendship Diffie-Hellman value in the friendship-secret slot.
types::ClutchEggs completion_eggs(const CompletionInputs& inputs);

// P = system_hash("CLUTCH_EGGS_proof_v" 3 ‖ E), then triple_hash(P ‖ E), E the
// eggs laid end to end.
Hash32 eggs_proof(const types::ClutchEggs& eggs);

// system_hash("QORVAT_FANOUT_PAIR_v" 0 ‖ lower device ‖ higher device ‖ E).
base::Secret<32> pair_secret(const types::Id32& device_a, const types::Id32& device_b, const types::ClutchEggs& eggs);

// The whole completion. Consumes the material and the weave (both wiped).
CompletionOutcome complete_ceremony(CompletionInputs& inputs);

}  // namespace qorvat::crypto::clutch
