#pragma once
// The join requests the add-device screen offers: the newest 64 a listing
// holds, each with its device's pairing words and two-word name, and whether
// its short-range beacon was heard or the device was seen on this network.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/app/devices/device_add_state.hpp"
#include "qorvat/app/fleet/pairing_signals.hpp"
#include "qorvat/app/protocol/protocol_state.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app::devices {

// How many requests a listing offers at most; the service may hold many more.
inline constexpr std::size_t kListedRequests = 64;
// A device heard on this network this long ago or longer no longer counts.
inline constexpr std::chrono::seconds kOnNetworkFor{30};

using BeaconTag = std::array<std::uint8_t, 16>;
using PairWords = std::string (*)(zemk::Bytes32View value, zemk::Bytes32View material);

// What the list is worked out from besides the requests.
struct BindListInputs {
  std::optional<DeviceKey> handle_seed;   // words and names (none: both empty)
  std::optional<DeviceKey> handle_proof;  // beacon tags (none: nothing is near)
  std::span<const BeaconTag> heard_beacons;
  std::span<const OnNetworkDevice> on_network;
};

// The list in three rows of the same order: the requests, their words and
// names, and their devices as the screen shows them.
struct BindRequestList {
  std::vector<JoinCandidate> requests;
  std::vector<JoinWords> words;
  std::vector<NearbyDevice> devices;
};

// The newest `kListedRequests` requests, newest first; equal times keep their order.
std::vector<JoinCandidate> newest_requests(std::vector<JoinCandidate> requests);

// The first 16 bytes of the keyed hash a joining device's beacon carries:
// under a key derived from our handle proof, its device key and request time.
BeaconTag request_beacon_tag(const DeviceKey& handle_proof, const JoinCandidate& request);

// Keeps the devices heard less than 30 s before `now`; one whose time lies
// after `now` has no age yet and stays.
void prune_on_network(std::vector<OnNetworkDevice>& devices, base::Clock::Monotonic now);

// The list offered for a listing. `words` makes the pairing phrase.
BindRequestList build_bind_request_list(std::vector<JoinCandidate> requests, const BindListInputs& inputs,
                                        PairWords words = zemk::pair_words);

}  // namespace qorvat::app::devices
