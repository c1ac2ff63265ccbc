#pragma once
// Which side keys a friendship again, and the two repairs of its keying state:
// the re-clutch that resets a contact's ceremony and unlinks its friendship,
// and the rotation of this device's own sending lane.

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/clock.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;

// Whether this side starts the next key agreement with the contact: with a
// sibling, when our device key sorts below its device key; with a friend, when
// our party id sorts below its party key. Without the keys needed, the peer starts.
bool we_initiate(AppState& app, std::size_t contact);

// Logs "LANE: {tag} — {who initiates} ({reason})" for the contact, tagged by
// the first four bytes of its handle hash.
void log_lane_status(AppState& app, std::size_t contact, std::string_view reason);

// For every Complete contact with a friendship id, somebody else in its
// conversation and no chains of that friendship in memory: its lane status with
// the reason "keyed but holds no chains — " and `label`.
void annotate_lane_status(AppState& app, std::string_view label);

// Logs the lane status, then resets the contact for a new ceremony: its round
// (key pairs wiped, stored round deleted), friendship id, weave marks; Pending
// when this side initiates, else Complete until the peer's offer comes. Saved
// when a vault is open (a failure is dropped). Past the list: nothing.
void begin_reclutch(AppState& app, std::size_t contact, std::string_view reason);

struct LaneRotation {
  types::Id32 previous{};
  types::Id32 current{};
  std::size_t dropped = 0;  // pending entries of the old lane
};

// A fresh random label for our sending lane, opened from the lane root; the old
// lane's pending entries and last sent hash dropped, the other participants'
// lanes without data pruned. None, changing nothing, without a lane root or our label.
std::optional<LaneRotation> rotate_own_lane(types::FriendshipChains& chains, base::Clock& clock);

}  // namespace qorvat::app
