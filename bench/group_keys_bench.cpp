// A group's era keys: one wrap sealed to a device bundle and opened again,
// this device's bundle made with its key generation, the sealing of a mint to
// 20 member devices (the seal worker's part), the UI thread's part of that
// mint (the derivation and the posting, then taking the sealed wraps), the
// UI thread's part of answering a joiner with the era in force, its part of
// taking in one era wrap, and releasing 1,000 held rows owed to 20 devices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "primitives/ed25519.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/member_acks.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

#include "../src/tests/fixtures/group_roster_testing.hpp"
#include "app_bench.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;
namespace groups = qorvat::groups;
namespace types = qorvat::types;

struct Device {
  primitives::Ed25519KeyPair key;
  types::EraEphemeral material = qorvat::crypto::clutch::generate_era_ephemerals(0, 0);
  types::KemSet secrets = groups::make_bundle_secrets(material, 0);
};

primitives::Ed25519KeyPair key_of(std::uint32_t n) { return primitives::Ed25519KeyPair::from_seed(id_of(n, 0x3D)); }

void BM_SealMoleculeWrap(benchmark::State& state) {
  const Device d{key_of(1)};
  const types::Id32 salt = id_of(1, 0x5A);
  const base::Bytes fresh(32, 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(groups::seal_molecule_wrap(d.material.public_keys, 7, d.key.public_key(), 4, salt, fresh));
  }
}
BENCHMARK(BM_SealMoleculeWrap)->Unit(benchmark::kMillisecond);

void BM_OpenMoleculeWrap(benchmark::State& state) {
  const Device d{key_of(1)};
  const types::Id32 salt = id_of(1, 0x5A);
  const auto wrap = groups::seal_molecule_wrap(d.material.public_keys, 7, d.key.public_key(), 4, salt, base::Bytes(32, 7));
  for (auto _ : state) {
    benchmark::DoNotOptimize(groups::open_molecule_wrap(d.secrets, d.secrets.bundle_id, wrap->kem, d.key.public_key(), 4,
                                                        salt, wrap->sealed));
  }
}
BENCHMARK(BM_OpenMoleculeWrap)->Unit(benchmark::kMillisecond);

void BM_MakeBundleRecordWithKeyGeneration(benchmark::State& state) {
  const auto device = key_of(2);
  for (auto _ : state) {
    const types::EraEphemeral material = qorvat::crypto::clutch::generate_era_ephemerals(3, 0);
    benchmark::DoNotOptimize(groups::make_bundle_record(id_of(2, 0xB1), 3, material, device, 77));
    benchmark::DoNotOptimize(groups::make_bundle_secrets(material, 3));
  }
}
BENCHMARK(BM_MakeBundleRecordWithKeyGeneration)->Unit(benchmark::kMillisecond);

// A group of 10 friends with two devices each, their bundles held, and its record at era 3.
struct MintBench : qorvat::bench::AppBench {
  static constexpr std::uint32_t kMembers = 10;
  MintBench() {
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(0, 0x11)));
    const types::Id32 ours = *types::party_id(app->identity, false);
    std::vector<types::Id32> others;
    for (std::uint32_t m = 0; m < kMembers; ++m) others.push_back(id_of(m, 0xB1));
    app->molecules.push_back(qorvat::testing::standing_roster(group, ours, others));
    for (std::uint32_t m = 0; m < kMembers; ++m) {
      for (std::uint32_t d = 0; d < 2; ++d) {
        const Device device{key_of(m * 2 + d)};
        app->molecules[0].records.insert_bundle(groups::make_bundle_record(others[m], 3, device.material, device.key, 5));
      }
    }
    others.push_back(ours);
    app->friendships.emplace_back(group, groups::new_molecule(group, others, types::Key32(id_of(1, 0x21)),
                                                              types::Key32(id_of(1, 0x22)), 3, id_of(1, 0x4C), 1));
  }
  void wait_for_worker() {
    std::promise<void> done;
    (void)qorvat::app::post_boxed_job(app->seal_worker, [&done] { done.set_value(); });
    done.get_future().wait();
  }
  const types::Id32 group = id_of(9, 0x6C);
};

void BM_MintSealsTwentyDevices(benchmark::State& state) {
  MintBench b;
  std::vector<const groups::BundleRecord*> bundles = groups::standing_member_bundles(b.app->molecules[0].records);
  const types::Id32 salt = id_of(1, 0x5A);
  const base::Bytes fresh(32, 7);
  for (auto _ : state) {
    for (const groups::BundleRecord* bundle : bundles) {
      benchmark::DoNotOptimize(
          groups::seal_molecule_wrap(groups::bundle_public_keys(*bundle), bundle->b_set, bundle->b_device, 4, salt, fresh));
    }
  }
  state.counters["wraps"] = static_cast<double>(bundles.size());
}
BENCHMARK(BM_MintSealsTwentyDevices)->Unit(benchmark::kMillisecond);

// Each iteration's time is what `start` and taking the worker's result leave
// on the UI thread, the worker's own time left out; `reset` then clears what
// the result queued.
template <class Start, class Reset>
void time_ui_share(benchmark::State& state, MintBench& b, Start start, Reset reset) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    start();
    const auto t1 = Clock::now();
    b.wait_for_worker();
    const auto t2 = Clock::now();
    qorvat::ui::take_molecule_jobs(*b.app);
    const auto t3 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    reset();
  }
}

