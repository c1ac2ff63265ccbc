// The fleet passes over many friends, nothing saved (no vault): a fold pass of
// 500 friends' fleet reports, each moving its friend's tip (so every contact
// is adopted again), and a roster adoption of 1,000 rows against 1,000
// friends, each row newer than its friend.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qorvat/app/ceremony/ceremony_owner.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/fleet/roster_adoption.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using namespace qorvat;

using qorvat::bench::id_of;

// An application holding `friends` friends whose ceremonies are complete:
// friend i has id id_of(i, 1), party id_of(i, 2) and handle proof id_of(i, 3).
std::unique_ptr<ui::QorvatApp> app_with_friends(std::uint32_t friends) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->contacts.reserve(friends);
  for (std::uint32_t i = 0; i < friends; ++i) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = id_of(i, 1);
    c.identity_key = id_of(i, 2);
    c.identity_hash = id_of(i, 3);
    c.clutch_state = types::ClutchState::Complete;
  }
  return app;
}

void BM_FoldPassOf500FriendReports(benchmark::State& state) {
  auto app = app_with_friends(500);
  std::vector<ui::FoldReport> reports;
  for (std::uint32_t i = 0; i < 500; ++i) {
    reports.push_back(ui::FoldReport{{id_of(i, 4), id_of(i, 5), id_of(i, 6)}, id_of(i, 3), 1, id_of(i, 7), true});
  }
  ui::apply_fold_reports(*app, reports);  // the first fold pins and adopts
  std::int64_t tip = 1;
  for (auto _ : state) {
    state.PauseTiming();
    ++tip;
    for (ui::FoldReport& r : reports) r.tip = tip;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::apply_fold_reports(*app, reports));
  }
}
BENCHMARK(BM_FoldPassOf500FriendReports)->Unit(benchmark::kMicrosecond);

// Every row names this device as the ceremony owner, so moving ownership
// after the pass (the program's own) finds nothing to move.
void BM_RosterAdoptionOf1000RowsAgainst1000Friends(benchmark::State& state) {
  auto app = app_with_friends(1000);
  app->history_seams.time_base_now = [] { return std::int64_t{1} << 60; };
  app->reassign_ceremony_owner = [](ui::AppState& a, std::string_view reason) { ui::reassign_ceremony_owner(a, reason); };
  const auto ours = app->services->device_keys()->ed25519_public_key();
  std::vector<zemk::RosterRow> rows(1000);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    rows[i].proof = id_of(i, 3);
    rows[i].party = id_of(i, 2);
    rows[i].device = id_of(i, 4);
    rows[i].owner = ours;
    rows[i].name = "a friend";
  }
  std::int64_t stamp = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++stamp;
    for (zemk::RosterRow& r : rows) r.updated = stamp;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::adopt_fleet_roster(*app, rows));
  }
}
BENCHMARK(BM_RosterAdoptionOf1000RowsAgainst1000Friends)->Unit(benchmark::kMicrosecond);

}  // namespace
