// What our devices say to each other: one sibling frame built and signed
// (Ed25519 egg alone, and with the Falcon-512 egg), the pong seal table
// rebuilt over 500 friends of two devices each, and one 16 KiB frame handed
// to the network thread for each of eight siblings.

#include <benchmark/benchmark.h>

#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "networked_app_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;
using qorvat::network::SocketAddr;
namespace types = qorvat::types;
namespace wire = qorvat::network::wire;

// A fixed time, so the same frame is built on each iteration and run.
constexpr std::int64_t kNow = 7'000'000'000'000;

// Shared by the two frame benchmarks: the frame's contents are identical, so the gap between their
// times comes from the signer passed in.
void frame_with(benchmark::State& state, const wire::FrameSigner& signer) {
  for (auto _ : state) {
    auto frame = wire::build_chain_pull(id_of(1, 0x33), 9, 0xDEADBEEF, kNow, signer);
    if (!frame) state.SkipWithError(frame.error().c_str());
    benchmark::DoNotOptimize(frame);
  }
}

void BM_SiblingFrameEd25519(benchmark::State& state) {
  frame_with(state, wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(id_of(1, 0x51))));
}
BENCHMARK(BM_SiblingFrameEd25519);

void BM_SiblingFrameWithFalcon(benchmark::State& state) {
  // Keys are derived from fixed bytes before timing starts. They are held by shared pointer
  // because the frame signer is given the whole signer as well as its Ed25519 pair.
  auto keys = std::make_shared<const zemk::DeviceSigner>(
      zemk::DeviceSigner::full(zemk::derive_device_keys(base::Bytes{'b', 'e', 'n', 'c', 'h'})));
  frame_with(state, wire::frame_signer_of(keys->ed25519(), keys));
}
BENCHMARK(BM_SiblingFrameWithFalcon)->Unit(benchmark::kMicrosecond);

using SiblingBench = qorvat::bench::NetworkedAppBench;

void BM_RefreshPongSealKeys500Friends(benchmark::State& state) {
  SiblingBench b;
  for (std::uint32_t n = 0; n < 500; ++n) {
    types::Contact f;
    // The identity key is a real Ed25519 public key derived from a seed, while the device keys
    // below are plain patterned ids.
    f.identity_key = primitives::Ed25519KeyPair::from_seed(id_of(n, 0xB1)).public_key();
    f.pubkey = id_of(n, 0xD1);
    // Needs pubkey to be set first, as it is dereferenced here. Two members for each of 500
    // friends make 1,000 devices for the table.
    f.fleet_members = {*f.pubkey, id_of(n, 0xD2)};
    b.app->contacts.push_back(std::move(f));
  }
  for (auto _ : state) qorvat::ui::refresh_pong_seal_keys(*b.app);
}
BENCHMARK(BM_RefreshPongSealKeys500Friends)->Unit(benchmark::kMillisecond);

void BM_BroadcastToEightSiblings(benchmark::State& state) {
  SiblingBench b;
  for (std::uint32_t n = 0; n < 8; ++n) {
    types::Contact s;
    s.sibling = true;
    s.pubkey = id_of(n, 0xD1);
    s.ip = SocketAddr::v4({10, 0, 0, static_cast<std::uint8_t>(n + 20)}, 4383);
    // The validated path repeats the address just set, so ip has to be assigned before this line.
    s.validated_path = types::ValidatedPath{*s.ip, std::chrono::steady_clock::time_point{}};
    b.app->contacts.push_back(std::move(s));
  }
  const base::Bytes frame(16 * 1024, 0x5A);
  for (auto _ : state) {
    qorvat::ui::sync::send_to_siblings(*b.app, frame);
    state.PauseTiming();
    // Empties the network thread's queue with the timer stopped. Without it, the frames of each
    // broadcast would pile up and later iterations would run with ever more memory in use.
    while (b.rx->pt.try_recv()) {
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BroadcastToEightSiblings);

}  // namespace
