// The window hooks' hot paths: the wake-up instant with (nearly) every timer
// armed, the tick's intake of a thousand update reports, and the quit path's
// drain when no durable write is queued.

#include <benchmark/benchmark.h>

#include "base/clock.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qxd/orven_time.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using qorvat::ui::Screen;
using namespace std::chrono_literals;

std::unique_ptr<QorvatApp> make_app() {
  return qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
}

// Every timer but the label's (it needs another screen than the idle cadence).
void arm_timers(QorvatApp& app) {
  const auto now = app.clock().monotonic_now();
  app.caret_blink.next_toggle = now + 200ms;
  app.add_friend_busy = true;
  app.presence_ran_at = now;
  app.presence_refreshed_at = now;
  app.last_activity = now - 45s;
  app.contacts.resize(50);
  app.contacts.back().reachability_probe_at = now;
  app.handle_reply_awaited = true;
  app.call = qorvat::wave::WaveState{qorvat::wave::WavePhase::Active};
  app.call_answered = true;
  app.presence_question = qorvat::ui::PresenceQuestion{{}, now};
  app.drafts_dirty_since = now;
}

void BM_NextWakeOnReady(benchmark::State& state) {
  auto app = make_app();
  app->screen = Screen::ready();
  arm_timers(*app);
  for (auto _ : state) benchmark::DoNotOptimize(app->next_wake());
}
BENCHMARK(BM_NextWakeOnReady);

void BM_NextWakeOnTheDozenalPage(benchmark::State& state) {
  auto app = make_app();
  app->screen = Screen::settings(qorvat::ui::kDozenalPage);
  arm_timers(*app);
  app->dozenal_opened_at = qxd::OrvenTime::now(base::system_clock()) - 1'000'000'000'000;
  for (auto _ : state) benchmark::DoNotOptimize(app->next_wake());
}
BENCHMARK(BM_NextWakeOnTheDozenalPage);

// A thousand reports of an install in flight: progress mostly, notes, and
// failed checks and installs that log.
void BM_UpdateIntakeOfAThousand(benchmark::State& state) {
  auto app = make_app();
  auto tx = qorvat::ui::update_channel_sender(*app);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint64_t i = 0; i < 1'000; ++i) {
      switch (i % 8) {
        case 0: (void)tx.send(qorvat::network::updates::ReleaseNotes{"notes"}); break;
        case 1: (void)tx.send(qorvat::network::updates::CheckResult{0, std::unexpected(std::string("offline"))}); break;
        case 2: (void)tx.send(qorvat::network::updates::Failed{"hash mismatch"}); break;
        default: (void)tx.send(qorvat::network::updates::Progress{i, 1'000}); break;
      }
    }
    qorvat::ui::TickPass pass{app->clock().monotonic_now()};
    state.ResumeTiming();
    qorvat::ui::update_step(*app, pass);
    benchmark::DoNotOptimize(app->update_progress);
  }
}
BENCHMARK(BM_UpdateIntakeOfAThousand)->Unit(benchmark::kMicrosecond);

void BM_DrainWithNothingQueued(benchmark::State& state) {
  auto app = make_app();
  for (auto _ : state) qorvat::ui::drain_durable_writes(*app);
}
BENCHMARK(BM_DrainWithNothingQueued);

}  // namespace
