// Job workers: jobs with empty bodies posted in bursts of 1,000, each burst
// timed until the worker has run its last job.

#include <benchmark/benchmark.h>

#include <latch>

#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

void BM_JobBurstsOf1000(benchmark::State& state) {
  const qorvat::app::JobWorker worker = qorvat::app::spawn_job_worker("bench-jobs");
  constexpr int kBurst = 1000;
  for (auto _ : state) {
    std::latch done(1);
    for (int i = 0; i < kBurst; ++i) worker.post([] {});
    worker.post([&done] { done.count_down(); });
    done.wait();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_JobBurstsOf1000)->UseRealTime();

// Four threads post bursts through their own copies at once.
void BM_JobBurstsFromFourThreads(benchmark::State& state) {
  static qorvat::app::JobWorker* worker = nullptr;
  if (state.thread_index() == 0) worker = new qorvat::app::JobWorker(qorvat::app::spawn_job_worker("bench-fan-in"));
  constexpr int kBurst = 1000;
  for (auto _ : state) {
    std::latch done(1);
    const qorvat::app::JobWorker copy = *worker;
    for (int i = 0; i < kBurst; ++i) copy.post([] {});
    copy.post([&done] { done.count_down(); });
    done.wait();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  if (state.thread_index() == 0) {
    delete worker;
    worker = nullptr;
  }
}
BENCHMARK(BM_JobBurstsFromFourThreads)->Threads(4)->UseRealTime();

}  // namespace
