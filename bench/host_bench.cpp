// The window host's input routes with the application behind them, on the
// in-memory shell: a pointer move (conversion, hit test, cursor choice and
// cursor change), a zoom step on a 1920 × 1080 window (viewport, chrome planes
// and hit mask cleared), and the line layout of a chrome label.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "bench_loop.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/chrome.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/text/renderer.hpp"

namespace {

namespace we = vimra::window_event;
using vimra::host::Host;

// The host opened on a 1920 × 1080 surface with the window at `rect`, and a
// chrome layer with a few widgets painted into its mask.
struct OpenHost {
  explicit OpenHost(vimra::DesktopRect rect) {
    app = std::make_unique<qorvat::ui::QorvatApp>(std::make_shared<qorvat::services::Services>(nullptr),
                                                  qorvat::ui::StartupFlags{},
                                                  qorvat::app::spawn_job_worker("bench-seal"),
                                                  qorvat::app::spawn_job_worker("bench-braid"));
    app->event_proxy = loop.fake.create_proxy();
    host = std::make_unique<Host>(*app, clock, [](vimra::ActiveLoop&) {});
    host->handle_event(loop, vimra::Resumed{});
    window = loop.fake.windows().at(0)->id;
    send(we::Resized{1920, 1080});
    app->pending_geometry = vimra::host::GeometryRequest{rect.x, rect.y, rect.width, rect.height};
    host->handle_event(loop, vimra::AboutToWait{});
    app->chrome.emplace(host->viewport(), 2, std::array<vimra::host::HitId, 4>{1, 2, 3, 4});
    vimra::host::fill_hit_rect(app->chrome->mask, 0, 0, 40, 40, 1);
    vimra::host::fill_hit_rect(app->chrome->mask, 100, 100, 300, 160, 300);
  }
  void send(vimra::WindowEvent::Payload payload) {
    host->handle_event(loop, vimra::WindowEvent{window, std::move(payload)});
  }

  qorvat::bench::BenchLoop loop{1920, 1080};
  base::ManualClock clock;
  std::unique_ptr<qorvat::ui::QorvatApp> app;
  std::unique_ptr<Host> host;
  vimra::WindowId window = 0;
};

void BM_PointerMove(benchmark::State& state) {
  OpenHost h({400, 200, 800, 600});
  // Between a widget and the chrome button, so the cursor changes every move.
  const double points[2][2] = {{400 + 150.0, 200 + 130.0}, {400 + 20.0, 200 + 20.0}};
  std::size_t i = 0;
  for (auto _ : state) {
    h.send(we::CursorMoved{points[i][0], points[i][1]});
    i ^= 1;
  }
}
BENCHMARK(BM_PointerMove);

void BM_ZoomStep(benchmark::State& state) {
  OpenHost h({0, 0, 1920, 1080});
  h.send(we::ModifiersChanged{vimra::kShellControl});
  const vimra::host::KeyEvent in = vimra::host::KeyEvent::character("+", false);
  const vimra::host::KeyEvent out = vimra::host::KeyEvent::character("-", false);
  bool zoom_in = true;
  for (auto _ : state) {
    h.send(we::KeyboardInput{zoom_in ? in : out});
    zoom_in = !zoom_in;
  }
  state.counters["width"] = h.host->viewport().width;
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMicrosecond);

void BM_ChromeLabelLayout(benchmark::State& state) {
  vimra::text::TextRenderer renderer;
  std::string paragraph;
  const char* words[] = {"friends", "talk", "directly", "over", "their", "own", "devices", "and", "every",
                         "message", "stays", "sealed", "in", "the", "vault"};
  for (int i = 0; i < 40; ++i) {
    if (i != 0) paragraph += ' ';
    paragraph += words[i % 15];
  }
  std::vector<std::string> lines;
  for (auto _ : state) {
    vimra::host::layout_chrome_label(lines, 0xFF13232C, paragraph, 300.0f, renderer, 14.0f);
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ChromeLabelLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
