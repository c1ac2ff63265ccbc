/*
 * Feeds hand-made window arrivals and far frames through WindowAges and Playout and checks the
 * values and log lines that come out. Completed windows give ages, from which the floor, the high
 * age and the latency L follow, and an age far enough under the floor restarts that history. On
 * the playout side, the tests watch for a speaker that stops taking frames, a change of route and
 * the echo figures. The AudioBridge carries shared state such as underruns, clock steps, the route
 * and pending restarts, and CapturedLog collects the lines for exact comparison.
 */
#include "qorvat/wave/window_ages.hpp"

#include <gtest/gtest.h>

#include "captured_log.hpp"
#include "qorvat/wave/playout.hpp"

namespace qorvat::wave {
namespace {

using testing::CapturedLog;

// A window spans 240 samples, 5 ms at 48 kHz, so this one is due at sample 24,000,000. An arrival
// at 24,002,400 has age 2400, or 50 ms.
constexpr std::uint32_t kWindow = 100'000;
// The arrival at which window kWindow is `age` samples old.
constexpr std::int64_t arrival_at_age(std::int64_t age) { return std::int64_t{kWindow} * 240 + age; }

TEST(WindowAges, TheFirstWindowSetsFloorHighAgeAndL) {
  AudioBridge bridge;
  CapturedLog log;
  WindowAges ages;
  EXPECT_FALSE(ages.latency());
  // A negative age is valid and means the window came before its due sample. With one age, floor
  // and high age agree, and L is -5000 + 3840 = -1160.
  ages.on_completed(kWindow, arrival_at_age(-5000), 0, bridge, log);
  ages.after_frames(0);
  EXPECT_EQ(ages.floor(), -5000);
  EXPECT_EQ(ages.high_age(), -5000);
  EXPECT_EQ(ages.repair_slack(), 3840);
  EXPECT_EQ(ages.latency(), -5000 + 3840);
  EXPECT_TRUE(log.lines().empty());
}

// Raw windows of ages a and a + 20 ms: floor a, L − floor 30 ms, so the
// margin is its least, 40 ms.
TEST(WindowAges, AClockStepLiesMoreThanTheMarginUnderTheFloor) {
  struct Case {
    int ms_below;
    bool step;
  };
  for (const Case c : {Case{41, true}, Case{40, false}, Case{39, false}}) {
    SCOPED_TRACE(c.ms_below);
    AudioBridge bridge;
    CapturedLog log;
    WindowAges ages;
    const std::int64_t a = 2400;
    // 20 ms of spread plus 10 ms on top put L 1440 samples over the floor, which the assertion
    // after the loop confirms before the margin is tested.
    for (std::int64_t age : {a, a + 960}) {
      ages.on_completed(kWindow, arrival_at_age(age), 4, bridge, log);
      ages.after_frames(4);
    }
    ASSERT_EQ(*ages.latency() - ages.floor(), 30 * 48);
    // At 41 ms below, the age is 2400 - 1968 = 432, the 9 ms of the log line against a floor of 50
    // ms. At exactly 40 ms it sits on the margin, which does not count as a step.
    ages.on_completed(kWindow, arrival_at_age(a - c.ms_below * 48), 4, bridge, log);
    EXPECT_EQ(ages.clock_steps(), c.step ? 1u : 0u);
    EXPECT_EQ(bridge.clock_steps(), c.step ? 1u : 0u);
    EXPECT_EQ(ages.ages(), c.step ? 1u : 3u) << "a step restarts the history from this arrival";
    // Holds either way: after a step this age is the only one kept, and otherwise it is the new
    // lowest.
    EXPECT_EQ(ages.floor(), a - c.ms_below * 48);
    if (c.step) {
      EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                 "WAVE: clock step — this window's age 9 ms sits under the floor 50 ms by more than "
                                 "the margin; names jumped ahead, L restarts from this arrival and the cursor "
                                 "re-anchors (#1)"}));
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

TEST(WindowAges, TheRingKeepsItsTiersCapacityAndTheTopTwoHundredFiftySixthIsOutliers) {
  AudioBridge bridge;
  CapturedLog log;
  WindowAges ages;
  // The ages run from 1000 to 1299 and 256 fit, so 1000 to 1043 drop out. The single largest,
  // 1299, is set aside as an outlier, which leaves 1298 as the high age.
  for (std::int64_t i = 0; i < 300; ++i) ages.on_completed(kWindow, arrival_at_age(1000 + i), 0, bridge, log);
  EXPECT_EQ(ages.ages(), 256u);
  EXPECT_EQ(ages.floor(), 1044) << "the newest 256";
  EXPECT_EQ(ages.high_age(), 1298) << "the second largest";
  for (std::int64_t i = 0; i < 1100; ++i) ages.on_completed(kWindow, arrival_at_age(2000), 4, bridge, log);
  EXPECT_EQ(ages.ages(), 1024u);
  // Returning to the smaller tier must shed the surplus at once, not one age per window.
  ages.on_completed(kWindow, arrival_at_age(2000), 0, bridge, log);
  EXPECT_EQ(ages.ages(), 256u) << "trimmed to 255, then the new age";
}

TEST(WindowAges, TheJitterStepCountsAnUnderrunAsALoss) {
  AudioBridge bridge;
  WindowAges ages;
  ages.jitter_step(bridge, false, 0);
  bridge.add_underrun();
  ages.jitter_step(bridge, false, 0);
  ages.jitter_step(bridge, false, 0);
  ages.jitter_step(bridge, true, 4);
  // The first window is in bit 0 and later ones go higher, so clean, underrun, clean, lost reads
  // 1010. The third window stays clear because an underrun is charged once, though nothing resets
  // the bridge between the steps.
  EXPECT_EQ(ages.loss_ring()[0], 0b1010u) << "the underrun's window and the lost one";
  EXPECT_EQ(ages.jitter_target(), bridge.jitter_target());
  EXPECT_GE(ages.jitter_target(), 1u);
}

TEST(WindowAges, TheBudgetLineShowsWhatItDoesNotKnowAsQuestionMarks) {
  CapturedLog log;
  // Sample counts are divided by 48 for milliseconds: the margin is (3000 - 600) / 48 = 50 and the
  // slack 3840 / 48 = 80.
  log_latency_budget({.high_age = 3000, .floor = 600, .repair_slack = 3840}, log);
  // Half of 9000 µs gives the 4.5 ms, and 40.25 prints as 40.2 because an exact tie rounds to the
  // even digit. Ages left unset show as 0.0, not as a question mark.
  log_latency_budget({.capture_to_send_ms = 40.25, .min_rtt_us = 9000, .output_latency = 480}, log);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "WAVE: latency budget — TX capture→send ? ms · RX network ≈ ? ms (min RTT/2) · jitter margin 50.0 ms "
                "(L − floor) · repair slack 80.0 ms · output ? ms (callback→DAC) · l ? ms (with clock offset)",
                "WAVE: latency budget — TX capture→send 40.2 ms · RX network ≈ 4.5 ms (min RTT/2) · jitter margin 0.0 "
                "ms (L − floor) · repair slack 0.0 ms · output 10.0 ms (callback→DAC) · l ? ms (with clock offset)"}));
}

