/*
 * Turns raw join requests into the rows to show: newest first, cut to kListedRequests, each with
 * its words and signs of being nearby. The functions work on their arguments alone and touch no
 * app state.
 */
#include "qorvat/app/devices/bind_requests.hpp"

#include <algorithm>
#include <utility>

#include "zove/words.hpp"

namespace qorvat::app::devices {
namespace {

bool heard_on_network(std::span<const OnNetworkDevice> devices, const DeviceKey& key) {
  return std::ranges::any_of(devices, [&](const OnNetworkDevice& d) { return d.device == key; });
}

}  // namespace

// Sorting before the cut is what keeps the newest. Equal times hold their given order: times 5, 9,
// 5 become 9 followed by the two 5s as they came.
std::vector<JoinCandidate> newest_requests(std::vector<JoinCandidate> requests) {
  std::ranges::stable_sort(requests, [](const JoinCandidate& a, const JoinCandidate& b) { return a.t > b.t; });
  if (requests.size() > kListedRequests) requests.resize(kListedRequests);
  return requests;
}

BeaconTag request_beacon_tag(const DeviceKey& handle_proof, const JoinCandidate& request) {
  return zemk::ble_beacon_tag(handle_proof, request.dk, static_cast<std::uint64_t>(request.t));
}

// An entry exactly kOnNetworkFor old is dropped. One stamped later than now is kept, and the first
// test guards the subtraction from a negative age.
void prune_on_network(std::vector<OnNetworkDevice>& devices, base::Clock::Monotonic now) {
  std::erase_if(devices, [now](const OnNetworkDevice& d) { return d.heard_at <= now && now - d.heard_at >= kOnNetworkFor; });
}

// Index i means the same request in all three lists. Without a handle seed the words and name stay
// empty, but the entries are still pushed to keep the lists aligned.
BindRequestList build_bind_request_list(std::vector<JoinCandidate> requests, const BindListInputs& inputs,
                                        PairWords words) {
  BindRequestList list;
  list.requests = newest_requests(std::move(requests));
  list.words.reserve(list.requests.size());
  list.devices.reserve(list.requests.size());
  for (const JoinCandidate& r : list.requests) {
    JoinWords w;
    if (inputs.handle_seed) {
      w.words = zove::split_typed_words(words(r.dk, *inputs.handle_seed));
      w.name = zemk::device_name_words(r.dk, *inputs.handle_seed);
    }
    NearbyDevice d{w.name, r.dk};
    if (inputs.handle_proof && !inputs.heard_beacons.empty()) {
      const BeaconTag tag = request_beacon_tag(*inputs.handle_proof, r);
      d.beacon_seen = std::ranges::find(inputs.heard_beacons, tag) != inputs.heard_beacons.end();
    }
    d.lan_seen = heard_on_network(inputs.on_network, r.dk);
    list.words.push_back(std::move(w));
    list.devices.push_back(std::move(d));
  }
  return list;
}

}  // namespace qorvat::app::devices
