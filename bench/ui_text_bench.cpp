// Interface-text lookup and dozenal number formatting.

#include <benchmark/benchmark.h>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace {

using namespace qorvat::text;

// A fixed text borrows its static string: no allocation.
void BM_UiTextFixedKey(benchmark::State& state) {
  for (auto _ : state) {
    UiText text = ui_text(ui_key<0>());
    benchmark::DoNotOptimize(text.view().data());
  }
}
BENCHMARK(BM_UiTextFixedKey);

void BM_UiTextKeyWithParameter(benchmark::State& state) {
  set_display_base(10);
  std::uint64_t n = 0;
  for (auto _ : state) {
    UiText text = ui_text(ui_key<80>(++n));
    benchmark::DoNotOptimize(text.view().data());
  }
  set_display_base(12);
}
BENCHMARK(BM_UiTextKeyWithParameter);

void BM_FormatCountDozenal(benchmark::State& state) {
  set_display_base(12);
  std::uint64_t n = 1'000'000;
  for (auto _ : state) {
    std::string text = format_count(++n);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_FormatCountDozenal);

}  // namespace