TEST(WindowAges, WidenedFrameNumbersFollowTheLocalFrame) {
  EXPECT_EQ(widen_frame(10, 20), 10);
  // The 32-bit number is taken as the 64-bit frame closest to the local one. 0xFFFFFFF0 near frame
  // 5 is therefore -16, just before the wrap, and 3 near 2^32 - 2 is 2^32 + 3, just after it.
  EXPECT_EQ(widen_frame(0xFFFFFFF0u, 5), -16);
  EXPECT_EQ(widen_frame(3, (std::int64_t{1} << 32) - 2), (std::int64_t{1} << 32) + 3);
}

TEST(Playout, TheSpeakerLineAfterFourHundredFramesQueued) {
  AudioBridge bridge;
  CapturedLog log;
  Playout playout;
  playout.check_speaker(bridge, log);
  EXPECT_TRUE(log.lines().empty()) << "nothing decoded, nothing said";
  const std::vector<std::int16_t> frame(240, 1);
  for (int i = 0; i < 400; ++i) playout.hand_off(bridge, 240 * i, frame);
  playout.check_speaker(bridge, log);
  // One frame short of another 400, so the second check stays silent: the count starts again after
  // a report. far_frames() is not reset and reaches 799.
  for (int i = 400; i < 799; ++i) playout.hand_off(bridge, 240 * i, frame);
  playout.check_speaker(bridge, log);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"WAVE: the speaker stopped rendering — 400 far frame(s) queued "
                                                   "since its last frame; rebuilding the audio streams"}));
  EXPECT_EQ(playout.far_frames(), 799u);
}

