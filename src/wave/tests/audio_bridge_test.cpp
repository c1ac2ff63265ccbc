// The audio bridge from the engine's side: the render queue's order, late and
// duplicate frames and its cap, the jitter controller, the connect sweep, the
// mic level rule and the queues the device side fills.

#include <gtest/gtest.h>

#include <numeric>

#include "qorvat/wave/audio_bridge.hpp"

namespace qorvat::wave {
namespace {

// Each sample carries the same value, so one sample read back from a pull or a drained frame tells
// which pushed frame it came from.
std::vector<std::int16_t> frame_of(std::int16_t value, std::size_t n = kFrameSamples) {
  return std::vector<std::int16_t>(n, value);
}

// Everything queued, in the order the playback side would find it.
std::vector<RenderFrame> drain(AudioBridge& bridge) {
  std::vector<RenderFrame> played;
  // The buffer spans one frame more than a full queue. A pull hands over just the frames that end
  // inside its range, so frames pushed with wide gaps between them could stay in the queue and be
  // absent from the result.
  std::vector<std::int16_t> scratch(kRenderQueueCap * kFrameSamples + kFrameSamples);
  const auto start = bridge.render_start(1);
  // A missing start position skips the pull, and the caller gets an empty list.
  if (start) bridge.pull_render(*start, scratch, played);
  return played;
}

std::vector<std::int64_t> positions(const std::vector<RenderFrame>& frames) {
  std::vector<std::int64_t> out;
  for (const RenderFrame& f : frames) out.push_back(f.position);
  return out;
}

TEST(RenderQueue, OutOfOrderPushesComeOutAscending) {
  AudioBridge bridge;
  // The value of each frame equals its position, so the last loop can show that sorting moved the
  // samples together with their positions. The range 960 down to -240 fits in 16 bits.
  for (std::int64_t p : {960, -240, 480, 0, 240, 720}) bridge.push_render_frame(p, frame_of(static_cast<std::int16_t>(p)));
  EXPECT_EQ(bridge.render_queue_stats().queued, 6u);
  const auto played = drain(bridge);
  EXPECT_EQ(positions(played), (std::vector<std::int64_t>{-240, 0, 240, 480, 720, 960}));
  for (const RenderFrame& f : played) EXPECT_EQ(f.samples.front(), static_cast<std::int16_t>(f.position));
}

TEST(RenderQueue, TheSamePositionTwiceKeepsTheFirstUncounted) {
  AudioBridge bridge;
  // The two frames differ in value alone, so reading 1 back proves that the second push neither
  // replaced nor joined the first.
  bridge.push_render_frame(480, frame_of(1));
  bridge.push_render_frame(480, frame_of(2));
  const RenderQueueStats stats = bridge.render_queue_stats();
  EXPECT_EQ(stats.queued, 1u);
  EXPECT_EQ(stats.late, 0u);
  const auto played = drain(bridge);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].samples.front(), 1);
}

