// The UI thread over a scripted minute at 1920 × 1080: 1,000 contacts, the
// open conversation of 10,000 rows, a tick every displayed frame with typing in
// the compose box and the wheel scrolling the rows, and a frame drawn whenever
// a tick asks. Reports the ticks' own profile (p50, p99, max, the slowest step)
// beside the frames' time; the lead runs it in the release tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/duration_histogram.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "vimra/host/chrome_event.hpp"

#include "app_bench.hpp"
#include "numbered_contacts.hpp"

namespace {

namespace ce = vimra::host::chrome_event;
using namespace std::chrono_literals;

constexpr std::uint32_t kW = 1920, kH = 1080;
constexpr std::size_t kContacts = 1'000;
constexpr std::size_t kRows = 10'000;
constexpr int kTicks = 60 * 60;  // one minute at one tick a frame

// 1,000 contacts, the first one's conversation of 10,000 rows open.
void fill(qorvat::ui::QorvatApp& app) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x11);
  app.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
  const auto own = *qorvat::types::party_id(app.identity, false);
  for (std::uint32_t n = 0; n < kContacts; ++n) {
    qorvat::types::Contact& c = qorvat::bench::add_numbered_contact(app, n);
    c.published_name = "Friend " + std::to_string(n);
    c.chain_woven = true;
  }
  auto conv = qorvat::session::contact_conversation(app.contacts.front(), own);
  std::int64_t t = 1'000'000;
  for (std::size_t i = 0; conv.rows.size() < kRows; ++i) {
    qorvat::conversation::MessageRow& r = conv.rows.emplace_back();
    r.timestamp = t += 1000;
    r.is_outgoing = i % 3 == 0;
    r.delivered = true;
    r.content = "Message number " + std::to_string(i) + " with a few more words to wrap now and then";
  }
  app.conversations.push_back(std::move(conv));
  app.open_conversation = app.conversations.back().token;
  app.screen = qorvat::ui::Screen::conversation();
}

double ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ScriptedMinute(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    qorvat::bench::AppBench b(kW, kH);
    fill(*b.app);
    b.frame();
    base::DurationHistogram frames;
    state.ResumeTiming();
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i) {
      next += qorvat::app::kFrameInterval;
      std::this_thread::sleep_until(next);
      if (i % 10 == 0) b.app->on_chrome_event(ce::TextCommit{"a"}, b.ctx);
      if (i % 30 == 15) b.app->on_chrome_event(ce::Wheel{false, 0.0f, i % 60 < 30 ? -3.0f : 3.0f}, b.ctx);
      if (b.app->tick(b.ctx)) {
        const auto start = std::chrono::steady_clock::now();
        b.frame();
        frames.add(std::chrono::steady_clock::now() - start);
      }
    }
    state.PauseTiming();
    const qorvat::app::TickProfile& p = b.app->tick_profile;
    const qorvat::app::TickFigures f = qorvat::app::tick_figures(p.all, p.slowest_step);
    state.counters["tick_p50_ms"] = ms(f.p50);
    state.counters["tick_p99_ms"] = ms(f.p99);
    state.counters["tick_max_ms"] = ms(f.max);
    state.counters["frames"] = static_cast<double>(frames.count());
    state.counters["frame_p99_ms"] = ms(frames.quantile(990));
    state.counters["frame_max_ms"] = ms(frames.max());
    std::printf("ticks %llu, slowest step: %s\n", static_cast<unsigned long long>(p.all.count()),
                f.slowest_step.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScriptedMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
