// The chrome event hook's hot paths: a pointer move within one widget and onto
// another (the hover pass, on the You page), a character typed into a compose
// box of 2,000 characters (hook to return), and placing the persistent widgets
// in an unchanged window.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/text/renderer.hpp"

#include "app_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using qorvat::ui::Screen;
namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;

using Bench = qorvat::bench::AppBench;

void BM_PointerMoveWithinOneWidget(benchmark::State& state) {
  Bench b;
  b.frame();
  const auto& box = *b.app->pair_words_box;
  const float x = box.centre_x, y = box.centre_y;
  b.app->on_chrome_event(ce::PointerMoved{x, y}, b.ctx);
  float dx = 0;
  for (auto _ : state) {
    dx = dx == 0 ? 3.0f : 0.0f;
    benchmark::DoNotOptimize(b.app->on_chrome_event(ce::PointerMoved{x + dx, y}, b.ctx));
  }
}
BENCHMARK(BM_PointerMoveWithinOneWidget);

void BM_PointerMoveOntoAnotherWidgetOnTheYouPage(benchmark::State& state) {
  Bench b;
  b.app->screen = Screen::settings(0);
  b.frame();
  const auto& row = b.app->profile_rows.front().box;
  const float x = row.centre_x, y = row.centre_y;
  bool on = false;
  for (auto _ : state) {
    on = !on;
    benchmark::DoNotOptimize(b.app->on_chrome_event(ce::PointerMoved{on ? x : 5.0f, on ? y : 300.0f}, b.ctx));
  }
}
BENCHMARK(BM_PointerMoveOntoAnotherWidgetOnTheYouPage);

// Each pair is one character typed and taken back with Backspace; the time is per event.
void BM_CharacterIntoALongComposeBox(benchmark::State& state) {
  Bench b;
  b.app->identity.user_identity_seed.emplace(std::array<std::uint8_t, 32>{});
  b.app->open_conversation = std::array<std::uint8_t, 32>{};
  b.app->screen = Screen::conversation();
  std::string text;
  while (text.size() < 2000) text += "a few words of a long message ";
  text.resize(2000);
  b.app->compose_box->set_text(text, b.renderer);
  b.app->set_focus(b.app->compose_box->id);
  b.frame();
  std::int64_t redraws = 0;
  for (auto _ : state) {
    b.app->needs_redraw = false;
    b.app->on_chrome_event(ce::TextCommit{"e"}, b.ctx);
    redraws += b.app->needs_redraw;
    b.app->on_chrome_event(ce::Key{host::KeyEvent::named(host::NamedKey::backspace)}, b.ctx);
    redraws += b.app->needs_redraw;
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["needs_redraw"] = static_cast<double>(redraws);
  state.counters["per_event_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharacterIntoALongComposeBox);

void BM_PlaceWidgetsUnchanged(benchmark::State& state) {
  Bench b;
  qorvat::ui::place_widgets(*b.app, b.ctx);
  for (auto _ : state) qorvat::ui::place_widgets(*b.app, b.ctx);
}
BENCHMARK(BM_PlaceWidgetsUnchanged);

}  // namespace
