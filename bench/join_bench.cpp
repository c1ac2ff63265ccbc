// Joining and extending a fleet: a member's listing pass over pending join
// requests, and the declare of a full key bundle with its SLH-DSA signature.
#include <benchmark/benchmark.h>

#include <memory>

#include "qxd/orven_time.hpp"
#include "zemk/fleet_extend.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_sign.hpp"
#include "zemk/testing/fake_join_desk.hpp"

namespace {

using zemk::Key32;

std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

// Chain, requests and lookups all use this one handle value. The genesis, the planted requests and
// the listing must agree on it and on kSeed.
const Key32 kHp = filled(0x11);
const std::array<std::uint8_t, 32> kSeed = filled(0x77);

// A genesis by `device` naming the handle seed's identity key.
zemk::FleetOp genesis_of(const zemk::DeviceSigner& device) {
  const Key32 me = device.ed25519_public_key();
  return zemk::sign_fleet_op(device, kHp, Key32{}, zemk::FleetOpKind::genesis, me, qxd::OrvenTime::now(), me,
                             zemk::bind_identity_key(kSeed).public_key(), std::nullopt, std::nullopt, std::nullopt, 1);
}

void BM_ListHundredBindRequests(benchmark::State& state) {
  zemk::testing::FakeZemkService service;
  zemk::testing::FakeJoinDesk desk(service);
  const auto member = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xA1)));
  const zemk::FleetOp g = genesis_of(member);
  // The chain holds only the genesis, signed by the member that later does the listing.
  service.store_fleet_chain(kHp, std::span<const zemk::FleetOp>(&g, 1));
  const std::int64_t now = qxd::OrvenTime::now();
  for (int i = 0; i < 100; ++i) {
    std::array<std::uint8_t, 32> seed = filled(0x20);
    // Only the first byte differs, running from 0 to 99, which gives a hundred distinct joiner
    // keys.
    seed[0] = static_cast<std::uint8_t>(i);
    const auto joiner = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(seed));
    auto s = zemk::bind_request_section(joiner, kSeed, kHp, std::array<std::uint8_t, 32>{}, now);
    std::vector<qxd::QxdType> values;
    // The values go to the desk without their names, so their order is fixed by this list and not
    // by the section's own field order.
    for (const char* name : {"dk", "t", "ds", "is", "nh"}) {
      for (const auto& f : s.fields) {
        if (f.name == name) values.push_back(f.values.front());
      }
    }
    desk.plant_request(kHp, std::move(values));
  }
  const Key32 identity = zemk::bind_identity_key(kSeed).public_key();
  for (auto _ : state) {
    auto listed = zemk::list_bind_requests(service.endpoint(), member, kHp, identity);
    // The check runs on every iteration, so a listing that used up the requests would already fail
    // on the second one.
    if (!listed || listed->size() != 100) state.SkipWithError("listing did not return the 100 requests");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_ListHundredBindRequests)->Unit(benchmark::kMillisecond);

void BM_DeclareKeyBundle(benchmark::State& state) {
  // Key derivation is done once, before the loop, and the shared pointer lets the signer and each
  // declare use the same keys.
  const auto keys = std::make_shared<const zemk::DeviceKeys>(zemk::derive_device_keys(base::Bytes(32, 0x5a)));
  const auto device = zemk::DeviceSigner::full(keys);
  const zemk::FleetOp g = genesis_of(device);
  for (auto _ : state) {
    state.PauseTiming();
    // A new service holding just the genesis is set up untimed for each iteration, so every
    // declare extends a chain of the same length and none builds on the one before.
    zemk::testing::FakeZemkService service;
    service.store_fleet_chain(kHp, std::span<const zemk::FleetOp>(&g, 1));
    state.ResumeTiming();
    auto r = zemk::declare_key_bundle({service.endpoint(), keys, kHp});
    if (!r) state.SkipWithError("declare failed");
  }
}
BENCHMARK(BM_DeclareKeyBundle)->Unit(benchmark::kMillisecond);

}  // namespace
