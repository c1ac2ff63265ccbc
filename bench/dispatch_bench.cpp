// The dispatcher to its last block (a dozenal key on the Conversation screen,
// the action itself left out), one wheel step on Ready and on a conversation
// under a hidden header (both blits), and re-anchoring the offsets on a zoom.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/driver/wheel.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"

#include "app_bench.hpp"

namespace {

using qorvat::ui::QorvatApp;
using qorvat::ui::Screen;
namespace host = vimra::host;

// The bench application with a conversation open, its view and a list longer than the window.
struct Bench : qorvat::bench::AppBench {
  void open_conversation() {
    std::array<std::uint8_t, 32> token{};
    token.fill(0x42);
    app->open_conversation = token;
    app->conversation_views.push_back({token, 500.0f, vimra::widgets::TextBox{}, std::nullopt});
    app->conversation_scroll_max = 100000;
    app->screen = Screen::conversation();
  }
};

void BM_DispatchToTheLastBlock(benchmark::State& state) {
  Bench b;
  b.open_conversation();
  std::uint64_t taken = 0;
  b.app->dispatch_seams.conversation_press = [&taken](QorvatApp&, host::HitId, host::HostCtx&) {
    ++taken;
    return true;
  };
  const host::HitId key = static_cast<host::HitId>(b.app->blocks.dozenal_key_hit_base + 11);
  for (auto _ : state) benchmark::DoNotOptimize(b.app->dispatch_action(key, 0, b.ctx));
  if (taken == 0) state.SkipWithError("the press never reached the conversation's blocks");
}
BENCHMARK(BM_DispatchToTheLastBlock);

void BM_ScrollByOnReady(benchmark::State& state) {
  Bench b;
  b.app->screen = Screen::ready();
  b.app->ready_scroll_max = 100000;
  b.app->ready_scroll = 50000;
  std::int64_t amount = 8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qorvat::ui::scroll_by(*b.app, b.ctx, amount, false, false));
    amount = -amount;
    b.app->pending_scroll = 0;
  }
}
BENCHMARK(BM_ScrollByOnReady);

void BM_ScrollByOnAConversationUnderItsHeader(benchmark::State& state) {
  Bench b;
  b.open_conversation();
  b.app->conversation_views.back().scroll = 50000;
  for (int i = 0; i < 8; ++i) qorvat::ui::scroll_by(*b.app, b.ctx, -8, false, false);  // hides the header
  std::int64_t amount = -8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qorvat::ui::scroll_by(*b.app, b.ctx, amount, false, false));
    amount = -amount;
    b.app->pending_scroll = 0;
  }
}
BENCHMARK(BM_ScrollByOnAConversationUnderItsHeader);

void BM_RescaleForZoom(benchmark::State& state) {
  Bench b;
  b.app->screen = Screen::ready();
  b.app->ready_scroll = 4000;
  float ratio = 1.03125f;
  for (auto _ : state) {
    b.app->rescale_for_zoom(b.ctx, ratio, 400.0f, 300.0f);
    ratio = 1.0f / ratio;
    benchmark::DoNotOptimize(b.app->ready_scroll);
  }
}
BENCHMARK(BM_RescaleForZoom);

}  // namespace
