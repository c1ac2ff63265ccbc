#pragma once
// Loading a friendship's or a group's stored chains, less the lanes of other
// participants that never carried a message (beyond the eight newest of them).
// The trim stays in memory; it reaches the vault with the next store of the
// chains.

#include <expected>

#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::groups {

// The chains under entry "chains" of the id. Errors: the vault's, Parse "No chains
// found for friendship {}" (the id's first 8 bytes in hex) when there is no entry,
// Parse with the decoder's text when the document is refused. Logs "LANE: load-time
// GC pruned {} retired lane(s) from {} ({} bytes on disk before the trim)" when it
// dropped lanes.
std::expected<types::FriendshipChains, yelb::YelbError> gc_retired_lanes_at_load(
    const types::Id32& id, yelb::DeviceVault& vault, base::Clock& clock = base::system_clock());

}  // namespace qorvat::groups
