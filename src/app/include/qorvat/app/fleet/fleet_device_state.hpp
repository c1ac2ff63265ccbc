#pragma once
// What this device keeps of its fleet's devices between presses: its own
// request to leave, a sibling's request to leave, the devices retired from the fleet, and the release of a
// retired device's hardware while it runs.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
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

// A sign-out's answer from its worker: why it was refused, or the signed
// request with its time and the words the approving sibling will ask for.
struct SignOutResult {
  enum class Kind : std::uint8_t { fetch_failed, last_device, no_identity, build_failed, signed_request };
  Kind kind = Kind::no_identity;
  std::string error;  // the failed fetch's or build's text
  base::Bytes frame;
  std::uint64_t t = 0;
  std::string words;
};

// A countersign's answer from its worker: the removal's outcome and, when it
// was published for a departure to a new owner, the release's.
struct CountersignResult {
  std::array<std::uint8_t, 32> device{};
  std::string name;
  std::uint8_t intent = 0;
  std::expected<void, std::string> removal;
  std::optional<std::expected<void, std::string>> release;
};

// One row of the Fleet page as its change log last wrote it.
struct FleetRowMark {
  std::array<std::uint8_t, 32> device{};
  bool online = false;
  std::string tier;  // the tier's word, "offline" for none
  friend bool operator==(const FleetRowMark&, const FleetRowMark&) = default;
};

struct FleetDeviceFields {
  // This device's request to leave the fleet while it waits for a sibling's
  // approval, with the words that sibling will ask for.
  struct OwnDeparture {
    std::optional<std::string> approval_words;
    std::uint64_t requested_at = 0;  // the request's time (OrvenTime ticks)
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
  // This device's sign-out and a sibling's countersign while their workers
  // talk to the service; the answers are taken on a later tick.
  std::optional<base::Receiver<SignOutResult>> sign_out_rx;
  std::optional<base::Receiver<CountersignResult>> countersign_rx;
  // Whether the pair secret with each sibling device is stored (looked up
  // once per device; a new pair secret or a wipe forgets it), and the rows the
  // page's change log wrote last.
  std::map<std::array<std::uint8_t, 32>, bool> secure_links;
  std::optional<std::vector<FleetRowMark>> fleet_rows_logged;
  // The sign-out's draw of its words (the system's secure random source unless a test sets another).
  std::function<std::uint64_t()> departure_random;
};

}  // namespace qorvat::app