// The UI thread's part of that mint: mint_molecule_era up to the posting, then
// taking the 20 sealed wraps into the queue with the pending era.
void BM_MintUiThreadShare(benchmark::State& state) {
  MintBench b;
  time_ui_share(
      state, b, [&] { qorvat::ui::mint_molecule_era(*b.app, b.group); }, [&] { b.app->queued_group_sends.clear(); });
}
BENCHMARK(BM_MintUiThreadShare)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The UI thread's part of a from-genesis answer to a joiner with two bundles:
// serve_molecule_era up to the posting, then sending the sealed wraps over
// the friendship (before, both seals ran on the UI thread).
void BM_ServeUiThreadShare(benchmark::State& state) {
  MintBench b;
  types::Contact& joiner = b.app->contacts.emplace_back();
  joiner.id = id_of(7, 0xA1);
  joiner.identity_key = id_of(7, 0xB1);
  std::vector<groups::BundleRecord> bundles;
  for (std::uint32_t d = 0; d < 2; ++d) {
    const Device device{key_of(100 + d)};
    bundles.push_back(groups::make_bundle_record(joiner.identity_key, 3, device.material, device.key, 5));
  }
  time_ui_share(
      state, b, [&] { qorvat::ui::serve_molecule_era(*b.app, b.group, qorvat::ui::MintJoiner{0, bundles, std::nullopt}); },
      [&] {
        b.app->eras_served_whole.clear();
        b.app->held_molecule_frames.clear();
      });
}
BENCHMARK(BM_ServeUiThreadShare)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The UI thread's part of taking in one era wrap inside the group: handing
// the wrap over (the copies and the posting), then installing the opened era
// as pending (before, the decapsulations ran on the UI thread).
void BM_EraWrapUiThreadShare(benchmark::State& state) {
  MintBench b;
  const Device ours{key_of(200)};
  const types::Id32 own = b.app->services->device_keys()->ed25519_public_key();
  types::FriendshipChains& chains = b.app->friendships[0].second;
  chains.kem_sets.push_back(ours.secrets);
  const types::Id32 salt = id_of(2, 0x5A);
  auto sealed = groups::seal_molecule_wrap(ours.material.public_keys, 7, own, 4, salt, base::Bytes(32, 7));
  if (!sealed) {
    state.SkipWithError("the wrap did not seal");
    return;
  }
  qorvat::conversation::GroupBlock block;
  block.wrap = qorvat::conversation::GroupWrap{own, ours.secrets.bundle_id, 4, id_of(1, 0x4C), salt, sealed->sealed};
  const qorvat::conversation::EraKeyMaterial keys{sealed->kem.mlkem, sealed->kem.x25519, sealed->kem.hqc};
  const qorvat::ui::MoleculeFrameIn in{.kind = qorvat::conversation::MoleculeFrameKind::Wrap,
                                       .frame = &block,
                                       .era_keys = &keys,
                                       .row_time = 1,
                                       .signer = own};
  time_ui_share(
      state, b, [&] { qorvat::ui::on_era_wrap_frame(*b.app, in, b.group); },
      [&] {
        if (!chains.pending) state.SkipWithError("the wrap was not installed");
        chains.pending.reset();
      });
}
// The worker's open (about 30 ms) is outside the manual time: a fixed count
// keeps the run short.
BENCHMARK(BM_EraWrapUiThreadShare)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

types::FriendshipChains owed_rows(std::uint32_t acked_by) {
  types::FriendshipChains held;
  held.group = true;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    types::PendingRow row;
    row.orven_time = 1000 + i;
    for (std::uint32_t d = 0; d < 20; ++d) row.targets.push_back(id_of(d, 0xD1));
    for (std::uint32_t d = 0; d < acked_by; ++d) row.acked.push_back(id_of(d, 0xD1));
    std::ranges::sort(row.targets);
    std::ranges::sort(row.acked);
    held.pending_rows.push_back(std::move(row));
  }
  return held;
}

std::vector<types::Id32> twenty_devices() {
  std::vector<types::Id32> members;
  for (std::uint32_t d = 0; d < 20; ++d) members.push_back(id_of(d, 0xD1));
  std::ranges::sort(members);
  return members;
}

// Every row still waits on one device: the whole walk, nothing removed.
void BM_ReleaseAcknowledgedRowsNoneComplete(benchmark::State& state) {
  types::FriendshipChains chains = owed_rows(19);
  const std::vector<types::Id32> members = twenty_devices();
  for (auto _ : state) benchmark::DoNotOptimize(groups::release_acknowledged_rows(chains, members));
}
BENCHMARK(BM_ReleaseAcknowledgedRowsNoneComplete)->Unit(benchmark::kMicrosecond);

// Every row complete: all 1,000 released (each iteration on a fresh copy).
void BM_ReleaseAcknowledgedRowsAllComplete(benchmark::State& state) {
  const types::FriendshipChains held = owed_rows(20);
  const std::vector<types::Id32> members = twenty_devices();
  for (auto _ : state) {
    state.PauseTiming();
    types::FriendshipChains chains = held;
    state.ResumeTiming();
    benchmark::DoNotOptimize(groups::release_acknowledged_rows(chains, members));
  }
}
BENCHMARK(BM_ReleaseAcknowledgedRowsAllComplete)->Unit(benchmark::kMicrosecond);

}  // namespace
