#pragma once
// One device of our fleet drives each friend's ceremonies: its owner. Whenever
// the live devices may have changed, every friend's owner is checked; a friend
// whose owner is no longer live moves to the fallback (the lowest live device),
// our rounds for friends now owned elsewhere are discarded, and the friends
// taken over here are saved and pushed to the fleet.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qorvat/types/ceremony_record.hpp"

namespace qorvat::types {
struct CeremonyRound;
}

namespace qorvat::app {

struct AppState;

// A round of ours is parked on the friend: key pairs, an offer out, slots or
// a ceremony id.
bool round_parked(const types::CeremonyRound& r);

// What decides whether a device of our fleet is live.
struct FleetLiveness {
  std::vector<types::Id32> locked;      // named by the "fleet.locked." settings
  std::vector<types::SiblingDevice> siblings;
  std::vector<types::Id32> locked_out;  // sibling contacts that are locked out
  std::vector<types::Id32> fold_members;  // our fleet's devices by its latest fold; empty: none known
};

// The inputs as the application holds them now.
FleetLiveness gather_fleet_liveness(const AppState& app);

// Locked or locked out: not live; our own device: live; outside a known fold,
// or without a fold not one of our siblings: not live; a sibling heard from:
// live when online; otherwise live.
bool is_live_fleet_device(const types::Id32& device, const types::Id32& ours, const FleetLiveness& fleet);

// Re-checks every friend's owner (`reason` is only logged). Nothing without
// this device's keys.
void reassign_ceremony_owner(AppState& app, std::string_view reason);

}  // namespace qorvat::app
