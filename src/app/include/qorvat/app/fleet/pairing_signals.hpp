#pragma once
// The add-device screen's two shortcuts: the beacon wanted while the screen is
// shown, and an NFC tap whose secret proves one of the pending join requests.

#include <string>
#include <vector>

#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "zemk/fleet_fold.hpp"

namespace qorvat::app {

struct AppState;

// A pending join request as the fleet page lists it.
using JoinCandidate = zemk::BindRequest;

// A device asking to join, as the add-device screen lists it: its two-word
// name and key, and whether its beacon or its broadcast on our LAN was heard
// (only heard devices are offered as nearby).
struct NearbyDevice {
  std::string name;
  zemk::Key32 key{};
  bool beacon_seen = false;
  bool lan_seen = false;
};

// Whether the device is offered as nearby: its beacon or its broadcast was heard.
inline bool heard_nearby(const NearbyDevice& d) { return d.beacon_seen || d.lan_seen; }

struct PairingFields {
  // The beacon was switched on by the tick for the add-device screen.
  bool beacon_active = false;
  std::vector<JoinCandidate> join_candidates;
  // One entry per candidate, in the same order.
  std::vector<NearbyDevice> nearby_devices;
  // A device addition is running.
  bool device_add_busy = false;
};

// On the tick: entering the add-device screen wants the beacon (its heard list
// emptied), leaving it no longer does; while it is shown, a pending tap is
// taken and the first candidate whose tag it proves is added.
void pairing_signals(AppState& app, TickPass& pass);

}  // namespace qorvat::app
