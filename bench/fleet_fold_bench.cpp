// A fold pass over 500 friends' fleet reports, each moving its friend's tip
// (so every contact is adopted again); no vault, so nothing is saved.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/protocol/fleet_folds.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/app_doubles.hpp"
#include "bench_ids.hpp"

namespace {

using namespace qorvat;

using qorvat::bench::id_of;

void BM_FoldPassOf500FriendReports(benchmark::State& state) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  std::vector<ui::FoldReport> reports;
  for (std::uint32_t i = 0; i < 500; ++i) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = id_of(i, 1);
    c.identity_key = id_of(i, 2);
    c.identity_hash = id_of(i, 3);
    c.clutch_state = types::ClutchState::Complete;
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

}  // namespace
