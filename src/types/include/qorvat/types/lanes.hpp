#pragma once
// Lanes: opening one for a sender in an era, advancing it by one key per
// message, and the lookups by label. Every lookup takes the first lane whose
// label equals the one asked for; a label that none equals has no lane.
// Both devices advance a sender's lane with the same stamp, parts and data, so
// their windows stay equal and every message key is found again.

#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::types {

// Which era a lane is opened in.
inline constexpr std::uint8_t kCurrentEra = 0;
inline constexpr std::uint8_t kRetiredEra = 1;
inline constexpr std::uint8_t kPendingEra = 2;  // any value above 1 selects the pending era

// An era's standing toward the chains.
enum class EraStatus : std::uint8_t { current = 0, retired = 1, pending = 2, none = 255 };

// Opens the lane `label` in the era `selector` picks (0 current, 1 retired, any
// other value pending): 256 zero keys, then 8,192 bytes of BLAKE3 output over
// "QORVAT_LANE_v", the byte 1, the era root and the label; position 0 and the
// era's tag. True when the lane exists afterwards (an existing lane is left as
// it is, whatever the selector); false when the selected era, or for the
// current era its key, is missing. mutated_osc is not stamped.
bool open_lane(FriendshipChains& chains, const Id32& label, std::uint8_t selector);

// Moves the lane one key on: the oldest key leaves the window and the new key
// 511 is hardened_hash of "QORVAT_ADVANCE_v", the byte 1, the stamp's ticks
// (8 bytes; a float stamp counts 0), the part count, each part with its length,
// the 255 newest keys before the advance, and data with its length. The stamp
// is kept and the position grows by 1. mutated_osc is stamped even for a label
// without a lane, which is otherwise left alone.
void advance_lane(FriendshipChains& chains, const Id32& label, const qxd::OrvenTime& stamp,
                  std::span<const base::ByteView> parts, base::ByteView data,
                  base::Clock& clock = base::system_clock());

// The stamp's tick count as the advance hashes it: e5 sign-extended, e6 as is,
// e7 by its low 64 bits, a float as 0.
std::int64_t advance_ticks(const qxd::OrvenTime& stamp);

// Lookups, without side effects.
const Lane* lane_of(const FriendshipChains& chains, const Id32& label);
// Window key 511.
std::optional<Key32> newest_key_of(const FriendshipChains& chains, const Id32& label);
std::optional<std::uint64_t> position_of(const FriendshipChains& chains, const Id32& label);
// Empty for a label without a lane; valid while the chains are unchanged.
base::ByteView last_ident_of(const FriendshipChains& chains, const Id32& label);
// The braid level of the lane's era: the retired era's for a lane of the
// retired era, the chains' braid otherwise.
std::uint8_t braid_for(const FriendshipChains& chains, const Id32& label);
bool lane_in_current_era(const FriendshipChains& chains, const Id32& label);
// The era the lane belongs to: current, retired, pending, else none (also for a
// label without a lane).
EraStatus peer_era_status(const FriendshipChains& chains, const Id32& label);
// A status other than none stands. Otherwise the frame's tag decides: no tag
// counts as current; then current, pending, retired in that order; else none.
EraStatus era_status_from_tag(EraStatus status, std::optional<std::uint32_t> tag, const FriendshipChains& chains);

}  // namespace qorvat::types
