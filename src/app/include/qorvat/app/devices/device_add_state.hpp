#pragma once
// What adding a device and the Fleet page's device lists keep between ticks:
// the device an attempt bound, the bind-request poller's stop flag and where it
// hears of new requests, the devices of our own handle heard on this network,
// the retired-rows fetch while it runs, and the worker that follows a finished add.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fstate.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::devices {

using DeviceKey = std::array<std::uint8_t, 32>;

// A device of our own handle whose LAN discovery beacon was last heard at `heard_at`.
struct OnNetworkDevice {
  DeviceKey device{};
  base::Clock::Monotonic heard_at{};
};

// The retired-rows fetch's answer: the keys once in our fleet and no longer
// members, in chain order; an error text when the service or the fold failed.
using RetiredFetch = std::expected<std::vector<DeviceKey>, std::string>;

// Starts the work that follows a finished add (syncing the fleet key from the
// fan-out, pushing the roster again) with the roster rows gathered for it.
using PostBindStarter = std::function<void(AppState&, std::vector<::zemk::RosterRow> roster)>;

struct DeviceAddFields {
  // The device the running attempt bound into the fleet chain.
  std::optional<DeviceKey> bound_device;
  // Raised to end the running bind-request poller.
  std::shared_ptr<std::atomic<bool>> bind_poller_stop;
  // Wakes the poller when a join request arrives (none: it lists every 4 to 8 s).
  std::shared_ptr<::zemk::BindNotices> bind_notices;
  // Filled by the network event drain; read and pruned as join requests arrive.
  std::vector<OnNetworkDevice> on_network;
  // The running retired-rows fetch; a newer fetch replaces it.
  std::optional<base::Receiver<RetiredFetch>> retired_rx;
  // Empty until the program has the post-bind work: nothing starts then.
  PostBindStarter start_post_bind;
};

}  // namespace qorvat::app::devices
