#pragma once
// Completing a ceremony round: the eggs turned into the 2 MiB friendship
// secret, and that secret into the new friendship's chains (party seeds,
// history key, lane root, era index and lineage), fresh or woven into an era
// both sides already hold. Pure computations over the arguments, callable from
// any thread; slow (seconds), so never on the UI thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::crypto::clutch {

inline constexpr std::size_t kFriendshipSecretBytes = 2'097'152;
inline constexpr std::size_t kPartySeedBytes = 8'192;

// The era a new round continues: the era the friendship holds now.
struct EraWeave {
  std::uint64_t era_index = 0;
  types::Id32 lineage{};
  base::Secret<32> era_key;  // the held lane root
  base::Secret<32> ceremony_id;
  std::optional<base::Secret<32>> history_key;
};

// The weave for a claimed era (tag, index) when `chains` hold exactly that era
// with its lane root; none otherwise. The weave binds `ceremony_id`.
std::optional<EraWeave> era_weave_from_chains(std::uint32_t claimed_tag, std::uint64_t claimed_index,
                                              std::span<const std::uint8_t, 32> ceremony_id,
                                              const types::FriendshipChains& chains);

// Zeroes the era key, ceremony id and history key.
void wipe_era_weave(EraWeave& weave) noexcept;

// The eggs, concatenated in order, grown to between 2 and 4 MiB, mixed in
// eight passes, rotated, and cut to kFriendshipSecretBytes.
base::SecretBytes derive_friendship_secret(std::span<const types::Id32> eggs);

// A party's 8,192-byte seed from the friendship secret.
base::SecretBytes derive_party_seed(std::span<const std::uint8_t, 32> party, base::ByteView friendship_secret);

// The new friendship's chains. The parties may come in either order; the
// chains are stamped `created_osc` (the shared time base's now) and carry
// `braid`. With a weave the era index is the weave's plus one and its lineage
// is kept; without one the era is 0 with a lineage of its own.
types::FriendshipChains derive_clutch_chains(const types::Id32& party_a, const types::Id32& party_b,
                                             std::span<const types::Id32> eggs, const EraWeave* weave,
                                             std::uint8_t braid, std::int64_t created_osc);

namespace detail {
// One growth step of the friendship secret: `s` becomes the grown buffer;
// `scratch` is spare room, swapped with it.
void friendship_growth_step(base::SecretBytes& s, base::SecretBytes& scratch);
// Mixing pass `pass` (0 to 7) over `s`, in place.
void friendship_mix_pass(base::SecretBytes& s, std::uint8_t pass);
}  // namespace detail

}  // namespace qorvat::crypto::clutch
