// The flows step's notice drain with 100 notices waiting, and the fleet lock
// state applied over 64 markers and 16 siblings with nothing to change.

#include <benchmark/benchmark.h>

#include "base/encoding.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/protocol/identity_flows.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using namespace qorvat;

using qorvat::bench::id_of;

// The hundred notices split into 10 "release", 10 "fstate" and 80 "fleet" by the last digit of i.
// The contacts hold ids 0 to 99, so a notice that names an id from 200 up matches no contact.
void BM_NoticeDrainOf100Notices(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  for (std::uint32_t i = 0; i < 100; ++i) app->contacts.emplace_back().identity_hash = id_of(i, 3);
  app->fleet_refresh = [](std::vector<std::array<std::uint8_t, 32>>) {};
  auto [tx, rx] = base::channel<ui::FleetEvent>();
  // The app owns the receiving end while tx stays in this function, so the channel stays open and
  // can be refilled before each drain.
  app->fleet_events.emplace(std::move(rx));
  for (auto _ : state) {
    state.PauseTiming();
    // Friends' fleets (some twice), strangers, our own state and releases.
    for (std::uint32_t i = 0; i < 100; ++i) {
      // Notices 4 and 74 are both "fleet" and both name id 4, since 74 % 70 is 4 and neither index
      // divides by 3. Notice 72 does divide by 3, so it names 202, a stranger.
      const char* kind = i % 10 == 0 ? "release" : i % 10 == 1 ? "fstate" : "fleet";
      (void)tx.send(ui::FleetEvent{kind, id_of(i % 70 + (i % 3 == 0 ? 200 : 0), 3)});
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::take_service_notices(*app));
  }
}
BENCHMARK(BM_NoticeDrainOf100Notices)->Unit(benchmark::kMicrosecond);

void BM_FleetLockStateOf64MarkersAnd16SiblingsUnchanged(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  for (std::uint32_t i = 0; i < 64; ++i) {
    const auto device = id_of(i, 9);
    app->settings->set(ui::settings_key::fleet_locked(device),
                       qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(device.begin(), device.end())), 1);
  }
  for (std::uint32_t i = 0; i < 16; ++i) {
    types::Contact& s = app->contacts.emplace_back();
    s.sibling = true;
    s.pubkey = id_of(i * 4, 9);  // every other sibling locked out already
    s.locked_out = true;
    // Even siblings take ids 0, 8, up to 56 from the marker range and are already locked out. Odd
    // ones use 10 as the second argument, match no marker and stay unlocked. Each flag thus agrees
    // with the markers before the first pass, so every iteration does the same work.
    if (i % 2 == 1) {
      s.pubkey = id_of(i, 10);
      s.locked_out = false;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ui::apply_fleet_lock_state(*app));
}
BENCHMARK(BM_FleetLockStateOf64MarkersAnd16SiblingsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
