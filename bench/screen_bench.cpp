// The orb's decode from the embedded document, a hit rectangle over a whole
// 1920 × 1080 mask, and the screen layout metrics.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/ui/qorvat_app/orb/orb.hpp"
#include "qorvat/ui/qorvat_app/layout/screen_layout.hpp"
#include "vimra/host/hit.hpp"

namespace {

void BM_DecodeOrbAsset(benchmark::State& state) {
  const base::ByteView asset = qorvat::ui::orb_asset();
  for (auto _ : state) {
    auto orb = qorvat::ui::decode_orb_asset(asset);
    benchmark::DoNotOptimize(orb);
  }
  // The rate counts the bytes of the encoded document, not of the decoded pixels.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(asset.size()));
}
BENCHMARK(BM_DecodeOrbAsset);

void BM_FillHitRect1920x1080(benchmark::State& state) {
  constexpr std::size_t kW = 1920, kH = 1080;
  std::vector<vimra::host::HitId> cells(kW * kH);
  vimra::host::HitId id = 1;
  for (auto _ : state) {
    // The rectangle covers the entire mask, so each pass writes all 2,073,600 cells. The id
    // changes with every pass, so neighbouring passes never store the same value.
    vimra::host::fill_hit_rect(cells, kW, kH, 0, 0, kW, kH, id++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(cells.size() * sizeof(vimra::host::HitId)));
}
BENCHMARK(BM_FillHitRect1920x1080);

void BM_SplitLayoutAndInsetBox(benchmark::State& state) {
  vimra::host::Viewport viewport = vimra::host::Viewport::of(1920, 1080, 1.0f);
  float scroll = 0;
  for (auto _ : state) {
    const auto layout = qorvat::ui::layout::split_layout_metrics(viewport);
    auto box = qorvat::ui::layout::inset_box_metrics(layout, 64, scroll);
    benchmark::DoNotOptimize(box);
    // A moving scroll gives the box a new input, 0, 1, 2 and so on, so the compiler cannot work
    // the metrics out once and reuse them for every pass.
    scroll += 1;
  }
}
BENCHMARK(BM_SplitLayoutAndInsetBox);

}  // namespace
