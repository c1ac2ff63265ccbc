// The pump's drains step on a tick where no worker has answered: every result
// channel looked at and found empty.

#include <benchmark/benchmark.h>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace {

void BM_DrainsStepWithNothingWaiting(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  // The query service's channels are there, as in the program; nobody answers.
  auto [query, ends] = qorvat::network::HandleQuery::without_workers(qorvat::network::kDefaultUdpPort);
  app->lookup.query = std::move(query);
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::app::pump_drains(*app));
  app->lookup.query.reset();
}
BENCHMARK(BM_DrainsStepWithNothingWaiting);

}  // namespace
