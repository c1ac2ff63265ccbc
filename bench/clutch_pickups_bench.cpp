// The pump's ceremony steps with 1,000 contacts and nothing waiting: the
// keygen start's whole pass (its 250 ms gate open on every run), both KEM
// pickups, the completion pickup and the clutch drains.

#include <benchmark/benchmark.h>

#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using namespace qorvat;

using qorvat::bench::id_of;

void BM_CeremonyStepsWithNothingWaiting(benchmark::State& state) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(id_of(0, 0x11));
  app->worker_channels.emplace();
  app->spawners.clutch_keygen = [](const types::Id32&) { return std::make_shared<types::KeygenProgress>(); };
  for (std::uint32_t i = 0; i < 1'000; ++i) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = id_of(i, 1);
    c.identity_key = id_of(i, 2);
    c.pubkey = id_of(i, 3);
    c.clutch_state = types::ClutchState::Complete;
    c.sibling = i < 3;
    c.presence_heard = true;
  }
  for (auto _ : state) {
    app->keygen_gate_at.reset();
    if (app->check_clutch_keygens) benchmark::DoNotOptimize(app->check_clutch_keygens(*app));
    ui::spawn_next_pending_keygen(*app);
    benchmark::DoNotOptimize(ui::check_clutch_kem_encaps(*app));
    benchmark::DoNotOptimize(ui::check_clutch_kem_decaps(*app));
    benchmark::DoNotOptimize(ui::check_clutch_ceremonies(*app));
    ui::clutch_drains(*app);
  }
}
BENCHMARK(BM_CeremonyStepsWithNothingWaiting)->Unit(benchmark::kMicrosecond);

}  // namespace
