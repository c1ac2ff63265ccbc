// The pump's adoption of one finished completion, the vault left out (no
// storage: the pair secret, the contact save and the chains write are not
// timed): the checks, the chains taken over, the contact updated, the probe.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/ceremony/ceremony_adoption.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/app_doubles.hpp"

namespace {

using namespace qorvat;

types::Id32 filled_id(std::uint8_t v) {
  types::Id32 id{};
  id.fill(v);
  return id;
}

void BM_AdoptOneCeremonyResult(benchmark::State& state) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(filled_id(0x11));
  app->worker_channels.emplace();
  for (int i = 0; i < 100; ++i) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled_id(static_cast<std::uint8_t>(i));
    c.identity_key = filled_id(static_cast<std::uint8_t>(i + 0x80));
  }
  types::Contact& target = app->contacts[57];
  target.pubkey = filled_id(0x77);
  const types::Id32 parties[] = {filled_id(0x0A), target.identity_key};
  types::CeremonyResult result;
  result.chains = types::make_friendship_chains(types::compute_friendship_id(parties), {parties[0], parties[1]}, {},
                                                {}, {}, {}, {});
  result.chains.lane_root = base::Secret<32>(filled_id(0x51));
  result.chains.history_key = base::Secret<32>(filled_id(0x52));
  result.contact_id = target.id;
  result.ceremony_id = filled_id(0xCE);
  result.eggs_proof = filled_id(0xE9);
  result.pair_secret = base::Secret<32>(filled_id(0x9A));
  for (auto _ : state) {
    state.PauseTiming();
    app->friendships.clear();
    target.round.ceremony_id = result.ceremony_id;
    target.round.completion_running = true;
    (void)app->worker_channels->ceremony_completion.tx.send(types::CeremonyResult(result));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::check_clutch_ceremonies(*app));
  }
}
BENCHMARK(BM_AdoptOneCeremonyResult)->Unit(benchmark::kMicrosecond);

}  // namespace
