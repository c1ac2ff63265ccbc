// The add-device screen's list of 16 join requests: each request's words and
// two-word name, its beacon tag against 8 heard beacons and its device
// against 8 seen on this network. The pairing phrase itself is measured apart:
// the first benchmark hands back a fixed phrase in its place.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "qorvat/app/devices/bind_requests.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/pair.hpp"

namespace {

namespace devices = qorvat::ui::devices;
using base::testing::filled;

std::string fixed_phrase(zemk::Bytes32View, zemk::Bytes32View) {
  static const std::string phrase = [] {
    std::string p;
    for (std::size_t i = 0; i < zemk::kPairWordCount; ++i) p += i % 2 == 0 ? "Working" : "Kid";
    return p;
  }();
  return phrase;
}

struct SixteenRequests {
  std::vector<zemk::BindRequest> requests;
  std::vector<devices::BeaconTag> heard;
  std::vector<devices::OnNetworkDevice> on_network;
  devices::BindListInputs inputs;

  SixteenRequests() {
    const devices::DeviceKey proof = filled(0x03);
    for (std::uint8_t i = 0; i < 16; ++i) {
      zemk::BindRequest r;
      r.dk = filled(static_cast<std::uint8_t>(0x40 + i));
      r.t = 1'000 + i;
      if (i % 2 == 0) heard.push_back(devices::request_beacon_tag(proof, r));
      if (i % 2 == 1) on_network.push_back({r.dk, {}});
      requests.push_back(std::move(r));
    }
    inputs = {filled(0x77), proof, heard, on_network};
  }
};

void BM_SixteenRequestListWithoutThePairingPhrase(benchmark::State& state) {
  const SixteenRequests s;
  for (auto _ : state) {
    devices::BindRequestList list = devices::build_bind_request_list(s.requests, s.inputs, fixed_phrase);
    benchmark::DoNotOptimize(list);
  }
  const devices::BindRequestList check = devices::build_bind_request_list(s.requests, s.inputs, fixed_phrase);
  if (check.devices.size() != 16 || !check.devices[0].lan_seen || !check.devices[1].beacon_seen) {
    state.SkipWithError("the list did not mark what was heard");
  }
}
BENCHMARK(BM_SixteenRequestListWithoutThePairingPhrase)->Unit(benchmark::kMicrosecond);

void BM_SixteenRequestListWithThePairingPhrase(benchmark::State& state) {
  const SixteenRequests s;
  for (auto _ : state) {
    devices::BindRequestList list = devices::build_bind_request_list(s.requests, s.inputs);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_SixteenRequestListWithThePairingPhrase)->Unit(benchmark::kMicrosecond);

}  // namespace
