// Speed of the document format library's hot paths.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qxd/debug_text.hpp"
#include "qxd/ewe.hpp"
#include "qxd/orven_time.hpp"

namespace {

std::vector<std::uint64_t> mixed_numbers(std::size_t n) {
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> v(n);
  for (auto& x : v) x = rng() >> (rng() % 64);
  return v;
}

void BM_WriteEweReusedBuffer(benchmark::State& state) {
  auto nums = mixed_numbers(4096);
  base::Bytes out;
  out.reserve(nums.size() * 9);
  for (auto _ : state) {
    out.clear();
    for (auto x : nums) qxd::append_ewe(out, x);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nums.size()));
}
BENCHMARK(BM_WriteEweReusedBuffer);

void BM_DebugTextFloat(benchmark::State& state) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<double> v(1024);
  for (auto& x : v) x = d(rng);
  std::string out;
  for (auto _ : state) {
    for (double x : v) {
      out.clear();
      qxd::append_debug_float(out, x);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_DebugTextFloat);

// Values as documents mostly hold them: few significant digits.
void BM_DebugTextShortFloat(benchmark::State& state) {
  std::mt19937_64 rng(10);
  std::vector<double> v(1024);
  for (auto& x : v) x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000) - 1000000) / 64.0;
  std::string out;
  for (auto _ : state) {
    for (double x : v) {
      out.clear();
      qxd::append_debug_float(out, x);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_DebugTextShortFloat);

void BM_ToDatetime(benchmark::State& state) {
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> v(1024);
  for (auto& x : v) x = static_cast<std::int64_t>(rng());
  for (auto _ : state) {
    for (auto t : v) benchmark::DoNotOptimize(qxd::OrvenTime::e6(t).to_datetime_opt());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_ToDatetime);

}  // namespace
