// An answered call starts the audio engine through the program's own start-up:
// two friends on 127.0.0.1, each with its network thread; B answers A's call,
// both engines come up on their threads, A's microphone (the device side's
// capture chunks, as the audio device hands them to the bridge) leaves as
// sealed media on A's network socket and B's engine opens it; hang-up ends
// both engines with their end lines.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "call_friends.hpp"

#include "base/testing/eventually.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/mod.hpp"

namespace qorvat::testing {
namespace {

namespace conv = conversation;
namespace calls = ui::wave_ui;
using wave::WavePhase;

class WaveEngineStart : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    for (Peer* p : {&a, &b}) {
      ready_for_calls(*p, [this, p]() -> std::expected<std::filesystem::path, std::string> {
        return root() / ("run-" + std::to_string(p->tag));
      });
    }
  }

  bool until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }
  static bool logged(std::string_view prefix, std::size_t n = 1) {
    return base::testing::eventually([&] { return log_lines_starting(std::string(prefix)).size() >= n; });
  }

  void answered_call() {
    calls::dial_wave(*a.app, 0);
    ASSERT_TRUE(until([&] { return b.app->call && b.app->call->phase == WavePhase::Ringing; }));
    calls::answer_wave(*b.app);
    ASSERT_TRUE(until([&] { return a.app->call && a.app->call->phase == WavePhase::Active; }));
  }

  // What the audio device hands the bridge: the last `n` 5 ms chunks of a
  // 1 kHz sine, stamped on the machine's time base.
  void capture(Peer& p, int n) {
    const std::int64_t start = network::process_time_base().now_ticks() -
                               wave::samples_to_ticks(n * static_cast<std::int64_t>(wave::kFrameSamples));
    for (int c = 0; c < n; ++c) {
      wave::CaptureChunk chunk;
      chunk.frame_position = position;
      chunk.hal_time = start + wave::samples_to_ticks(c * static_cast<std::int64_t>(wave::kFrameSamples));
      for (std::size_t i = 0; i < wave::kFrameSamples; ++i) {
        const double t = static_cast<double>(position + static_cast<std::int64_t>(i)) / 48'000.0;
        const double v = 256.0 * 4000.0 * std::sin(2 * std::numbers::pi * 1000.0 * t);
        chunk.samples.push_back(static_cast<std::int32_t>(std::lround(v)));
      }
      position += static_cast<std::int64_t>(wave::kFrameSamples);
      p.app->services->audio_bridge().push_capture_chunk(std::move(chunk));
    }
  }

  Peer a, b;
  std::int64_t position = 0;
};

TEST_F(WaveEngineStart, AnAnsweredCallsEnginesRunAndTheVoiceReachesThePeer) {
  answered_call();
  for (Peer* p : {&a, &b}) {
    SCOPED_TRACE(int(p->tag));
    ASSERT_TRUE(p->app->call->engine);
    const std::shared_ptr<wave::EngineThread>& thread = p->app->call->engine->thread;
    ASSERT_TRUE(thread);
    const std::scoped_lock lock(thread->mu);
    ASSERT_TRUE(thread->thread && thread->thread->joinable()) << "the engine runs on its own thread";
  }
  ASSERT_TRUE(logged("WAVE: engine up — tx c>e")) << "the caller's engine";
  ASSERT_TRUE(logged("WAVE: engine up — tx e>c")) << "the answerer's engine";
  EXPECT_EQ(log_lines_starting("WAVE: engine thread spawn failed").size(), 0u);

  const wave::CallScreenSlots& heard = b.app->services->call_screen();
  EXPECT_EQ(heard.peer_tier.get(), std::nullopt) << "nothing heard before A's microphone delivers";
  capture(a, 40);
  // B's engine names the tier of each media datagram it opened with A's chain.
  ASSERT_TRUE(until([&] { return heard.peer_tier.get() == std::optional<std::uint8_t>(0); }))
      << "A's sealed windows left on A's socket and B's engine opened them";
  EXPECT_EQ(a.app->services->call_screen().own_tier.get(), std::optional<std::uint8_t>(0));

  // The hang-up's row carries a stamp of its own (the offer's is taken).
  clock.advance(std::chrono::seconds(2));
  calls::hangup_wave(*a.app);
  ASSERT_TRUE(until([&] { return !b.app->call; })) << "B hears the hang-up";
  ASSERT_TRUE(logged("WAVE: engine down — ", 2)) << "both engines ended with their end lines";
  ASSERT_TRUE(logged("WAVE: ladder — ended 16 kbps", 2));
  const std::vector<std::string> down = log_lines_starting("WAVE: engine down — ");
  const auto sealed = [](const std::string& l) { return !l.starts_with("WAVE: engine down — 0 pkts out"); };
  const auto opened = [](const std::string& l) { return l.find(" pkts out, 0 in") == std::string::npos; };
  EXPECT_TRUE(std::ranges::any_of(down, sealed)) << "A's engine sealed its windows";
  EXPECT_TRUE(std::ranges::any_of(down, opened)) << "B's engine opened them";
}

TEST_F(WaveEngineStart, QuittingDuringACallEndsTheEngineBeforeTheProgramGoes) {
  answered_call();
  ASSERT_TRUE(logged("WAVE: engine up — ", 2));
  stop(a);
  EXPECT_EQ(log_lines_starting("WAVE: engine down — ").size(), 1u) << "A's quit waited for its engine's end";
}

}  // namespace
}  // namespace qorvat::testing
