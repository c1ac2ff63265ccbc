// Friendship chains: opening and advancing a lane, the salt table, and the
// chain encryption and decryption jobs run inline (without the worker hop).
#include <benchmark/benchmark.h>

#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/types/lanes.hpp"

namespace {

using namespace qorvat;

types::Id32 filled(std::uint8_t v) {
  types::Id32 id;
  id.fill(v);
  return id;
}

types::FriendshipChains chains_with_lane() {
  auto c = types::make_friendship_chains(filled(1), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  // Opening the lane adds its entries to the per-lane tables, so last_ident[0] exists only after
  // this call. The label has to equal our_label below for the lane to count as our own.
  types::open_lane(c, filled(0x77), types::kCurrentEra);
  c.our_label = filled(0x77);
  c.last_ident[0] = base::Bytes(8, 0x42);
  return c;
}

void BM_OpenLane(benchmark::State& state) {
  const auto base_chains = types::make_friendship_chains(filled(1), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  auto c = base_chains;
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  std::uint8_t label = 0;
  for (auto _ : state) {
    // The label goes from 1 to 255 and then wraps to 0 on pass 256. The repeats do not collide,
    // because the tables are emptied after each pass.
    types::open_lane(c, filled(++label), types::kCurrentEra);
    state.PauseTiming();
    // These tables run in parallel, one entry per lane, so they are cleared together; leaving one
    // out would put its indexes out of step with the rest.
    c.lane_labels.clear(), c.positions.clear(), c.lanes.clear(), c.era_tags.clear();
    c.last_ident.clear(), c.last_received_hash.clear(), c.last_received_time.clear(), c.anchors.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenLane);

void BM_AdvanceLane(benchmark::State& state) {
  auto c = chains_with_lane();
  const auto prev = filled(0xA1), hp = filled(0xA2), data = filled(0xA3);
  const base::ByteView parts[] = {prev, hp};
  std::int64_t t = 0;
  // The lane is advanced in place, so each pass goes on from the state the last one left, with a
  // time one step later.
  for (auto _ : state) types::advance_lane(c, filled(0x77), qxd::OrvenTime::e6(++t), parts, data);
}
BENCHMARK(BM_AdvanceLane);

void BM_SaltTable(benchmark::State& state) {
  const auto c = chains_with_lane();
  const auto seed = filled(0x33);
  for (auto _ : state) benchmark::DoNotOptimize(crypto::salt_table(c.lanes[0], seed));
}
BENCHMARK(BM_SaltTable);

void BM_ChainEncrypt(benchmark::State& state) {
  const auto c = chains_with_lane();
  const base::SecretBytes plaintext(static_cast<std::size_t>(state.range(0)), 0x61);
  auto [tx, rx] = base::channel<crypto::ChainEncryptResult>();
  for (auto _ : state) {
    // The worker runs on this thread and has sent its result by the time it returns, so try_recv
    // finds it without waiting. Taking it out in each pass keeps the channel from growing.
    // Building the job is part of the timed work.
    crypto::chain_encrypt_worker(crypto::ChainEncryptJob{c, plaintext, 12345, tx, nullptr, {}});
    benchmark::DoNotOptimize(rx.try_recv());
  }
}
BENCHMARK(BM_ChainEncrypt)->Arg(1024);

void BM_ChainDecrypt(benchmark::State& state) {
  const auto c = chains_with_lane();
  const base::Bytes ciphertext(static_cast<std::size_t>(state.range(0)), 0x61);
  auto [tx, rx] = base::channel<crypto::ChainDecryptResult>();
  for (auto _ : state) {
    crypto::chain_decrypt_worker(
        crypto::ChainDecryptJob{tx, c.lanes[0], filled(0x77), filled(0x66), {}, c.last_ident[0], ciphertext, 12345, nullptr});
    benchmark::DoNotOptimize(rx.try_recv());
  }
}
BENCHMARK(BM_ChainDecrypt)->Arg(1024);

}  // namespace
