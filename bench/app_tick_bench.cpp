// The application's start and its per-pass tick: init's steps before the
// device keys at 1280 × 800 (fonts, chrome planes, widgets), an idle tick with
// nothing due, and the scrolling step with 200 conversation text boxes while
// the wheel feeds.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "allocation_count.hpp"

namespace {

using qorvat::ui::QorvatApp;

using qorvat::bench::allocations;

// An application whose device keys are present already (their derivation has
// its own benchmark), waking nothing and reaching no service.
std::unique_ptr<QorvatApp> make_app() {
  return qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
}

vimra::host::HostCtx window_ctx(vimra::text::TextRenderer* text) {
  vimra::host::HostCtx ctx;
  ctx.viewport = vimra::host::Viewport::of(1280, 800, 1.0f);
  ctx.text = text;
  return ctx;
}

void BM_InitAt1280x800(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto renderer = std::make_unique<vimra::text::TextRenderer>();
    auto app = make_app();
    vimra::host::HostCtx ctx = window_ctx(renderer.get());
    state.ResumeTiming();
    app->init(ctx);
    benchmark::DoNotOptimize(app->hit_ids.last());
    state.PauseTiming();
    app.reset();
    renderer.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitAt1280x800)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleTick(benchmark::State& state) {
  vimra::text::TextRenderer renderer;
  auto app = make_app();
  vimra::host::HostCtx ctx = window_ctx(&renderer);
  app->init(ctx);
  app->tick(ctx);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(app->tick(ctx));
  state.counters["allocs"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleTick);

// The scroll step alone: 200 conversation views (a box each, every fourth with a
// second), the wheel feeding a few units each frame, one box focused.
void BM_ScrollStepWith200Boxes(benchmark::State& state) {
  auto app = make_app();
  vimra::host::HostCtx ctx = window_ctx(nullptr);
  app->screen = qorvat::ui::Screen::conversation();
  for (std::uint16_t i = 0; i < 200; ++i) {
    qorvat::ui::ConversationView view;
    view.key[0] = static_cast<std::uint8_t>(i);
    view.key[1] = static_cast<std::uint8_t>(i >> 8);
    view.box = vimra::widgets::TextBox(static_cast<vimra::host::HitId>(1000 + i));
    view.box.width = 240;
    view.box.chars.assign(24, U'm');
    view.box.advances.assign(24, 9.0f);
    if (i % 4 == 0) view.second_box.emplace(static_cast<vimra::host::HitId>(2000 + i));
    app->conversation_views.push_back(std::move(view));
  }
  app->open_conversation = app->conversation_views[10].key;
  app->wheel_feed = true;
  app->pointer_hit_id = 1010;
  base::Clock::Monotonic now{};
  qorvat::ui::TickPass pass{now};
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    now += std::chrono::microseconds(16667);
    pass = qorvat::ui::TickPass{now};
    app->wheel_accumulated = 5;
    qorvat::ui::scroll_motion(*app, ctx, pass, 1.0f / 60.0f);
    benchmark::DoNotOptimize(app->wheel_steps);
  }
  state.counters["allocs"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrollStepWith200Boxes);

}  // namespace
