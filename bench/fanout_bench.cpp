// Fan-out of the fleet key to 1,024 members: seal, unwrap by trial (the reader's
// wrap last) and frame decoding.
#include <benchmark/benchmark.h>

#include <vector>

#include "zemk/fanout.hpp"

namespace {

// Builds the fixed 32-byte values from which the shared fleet takes its key and seeds. The fleet
// is made once, on first use, and the three runs only read it. Each fetches it before its loop, so
// generating 1,024 key pairs is not timed. The unwrap and decode runs also seal their wraps
// beforehand and time the reading side alone.
zemk::Key32 filled(std::uint8_t v) {
  zemk::Key32 a;
  a.fill(v);
  return a;
}

// devices and members run in parallel: members[i] is the public key of devices[i], so both must
// grow together.
struct Fleet {
  std::vector<primitives::Ed25519KeyPair> devices;
  std::vector<zemk::Key32> members;
  zemk::FleetKey key{filled(0x42)};
  zemk::Key32 hp = filled(0x11), seed = filled(0x33);
  Fleet() {
    for (int i = 0; i < 1024; ++i) {
      zemk::Key32 s = filled(0);
      // The index is spread over two bytes to keep the seeds distinct: i = 300 gives 0x2C and
      // 0x01. With the low byte alone, member 256 would repeat member 0.
      s[0] = static_cast<std::uint8_t>(i);
      s[1] = static_cast<std::uint8_t>(i >> 8);
      devices.push_back(primitives::Ed25519KeyPair::from_seed(s));
      members.push_back(devices.back().public_key());
    }
  }
};

const Fleet& fleet() {
  static const Fleet f;
  return f;
}

void BM_SealFanout1024(benchmark::State& state) {
  const Fleet& f = fleet();
  for (auto _ : state) {
    auto wraps = zemk::seal_fanout(f.hp, f.key.span(), f.members, f.seed);
    benchmark::DoNotOptimize(wraps);
  }
}
BENCHMARK(BM_SealFanout1024)->Unit(benchmark::kMillisecond);

void BM_UnwrapByTrial1024(benchmark::State& state) {
  const Fleet& f = fleet();
  const auto wraps = zemk::seal_fanout(f.hp, f.key.span(), f.members, f.seed).value();
  const auto fp = zemk::fleet_key_fingerprint(f.key.span());
  for (auto _ : state) {
    // The last device is the reader, which makes this the longest search through the wraps.
    auto key = zemk::unwrap_fanout_key(f.hp, fp, wraps, f.devices.back(), f.seed);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_UnwrapByTrial1024)->Unit(benchmark::kMillisecond);

void BM_DecodeFanout1024(benchmark::State& state) {
  const Fleet& f = fleet();
  const auto wraps = zemk::seal_fanout(f.hp, f.key.span(), f.members, f.seed).value();
  const auto bundle = zemk::epoch_key_bundle(f.key.span());
  const auto frame = zemk::encode_fanout_frame(9, zemk::fleet_key_fingerprint(f.key.span()), f.members[0],
                                               bundle.entries(), wraps);
  for (auto _ : state) {
    auto decoded = zemk::decode_fanout_frame(frame);
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_DecodeFanout1024)->Unit(benchmark::kMicrosecond);

}  // namespace