TEST(Playout, ASpeakerThatTakesFramesIsNoStoppedSpeaker) {
  AudioBridge bridge;
  CapturedLog log;
  Playout playout;
  const std::vector<std::int16_t> frame(240, 1);
  std::vector<std::int16_t> out(240);
  std::vector<RenderFrame> played;
  for (int i = 0; i < 2000; ++i) {
    playout.hand_off(bridge, 240 * i, frame);
    // Pulling starts once eight frames are queued, so the speaker keeps taking frames and the
    // count never builds up to 400.
    if (i >= 8) bridge.pull_render(240 * (i - 8), out, played);  // the speaker plays 40 ms behind
    playout.check_speaker(bridge, log);
  }
  EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
  // It stops: 400 frames later the line says so, counting from its last frame.
  for (int i = 2000; i < 2392; ++i) {
    // The last frame played was 1991, so eight were already waiting when the speaker stopped. With
    // the 392 queued here that makes 400, reached on the final pass.
    playout.hand_off(bridge, 240 * i, frame);
    playout.check_speaker(bridge, log);
  }
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"WAVE: the speaker stopped rendering — 400 far frame(s) queued "
                                                   "since its last frame; rebuilding the audio streams"}));
}

TEST(Playout, ARouteSwapIsANewNonEmptyText) {
  AudioBridge bridge;
  CapturedLog log;
  Playout playout;
  (void)bridge.take_restart();
  EXPECT_FALSE(playout.check_route(bridge, log)) << "no route named";
  bridge.route().set_label("speaker");
  EXPECT_TRUE(playout.check_route(bridge, log)) << "a text where the known route was empty";
  // The restart pending at the start was taken and dropped above, so one found here comes from the
  // swap.
  EXPECT_TRUE(bridge.take_restart());
  EXPECT_FALSE(playout.check_route(bridge, log));
  bridge.route().set_label("");
  EXPECT_FALSE(playout.check_route(bridge, log)) << "an emptied text is no swap";
  // The empty label did not replace the known route, so the log shows the change as coming from
  // "speaker".
  bridge.route().set_label("headset");
  EXPECT_TRUE(playout.check_route(bridge, log));
  EXPECT_EQ(playout.known_route(), "headset");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "WAVE: route swapped \"\" → \"speaker\" — the speaker duck re-arms for the new route",
                             "WAVE: route swapped \"speaker\" → \"headset\" — the speaker duck re-arms for the new "
                             "route"}));
}

TEST(Playout, TheEchoLineNamesTheRoutesVolume) {
  AudioBridge bridge;
  CapturedLog log;
  Playout playout;
  playout.follow_gain(bridge);
  // With no frames counted, the means still have to print: gain at the full 1000‰ and wire at 0.
  playout.log_echo(0, 0, log);
  // The volume is in decibels, and -6 dB is 10^(-6/20), about 0.501. follow_gain has to run again
  // before the echo line shows it.
  bridge.route().set("usb", -6.0f);
  playout.follow_gain(bridge);
  // The first argument is a sum over all samples of the ten frames, so 3,600,000 / (10 * 240)
  // gives the 1500 in the line.
  playout.log_echo(240 * 1500 * 10, 10, log);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "WAVE: echo — speaker mean gain 1000‰ over 0 render frames, 0 at half or under; k 0.0625 volume 1.000 "
                "wire 0",
                "WAVE: echo — speaker mean gain 1000‰ over 0 render frames, 0 at half or under; k 0.0625 volume 0.501 "
                "wire 1500"}));
}

}  // namespace
}  // namespace qorvat::wave
