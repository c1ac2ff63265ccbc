#pragma once
// Fleet background sync: one-shot worker threads that fetch fleet data off the UI
// thread and post it back over a channel the starter keeps. The fleet-state pull
// opens the fleet's state document; the membership refresh folds the identity's
// chain into the current member list.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fstate.hpp"
#include "zemk/fstate_sync.hpp"

namespace zemk {

// The UI event loop's wake, called with its event number; shared by the workers.
using WakeHook = std::shared_ptr<const std::function<void(std::uint8_t)>>;
// The wake event number that makes the UI drain the fleet workers' channels.
inline constexpr std::uint8_t kFleetWakeEvent = 4;

// The fleet-state pull's one result: the document (empty when the slot is), or why
// the pull failed (its kind says whether the slot did not open under the key).
using FleetStatePull = std::expected<FleetStateDocument, FleetStateError>;

struct FleetStatePullState {
  base::Sender<FleetStatePull> results;
  Key32 hp{};
  base::Secret<32> fleet_key;
  ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();
};

// Pulls the fleet state of the slot `hp` with the fleet key, logs what came and
// posts it; a closed channel drops it.
void pull_fleet_state_worker(FleetStatePullState state);

struct MembershipEntry {
  Key32 device{};
  std::uint16_t schemes = 1;
  friend bool operator==(const MembershipEntry&, const MembershipEntry&) = default;
};

struct MembershipSnapshot {
  std::vector<MembershipEntry> members;  // the fold's member order
  std::vector<Key32> locked;             // lock order
  std::uint16_t floor = 1;
};

struct MembershipRefreshState {
  base::Sender<MembershipSnapshot> results;
  Key32 hp{};
  ZemkEndpoint endpoint;
  WakeHook wake;  // may be null
  base::Clock* clock = &base::system_clock();
};

// Posts one snapshot of the chain under `hp`, then wakes the UI; posts nothing
// when the chain cannot be fetched, is absent or does not fold.
void refresh_fleet_membership(MembershipRefreshState state);

}  // namespace zemk
