#pragma once
// What this device keeps of its fleet's devices between presses: its own
// request to leave, a sibling's request to leave, the devices retired from the fleet, and the release of a
// retired device's hardware while it runs.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"

namespace qorvat::app {

// A release's answer with the device it was for.
struct ReleaseResult {
  std::array<std::uint8_t, 32> device{};
  std::string name;
  std::expected<void, std::string> outcome;
};

// A departure a sibling asked for, waiting for the user's answer on the Fleet
// page: 1 to a new owner, 2 keeping the hardware.
struct DepartureRequest {
  std::array<std::uint8_t, 32> device{};
  std::uint8_t mode = 0;
};

struct FleetDeviceFields {
  // This device's request to leave the fleet while it waits for a sibling's
  // approval, with the words that sibling will ask for.
  struct OwnDeparture {
    std::optional<std::string> approval_words;
    // The device is wiped once a sibling approves (else only the session ends).
    bool wipe_on_completion = false;
  };
  std::optional<OwnDeparture> own_departure;
  // The latest sibling's request to leave, as the Fleet page offers it.
  std::optional<DepartureRequest> departure_request;
  // Devices retired from the fleet: still listed, no longer acting as us.
  std::vector<std::array<std::uint8_t, 32>> retired_devices;
  // The release of a retired device while it runs; presses start no other.
  std::optional<base::Receiver<ReleaseResult>> release_rx;
};

}  // namespace qorvat::app
