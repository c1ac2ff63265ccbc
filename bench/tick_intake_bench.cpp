// The tick's intake steps: the log viewer's poll reading 100 new records, the
// chrome backdrop's conversion of a 256 × 256 avatar, and the intake steps
// when nothing is pending.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "logging/log.hpp"
#include "qorvat/app/settings/audio_settings.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/ui/qorvat_app/chrome_notices.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"
#include "qorvat/app/fleet/pairing_signals.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;

std::unique_ptr<QorvatApp> make_app() {
  return qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
}

// The log goes to a folder of its own for the run, not the user's.
void private_log_folder() {
  static const bool done = [] {
    char name[] = "/tmp/qorvat-bench-XXXXXX";
    if (::mkdtemp(name) != nullptr) ::setenv("TMPDIR", name, 1);
    logging::clear_log();
    return true;
  }();
  (void)done;
}

void BM_LogViewerPoll100Records(benchmark::State& state) {
  private_log_folder();
  auto app = make_app();
  app->screen = qorvat::ui::Screen::settings(qorvat::ui::kDiagnosticsPage);
  app->log_viewer_open = true;
  logging::flush_log();
  app->log_bytes_read = logging::log_size();
  std::uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) logging::info("BENCH: record {}", {logging::LogValue::of_unsigned(n++)});
    logging::flush_log();
    app->log_next_poll = 0;
    qorvat::ui::TickPass pass{base::system_clock().monotonic_now()};
    state.ResumeTiming();
    qorvat::ui::log_viewer_poll(*app, pass);
  }
  state.counters["records"] = static_cast<double>(app->log_rows.size());
}
BENCHMARK(BM_LogViewerPoll100Records)->Iterations(400)->Unit(benchmark::kMicrosecond);

void BM_BackdropConversion256(benchmark::State& state) {
  const base::Bytes avatar(256 * 256 * 3, 0x5A);
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::rgb_to_canvas(avatar));
}
BENCHMARK(BM_BackdropConversion256)->Unit(benchmark::kMicrosecond);

// Attachment requests, redraw flag, vault report, file results and the save answer.
void BM_FiveIntakeStepsIdle(benchmark::State& state) {
  auto app = make_app();
  vimra::host::HostCtx ctx;
  qorvat::ui::TickPass pass{base::system_clock().monotonic_now()};
  for (auto _ : state) {
    qorvat::ui::screen_intake(*app, ctx, pass);
    qorvat::ui::save_result_intake(*app, pass);
    benchmark::DoNotOptimize(pass.dirty);
  }
}
BENCHMARK(BM_FiveIntakeStepsIdle);

// The other steps of this family on a screen where none has work: calibration,
// storage notices, chrome backdrop, pairing, log viewer and audio settings.
void BM_OtherIntakeStepsIdle(benchmark::State& state) {
  auto app = make_app();
  app->screen = qorvat::ui::Screen::ready();
  qorvat::ui::TickPass pass{base::system_clock().monotonic_now()};
  for (auto _ : state) {
    qorvat::ui::calibration_intake(*app, pass);
    qorvat::ui::storage_notices(*app, pass);
    qorvat::ui::chrome_backdrop(*app);
    qorvat::ui::pairing_signals(*app, pass);
    qorvat::ui::log_viewer_poll(*app, pass);
    qorvat::ui::audio_settings_intake(*app);
    benchmark::DoNotOptimize(pass.dirty);
  }
}
BENCHMARK(BM_OtherIntakeStepsIdle);

}  // namespace
