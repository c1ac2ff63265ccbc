// Speed of the time base: a reading with a fit installed, alone and with four
// threads reading at once, and a refit over a full window of 64 samples.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qxd/orven_time.hpp"

namespace {

using qorvat::network::ClockSample;
using qorvat::network::TimeBase;

constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;

// The refit logs a line: the log goes to a folder of the benchmark's own.
void private_log_folder() {
  static const bool done = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("qorvat-time-base-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("TMPDIR", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

// 64 exchanges a minute apart with a slight drift and varying delays, ending now.
std::vector<ClockSample> window_of(std::int64_t now) {
  std::vector<ClockSample> s;
  for (std::int64_t i = 63; i >= 0; --i) {
    const std::int64_t mono = now - i * 60 * kSecond;
    s.push_back({mono, 1'700'000'000 * kSecond + mono / 50'000 + (i * 7'919) % 20'000, 40'000 + (i * 104'729) % 90'000});
  }
  return s;
}

TimeBase& fitted_time_base() {
  static TimeBase& tb = [] () -> TimeBase& {
    private_log_folder();
    static TimeBase t(base::system_clock());
    const auto samples = window_of(t.mono_ticks());
    t.fit_samples(samples, false);
    return t;
  }();
  return tb;
}

void BM_TimeBaseNow(benchmark::State& state) {
  TimeBase& tb = fitted_time_base();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tb.now(tb.mono_ticks()));
  }
}
BENCHMARK(BM_TimeBaseNow);
BENCHMARK(BM_TimeBaseNow)->Threads(4)->UseRealTime();

// The reading alone, at a monotonic count the caller already holds.
void BM_TimeBaseNowGivenMono(benchmark::State& state) {
  TimeBase& tb = fitted_time_base();
  const std::int64_t m = tb.mono_ticks();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tb.now(m));
  }
}
BENCHMARK(BM_TimeBaseNowGivenMono);
BENCHMARK(BM_TimeBaseNowGivenMono)->Threads(4)->UseRealTime();

// One new exchange into a full window: append, trim to 64, refit, install, log.
void BM_TimeBaseFitFullWindow(benchmark::State& state) {
  private_log_folder();
  TimeBase tb(base::system_clock());
  const std::int64_t now = tb.mono_ticks();
  tb.fit_samples(window_of(now), false);
  std::int64_t mono = now;
  for (auto _ : state) {
    mono += kSecond;
    const ClockSample next{mono, 1'700'000'000 * kSecond + mono / 50'000, 50'000};
    tb.fit_samples(std::span(&next, 1), false);
  }
  logging::clear_log();
}
BENCHMARK(BM_TimeBaseFitFullWindow);

// The fit computation alone over 64 samples.
void BM_TimeBaseFitSelect64(benchmark::State& state) {
  const auto samples = window_of(1'000'000 * kSecond);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qorvat::network::time_base_fit_select(samples));
  }
}
BENCHMARK(BM_TimeBaseFitSelect64);

}  // namespace