TEST(RenderQueue, AFrameEndingAtOrBelowTheFloorIsLate) {
  // A frame covers position up to position + 240, with the end excluded. Against a floor of 1000,
  // position 760 ends at 1000 and has nothing left to play, while 761 ends at 1001 and still has
  // one sample.
  struct Case {
    const char* what;
    std::int64_t position;
    bool late;
  } cases[] = {
      {"ends below the floor", 1000 - 241, true},
      {"ends at the floor", 1000 - 240, true},
      {"ends one past the floor", 1000 - 239, false},
      {"starts at the floor", 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bridge per case keeps the late count of one row out of the next.
    AudioBridge bridge;
    bridge.set_playout_floor(1000);
    bridge.push_render_frame(c.position, frame_of(3));
    const RenderQueueStats stats = bridge.render_queue_stats();
    EXPECT_EQ(stats.late, c.late ? 1u : 0u);
    EXPECT_EQ(stats.queued, c.late ? 0u : 1u);
  }
}

TEST(RenderQueue, WhileARestartIsPendingTheOldFloorCountsForNothing) {
  AudioBridge bridge;
  // With this floor a frame at 0 ends at 240 and would be late. The raised restart suspends that
  // test until take_restart, after which the frame at 240, ending at 480, is late against the same
  // floor.
  bridge.set_playout_floor(48'000);
  bridge.raise_restart();
  bridge.push_render_frame(0, frame_of(3));
  // In this initializer the jitter target comes first, the queued count second and the late count
  // last.
  EXPECT_EQ(bridge.render_queue_stats(), (RenderQueueStats{1, 1, 0, 0}));
  EXPECT_TRUE(bridge.take_restart());
  bridge.push_render_frame(240, frame_of(3));
  EXPECT_EQ(bridge.render_queue_stats().late, 1u);
}

TEST(RenderQueue, BeforeAnyPlayoutEveryPositionIsTaken) {
  AudioBridge bridge;
  bridge.push_render_frame(std::numeric_limits<std::int64_t>::min(), frame_of(1));
  // The end of this frame, max - 10 + 240, does not fit in a signed 64-bit integer, so the push
  // has to cope with a position whose end cannot be represented.
  bridge.push_render_frame(std::numeric_limits<std::int64_t>::max() - 10, frame_of(1));
  EXPECT_EQ(bridge.render_queue_stats(), (RenderQueueStats{1, 2, 0, 0}));
}

TEST(RenderQueue, TheCapDropsTheOldestAndCountsItLate) {
  AudioBridge bridge;
  // Positions start at 240, which leaves 0 free for a frame older than the whole queue. The loop
  // fills the queue exactly to its cap, so nothing is dropped yet.
  for (std::size_t i = 0; i < kRenderQueueCap; ++i) {
    bridge.push_render_frame(static_cast<std::int64_t>(i + 1) * 240, frame_of(1));
  }
  EXPECT_EQ(bridge.render_queue_stats().late, 0u);
  bridge.push_render_frame(0, frame_of(2));  // older than all: it is the one dropped
  // This push is the newest and evicts the frame at 240, the second one counted late. The queue
  // then runs from 480 to (cap + 1) * 240, which is again exactly cap frames.
  bridge.push_render_frame(static_cast<std::int64_t>(kRenderQueueCap + 1) * 240, frame_of(3));
  const RenderQueueStats stats = bridge.render_queue_stats();
  EXPECT_EQ(stats.queued, kRenderQueueCap);
  EXPECT_EQ(stats.late, 2u);
  const auto played = drain(bridge);
  ASSERT_EQ(played.size(), kRenderQueueCap);
  EXPECT_EQ(played.front().position, 2 * 240);
  EXPECT_EQ(played.back().position, static_cast<std::int64_t>(kRenderQueueCap + 1) * 240);

  bridge.push_render_frame(10 * 240, frame_of(1));
  bridge.clear_render_frames();
  EXPECT_EQ(bridge.render_queue_stats().queued, 0u);
}

TEST(RenderQueue, APullCopiesWhatCoversTheRangeAndKeepsAFrameThatRunsPastIt) {
  AudioBridge bridge;
  bridge.push_render_frame(0, frame_of(5));
  bridge.push_render_frame(480, frame_of(7));  // a gap of one frame before it
  std::vector<RenderFrame> played;
  // The buffer starts at -1 so that a zero in the gap can only have been written by the pull. The
  // 600 samples take all 240 of the first frame, 240 of silence and the first 120 of the frame at
  // 480, hence 360 covered.
  std::vector<std::int16_t> out(600, -1);
  const RenderPull pull = bridge.pull_render(0, out, played);
  EXPECT_EQ(pull.covered, 240u + 120u);
  EXPECT_EQ(pull.queued, 1u) << "the frame at 480 runs past 600";
  // A frame reaches the played list only when its last sample has been pulled; until then it stays
  // queued so that the next pull can continue it.
  EXPECT_EQ(positions(played), std::vector<std::int64_t>{0});
  EXPECT_EQ(out[239], 5);
  EXPECT_EQ(out[240], 0);
  EXPECT_EQ(out[479], 0);
  EXPECT_EQ(out[480], 7);
  EXPECT_EQ(out[599], 7);

  std::vector<std::int16_t> rest(240);
  // This range starts 120 samples into the frame at 480 and gets its remaining 120. The played
  // list is appended to, not cleared, so position 0 from the first pull is still in front.
  EXPECT_EQ(bridge.pull_render(600, rest, played).covered, 120u);
  EXPECT_EQ(rest[119], 7);
  EXPECT_EQ(rest[120], 0);
  EXPECT_EQ(positions(played), (std::vector<std::int64_t>{0, 480}));
}

TEST(RenderQueue, AFramePastWhenItIsPulledCountsLate) {
  AudioBridge bridge;
  bridge.push_render_frame(0, frame_of(5));
  std::vector<RenderFrame> played;
  std::vector<std::int16_t> out(240);
  // The frame covers 0 to 239 and the pull begins at 240, so there is nothing to copy. It leaves
  // the queue as late and is kept out of the played list, even though no playout floor was set.
  EXPECT_EQ(bridge.pull_render(240, out, played).covered, 0u);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(bridge.render_queue_stats(), (RenderQueueStats{1, 0, 0, 1}));
}

// The controller's target after `updates` calls with `lost`, from a ring whose
// bits are all `ring_lost`, a zero integrator and cursor 0.
struct JitterRun {
  std::uint64_t target = 0;
  float integrator = 0;
};
// The ring, cursor and integrator belong to the caller and are updated through references, so they
// must live across the whole loop. Zero updates would return a target of 0, which is no real
// controller result.
JitterRun run_jitter(AudioBridge& bridge, bool ring_lost, bool lost, int updates, std::uint64_t floor) {
  LossRing ring;
  ring.fill(ring_lost ? ~std::uint64_t{0} : 0);
  std::uint8_t cursor = 0;
  JitterRun run;
  for (int i = 0; i < updates; ++i) run.target = bridge.update_jitter_target(ring, cursor, run.integrator, lost, floor);
  return run;
}

TEST(JitterTarget, ReadsOneBeforeTheFirstUpdate) {
  AudioBridge bridge;
  EXPECT_EQ(bridge.jitter_target(), 1u);
  EXPECT_EQ(bridge.render_queue_stats().jitter_target, 1u);
}

TEST(JitterTarget, CleanAndLossyRings) {
  // Targets are held between 1 and 24. Floor 0 with a clean ring gives 1, and floor 16 with every
  // slot lost sums to 16 + 0.09 + 9, which rounds to 25 and is cut to 24.
  struct Case {
    const char* what;
    bool ring_lost, lost;
    int updates;
    std::uint64_t floor, target;
  } cases[] = {
      {"256 clean slots, floor 0", false, false, 256, 0, 1},
      {"256 clean slots, floor 1", false, false, 256, 1, 1},
      {"256 clean slots, floor 8", false, false, 256, 8, 8},
      {"256 clean slots, floor 24", false, false, 256, 24, 24},
      // A jitter step of 9 with an integrator of 0.09: round(1 + 0.09 + 9).
      {"every slot lost, one update", true, true, 1, 1, 10},
      {"every slot lost, floor 8", true, true, 1, 8, 17},
      {"every slot lost, floor 16", true, true, 1, 16, 24},
      // One lost slot of 256: p = 1/256, step log2(2) = 1; round(1 + 0.01 + 1).
      {"the first loss in a clean ring", false, true, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The published target belongs to the bridge, so each case needs a new one to be sure it reads
    // its own result.
    AudioBridge bridge;
    EXPECT_EQ(run_jitter(bridge, c.ring_lost, c.lost, c.updates, c.floor).target, c.target);
    EXPECT_EQ(bridge.jitter_target(), c.target) << "published";
  }
}

TEST(JitterTarget, EveryWindowLostClimbsToTwentyFourAndStays) {
  AudioBridge bridge;
  LossRing ring;
  ring.fill(~std::uint64_t{0});
  std::uint8_t cursor = 0;
  float integrator = 0;
  std::uint64_t last = 0;
  // Zero means the target has not reached 24 yet, which is why the loop counts its updates from 1.
  int reached = 0;
  for (int i = 1; i <= 400; ++i) {
    const std::uint64_t t = bridge.update_jitter_target(ring, cursor, integrator, true, 1);
    // The first update already gives round(1 + 0.09 + 9) = 10, and with each window lost the
    // integrator can only push the target up from there.
    EXPECT_GE(t, 10u);
    EXPECT_GE(t, last) << "update " << i;
    last = t;
    if (t == 24 && reached == 0) reached = i;
  }
  // 0.09 a step: the rounded sum passes 23.5 after about 150 updates.
  EXPECT_GE(reached, 148);
  // The target rounds to 24 once 1 + integrator + 9 reaches 23.5, so the integrator needs 13.5, or
  // 150 steps of 0.09. Two updates either way allow for the float sum drifting.
  EXPECT_LE(reached, 152);
  EXPECT_EQ(last, 24u);
  // Unlimited, 400 steps of 0.09 would bring the integrator to 36. The bound keeps a long loss
  // from storing more than the target can use.
  EXPECT_LE(integrator, 24.0f);
  EXPECT_EQ(cursor, static_cast<std::uint8_t>(400 % 256)) << "the cursor wraps";
}

TEST(JitterTarget, TheRingForgetsLossesAfter256Windows) {
  AudioBridge bridge;
  LossRing ring{};
  std::uint8_t cursor = 0;
  float integrator = 0;
  // The cursor is one byte and the ring has 256 bits, so this pass writes each slot once and
  // brings the cursor back to 0. The second pass then overwrites those same slots with clean
  // windows.
  for (int i = 0; i < 256; ++i) bridge.update_jitter_target(ring, cursor, integrator, true, 1);
  EXPECT_EQ(ring, (LossRing{~0ull, ~0ull, ~0ull, ~0ull}));
  for (int i = 0; i < 256; ++i) bridge.update_jitter_target(ring, cursor, integrator, false, 1);
  EXPECT_EQ(ring, LossRing{});
  EXPECT_EQ(cursor, 0);
}

TEST(JitterTargetDeathTest, AFloorAbove24EndsTheProcess) {
  // This style runs the test binary again for the child process instead of continuing from a bare
  // fork, so threads in the parent cannot upset it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AudioBridge bridge;
  LossRing ring{};
  std::uint8_t cursor = 0;
  float integrator = 0;
  // 25 is the first floor refused; the table of clean rings shows 24 still accepted.
  EXPECT_DEATH(bridge.update_jitter_target(ring, cursor, integrator, false, 25), "floor");
}

TEST(ConnectSweep, TheTableMatchesItsFormula) {
  const auto sweep = connect_sweep();
  ASSERT_EQ(sweep.size(), 48'000u);
  // Both calls must return the same storage, which also lets a bridge or a test keep a view of the
  // sweep without copying it.
  EXPECT_EQ(sweep.data(), connect_sweep().data()) << "built once";
  // Pinned from the formula evaluated independently in double precision.
  std::int64_t weighted = 0, magnitude = 0;
  for (std::size_t n = 0; n < sweep.size(); ++n) {
    // Weighting by index makes the sum depend on order, so swapped samples show here though they
    // leave the magnitude unchanged. The 64-bit type is needed, as 48,000 weighted samples can
    // exceed 32 bits.
    weighted += static_cast<std::int64_t>(n + 1) * sweep[n];
    magnitude += std::abs(static_cast<std::int32_t>(sweep[n]));
  }
  EXPECT_EQ(weighted, 2'117'279'720);
  EXPECT_EQ(magnitude, 353'961'544);
  EXPECT_EQ(*std::max_element(sweep.begin(), sweep.end()), 11585);
  EXPECT_EQ(*std::min_element(sweep.begin(), sweep.end()), -11585);
  struct Sample {
    std::size_t n;
    std::int16_t value;
  } samples[] = {
      {0, 0}, {1, 15}, {4, 61}, {1000, 11451}, {24000, -1490},
      {26432, 9803},   // 9802.500015: half away from zero, not truncated
      {25886, -154},   // -153.500033
      {47999, 0},
  };
  for (const Sample& s : samples) EXPECT_EQ(sweep[s.n], s.value) << "sample " << s.n;
}

TEST(ConnectSweep, ASecondStartDropsTheRestOfTheFirst) {
  AudioBridge bridge;
  const auto sweep = connect_sweep();
  // A thousand samples are taken first so that the second start finds a sweep partly played.
  // 47,000 remain, and the restart must replace them instead of queueing 48,000 behind them.
  bridge.start_connect_sweep(sweep);
  std::vector<std::int16_t> out(1000);
  ASSERT_EQ(bridge.take_sweep(out), 1000u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), sweep.begin()));
  EXPECT_EQ(bridge.sweep_samples_left(), 47'000u);

  bridge.start_connect_sweep(sweep);
  EXPECT_EQ(bridge.sweep_samples_left(), 48'000u);
  ASSERT_EQ(bridge.take_sweep(out), 1000u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), sweep.begin())) << "from its first sample again";

  // The array outlives both takes, so the test holds whether or not the bridge copies the samples.
  // The second take returns 0 because a finished sweep does not repeat.
  const std::int16_t tail[] = {4, 5, 6};
  bridge.start_connect_sweep(tail);
  EXPECT_EQ(bridge.take_sweep(out), 3u);
  EXPECT_EQ(out[2], 6);
  EXPECT_EQ(bridge.take_sweep(out), 0u);
}

TEST(MicLevel, RisesHalfwayAndFallsAnEighth) {
  // Rows form one chain: each level is computed from the level the row before left, so they cannot
  // be reordered or removed on their own.
  struct Step {
    std::int16_t sample;  // every sample of the frame (the sign does not matter)
    std::int64_t level;
  } steps[] = {
      {1000, 500},    // (0 + 1000) >> 1
      {-1000, 750},   // (500 + 1000) >> 1
      {0, 656},       // (7 * 750 + 0) >> 3
      {656, 656},     // equal: the falling rule, unchanged
      {-8, 575},      // (7 * 656 + 8) >> 3
  };
  AudioBridge bridge;
  EXPECT_EQ(bridge.mic_level(), 0);
  for (const Step& s : steps) {
    EXPECT_EQ(bridge.update_mic_level(frame_of(s.sample)), s.level) << s.sample;
    EXPECT_EQ(bridge.mic_level(), s.level);
  }
  const std::int16_t mixed[] = {3, -5, 0, 9};  // mean absolute 17 / 4 = 4
  // The level stands at 575 after the table and the mean of 4 is lower, so the falling rule
  // applies: (4025 + 4) >> 3 = 503.
  EXPECT_EQ(bridge.update_mic_level(mixed), (7 * 575 + 4) >> 3);
}

TEST(AudioBridge, WithoutADeviceSideEveryDeviceFieldKeepsItsStart) {
  AudioBridge bridge;
  EXPECT_EQ(bridge.audio_route_label(), "");
  EXPECT_EQ(bridge.audio_input_label(), "");
  EXPECT_EQ(bridge.audio_route_gain(), RouteGain{});
  EXPECT_EQ(bridge.mic_sensitivity(), std::nullopt);
  EXPECT_TRUE(bridge.take_capture_chunks().empty());
  const OutputLatency latency = bridge.take_output_latency();
  EXPECT_EQ(latency.count, 0);
  EXPECT_EQ(latency.sum, 0);
  EXPECT_FALSE(bridge.take_mic_up());
  const AudioPending events = bridge.take_ui_audio_events();
  EXPECT_FALSE(events.route);
  EXPECT_TRUE(events.volumes.empty());
}

TEST(AudioBridge, TheCaptureQueueKeepsTheNewestChunks) {
  AudioBridge bridge;
  // Three chunks more than the cap are pushed. The chunks at positions 0, 1 and 2 frames are
  // dropped and counted, so the oldest left stands at 3 * kFrameSamples.
  for (std::size_t i = 0; i < kCaptureQueueCap + 3; ++i) {
    bridge.push_capture_chunk({0, static_cast<std::int64_t>(i * kFrameSamples), std::vector<std::int32_t>(240)});
  }
  EXPECT_EQ(bridge.capture_dropped(), 3u);
  const auto chunks = bridge.take_capture_chunks();
  ASSERT_EQ(chunks.size(), kCaptureQueueCap);
  EXPECT_EQ(chunks.front().frame_position, static_cast<std::int64_t>(3 * kFrameSamples));
  EXPECT_TRUE(bridge.take_capture_chunks().empty());
}

TEST(AudioBridge, TheRenderLogKeepsItsNewestRecordsUntilCleared) {
  AudioBridge bridge;
  std::vector<RenderLogRecord> records(kRenderLogCap + 5);
  for (std::size_t i = 0; i < records.size(); ++i) records[i].words[0] = static_cast<std::int64_t>(i);
  // Appending empties the vector it is given, so the caller can fill the same one again. Five of
  // these records exceed the cap.
  bridge.append_render_log(records);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(bridge.render_log_size(), kRenderLogCap);
  bridge.clear_render_log();
  EXPECT_EQ(bridge.render_log_size(), 0u);
}

TEST(AudioBridge, PreferencesAreReplacedWholeAndEachChangeIsSeen) {
  AudioBridge bridge;
  EXPECT_EQ(bridge.preferred_route(), std::nullopt);
  // The change count is compared with its earlier value, so the test does not depend on where it
  // starts. Each setter adds one.
  const std::uint64_t before = bridge.preferences_changed();
  bridge.set_preferred_route("USB headset");
  bridge.set_route_volumes({{"USB headset", 70}, {"Speakers", 40}});
  EXPECT_EQ(bridge.preferences_changed(), before + 2);
  EXPECT_EQ(bridge.preferred_route(), "USB headset");
  EXPECT_EQ(bridge.route_volume("Speakers"), 40);
  bridge.set_route_volumes({{"USB headset", 20}});
  EXPECT_EQ(bridge.route_volume("Speakers"), std::nullopt) << "the whole map is replaced";
  EXPECT_EQ(bridge.route_volume("USB headset"), 20);
}

TEST(AudioBridge, TheUiEventsAreTakenOnce) {
  AudioBridge bridge;
  bridge.reports().set_route("Speakers");
  // The route and the volume are reported separately but handed over by one take, which leaves
  // both empty for the next.
  bridge.reports().add_volume("Speakers", 35);
  AudioPending first = bridge.take_ui_audio_events();
  EXPECT_EQ(first.route, "Speakers");
  ASSERT_EQ(first.volumes.size(), 1u);
  EXPECT_EQ(first.volumes[0], (std::pair<std::string, std::int32_t>{"Speakers", 35}));
  AudioPending second = bridge.take_ui_audio_events();
  EXPECT_FALSE(second.route);
  EXPECT_TRUE(second.volumes.empty());
}

TEST(AudioBridge, TheEngineFlagsAreTakenWithOneExchange) {
  AudioBridge bridge;
  bridge.raise_restart();
  EXPECT_TRUE(bridge.take_restart());
  EXPECT_FALSE(bridge.take_restart());
  bridge.raise_mic_up();
  EXPECT_TRUE(bridge.take_mic_up());
  EXPECT_FALSE(bridge.take_mic_up());
  bridge.add_output_latency(480);
  bridge.add_output_latency(500);
  // Count and sum come out together, 2 and 480 + 500 = 980, so an average uses matching values.
  // The take also resets them.
  const OutputLatency latency = bridge.take_output_latency();
  EXPECT_EQ(latency.count, 2);
  EXPECT_EQ(latency.sum, 980);
  EXPECT_EQ(bridge.take_output_latency().count, 0);
}

}  // namespace
}  // namespace qorvat::wave
