// The era machinery on the UI thread: one repair run with its line, a
// responder's handling of an Init (whole, and the part left on the UI thread
// while the encapsulation runs on the braid worker), and a sibling's era-pull
// miss with eight siblings.

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using namespace qorvat;
using qorvat::bench::id_of;

// A friend (contact 0) and their friendship at era 4; sends are taken and dropped.
std::unique_ptr<ui::QorvatApp> era_app() {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(id_of(0, 0x11));
  types::Contact& c = app->contacts.emplace_back();
  c.id = id_of(0, 1);
  c.identity_key = id_of(0, 2);
  c.identity_hash = id_of(0, 3);
  c.pubkey = id_of(0, 4);
  c.friendship_id = id_of(0, 5);
  c.clutch_state = types::ClutchState::Complete;
  c.era_cap = true;
  auto chains = types::make_friendship_chains(id_of(0, 5), {*types::party_id(app->identity, false), c.identity_key},
                                              {}, {}, {}, {}, {});
  chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(id_of(0, 6)));
  chains.history_key = types::Key32(std::span<const std::uint8_t, 32>(id_of(0, 7)));
  chains.era_index = 4;
  app->friendships.emplace_back(id_of(0, 5), std::move(chains));
  app->messaging.send = [](ui::AppState&, std::size_t, const ui::ChatMessage&) { return true; };
  return app;
}

void drain_braid_worker(ui::QorvatApp& app) {
  std::promise<void> ran;
  (void)app.braid_worker.post([&ran] { ran.set_value(); });
  ran.get_future().wait();
}

void BM_EraRepairRunWithItsLine(benchmark::State& state) {
  auto app = era_app();
  for (auto _ : state) ui::era::run_era_repair(*app, 0, types::StaleEraObserved{9, 0});
}
BENCHMARK(BM_EraRepairRunWithItsLine);

// Each Init names a fresh nonce, so none is a repeat answered from the cache.
void responder_init(benchmark::State& state, bool ui_thread_only) {
  auto app = era_app();
  const types::FriendshipChains& chains = app->friendships[0].second;
  const types::EraEphemeral initiator = crypto::clutch::generate_era_ephemerals(5, *types::era_tag(chains));
  conversation::ParsedPackage package;
  package.era_keys = ui::era::package_keys(initiator.public_keys);
  conversation::ControlValue row{.tag = ui::era::kEraControlTag, .sub_kind = ui::era::kEraInit, .num = 5,
                                 .ctl_tag = *types::era_tag(chains), .set = initiator.set};
  std::uint32_t n = 0;
  for (auto _ : state) {
    row.nonce = id_of(++n, 0x4E);
    ui::era::handle_era_row(*app, 0, row, package);
    if (ui_thread_only) state.PauseTiming();
    drain_braid_worker(*app);
    if (ui_thread_only) state.ResumeTiming();
    benchmark::DoNotOptimize(ui::era::take_era_steps(*app));
  }
}
void BM_ResponderInitWhole(benchmark::State& state) { responder_init(state, false); }
void BM_ResponderInitOnTheUiThread(benchmark::State& state) { responder_init(state, true); }
BENCHMARK(BM_ResponderInitWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResponderInitOnTheUiThread)->Unit(benchmark::kMicrosecond);

// Eight live siblings; the pull is open and `listed` of them have missed.
void era_pull_miss(benchmark::State& state, std::size_t listed) {
  auto app = era_app();
  for (std::uint32_t i = 0; i < 8; ++i) {
    types::Contact& s = app->contacts.emplace_back();
    s.id = id_of(i, 0x21);
    s.identity_key = id_of(i, 0x22);
    s.pubkey = id_of(i, 0x23);
    s.sibling = true;
    s.online = true;
  }
  const types::Id32 token = id_of(99, 0x77);  // no friend holds it: the pull's end runs no repair
  ui::sync::EraPullInFlight open{token, 4, {}};
  for (std::uint32_t i = 0; i < listed; ++i) open.missed_by.push_back(id_of(i, 0x23));
  // The pull is re-opened inside the timing (one copy of its list): a paused
  // timer costs more than the call.
  for (auto _ : state) {
    app->era_pulls_in_flight.assign(1, open);
    ui::era::on_era_pull_all_missed(*app, token, id_of(7, 0x23));
  }
}
void BM_EraPullMissWithEightSiblingsStillOpen(benchmark::State& state) { era_pull_miss(state, 0); }
void BM_EraPullMissWithEightSiblingsEndingThePull(benchmark::State& state) { era_pull_miss(state, 7); }
BENCHMARK(BM_EraPullMissWithEightSiblingsStillOpen);
BENCHMARK(BM_EraPullMissWithEightSiblingsEndingThePull);

}  // namespace
