/*
 * Checks how a stored or guessed microphone level becomes a makeup gain, how that gain is applied
 * to 24-bit frames, and when it is aimed again from measured speech. Each test builds an
 * InitialAim, hands it to a LevelPlan with a log that keeps its lines, and pushes frames of 240
 * samples through process(). Level, floor and voiced count are state inside the plan, so the order
 * of the frames matters. Constructing a plan logs one line, which is why several tests clear the
 * log before the step they look at.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "captured_log.hpp"
#include "qorvat/wave/calibrate.hpp"

namespace qorvat::wave {
namespace {

using testing::CapturedLog;

TEST(LevelPlan, TheInitialAimTakesTheFirstRowThatHolds) {
  struct Case {
    const char* what;
    StoredLevels stored;
    std::optional<float> sensitivity;
    std::int64_t cal_voiced;
    const char* source;
    const char* line_tail;
  };
  // The uncapped gain is 1365 over the cal voiced level: 1365 / 78 gives 17.5, and 1365 / 341
  // gives 4.0, the one row under the cap of 8. Six decibels more sensitivity double the level, so
  // -36 dB gives 78 and -30 dB gives 155. A stored quiet level is multiplied by 20 and held at 16
  // or more: 2.0 becomes 40, while 0.06 gives 1.2 and is raised to 16.
  const Case cases[] = {
      {"nothing known", {}, std::nullopt, 78, "default", "default; capped from 17.5x)"},
      {"-36 dB", {}, -36.0f, 78, "sensitivity", "sensitivity; capped from 17.5x)"},
      {"-30 dB", {}, -30.0f, 155, "sensitivity", "sensitivity; capped from 8.8x)"},
      {"-20 dB", {}, -20.0f, 78, "default (sensitivity implausible)", "implausible); capped from 17.5x)"},
      {"+60 dB", {}, 60.0f, 78, "default (sensitivity implausible)", "implausible); capped from 17.5x)"},
      {"+36 dB", {}, 36.0f, 78, "sensitivity (vendor sign flipped)", "flipped); capped from 17.5x)"},
      {"not a number", {}, NAN, 78, "default", "default; capped from 17.5x)"},
      {"stored voiced", {.voiced = 341.5f}, -36.0f, 341, "stored", "stored)"},
      {"stored voiced under 8", {.voiced = 7.9f, .quiet = 2.0f}, std::nullopt, 40,
       "floor-derived (stored quiet x 20)", "x 20); capped from 34.1x)"},
      {"stored quiet 0.05 exactly", {.quiet = 0.05f}, std::nullopt, 78, "default", "default; capped from 17.5x)"},
      {"stored quiet clamped up", {.quiet = 0.06f}, std::nullopt, 16, "floor-derived (stored quiet x 20)",
       "x 20); capped from 85.3x)"},
      {"stored values forbidden", {.voiced = 300.0f, .quiet = 3.0f, .forbidden = true}, std::nullopt, 78, "default",
       "default; capped from 17.5x)"},
  };
  for (const Case& c : cases) {
    const InitialAim aim = initial_aim(c.stored, c.sensitivity);
    EXPECT_EQ(aim.cal_voiced, c.cal_voiced) << c.what;
    EXPECT_EQ(aim.source, c.source) << c.what;
    EXPECT_LE(aim.makeup, kMakeupCap) << c.what;
    CapturedLog log;
    const LevelPlan plan(aim, log);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].ends_with(c.line_tail)) << c.what << ": " << log.lines()[0];
  }
  CapturedLog log;
  const LevelPlan plan(initial_aim({}, std::nullopt), log);
  EXPECT_EQ(log.lines()[0], "WAVE: level plan — makeup 8.0x toward wire 2048 (cal voiced 78, default; capped from 17.5x)");
  EXPECT_EQ(plan.makeup(), kMakeupCap);
}

// The soft-clip values fit 1.5x - 0.5x³ on a scale where 32768 is 1: 16384 is 0.5, which gives
// 0.75 - 0.0625 = 0.6875, or 22528. Both ends of the range map to themselves.
TEST(LevelPlan, GainAndSoftClip) {
  EXPECT_EQ(soft_clip(16384), 22528);
  EXPECT_EQ(soft_clip(32767), 32767);
  EXPECT_EQ(soft_clip(-32768), -32768);
  EXPECT_EQ(soft_clip(0), 0);

  CapturedLog log;
  LevelPlan plan(initial_aim({}, std::nullopt), log);  // 8.0x
  std::array<std::int32_t, 240> in{};
  in.fill(8'388'607);
  std::array<std::int16_t, 240> out{};
  plan.process(in, false, out);
  EXPECT_EQ(out[0], 32767) << "full scale at 8.0x clips";

  // A second plan keeps the carry of this count apart from the full-scale frame the first one has
  // processed.
  LevelPlan fresh(initial_aim({}, std::nullopt), log);
  // 8.0x of a 24-bit 3 is 24/256 of a 16-bit step: the carry brings one step every ~11 samples.
  in.fill(3);
  fresh.process(in, false, out);
  int ones = 0;
  for (std::int16_t v : out) ones += v;
  // 240 samples of 24/256 add up to 22.5, and integer division expects 22: the last half step is
  // still in the carry.
  EXPECT_EQ(ones, 240 * 24 / 256) << "the gain's carry keeps what the shift drops";

  plan.process(in, true, out);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), 240) << "muted";
}

// The first non-zero frame sets the floor outright. A lower frame then takes it three quarters of
// the way down, 400 to 175 for a level of 100, while a higher one raises it by a single unit, so
// speech hardly lifts it.
TEST(LevelPlan, FloorAndVoicedFrames) {
  CapturedLog log;
  LevelPlan plan(initial_aim({}, std::nullopt), log);
  std::array<std::int32_t, 240> in{};
  std::array<std::int16_t, 240> out{};
  plan.process(in, false, out);
  EXPECT_EQ(plan.floor(), 0) << "a zero frame does not set the floor";
  EXPECT_EQ(plan.voiced_count(), 0u);
  in.fill(400);
  plan.process(in, false, out);
  EXPECT_EQ(plan.floor(), 400);
  in.fill(100);
  plan.process(in, false, out);
  EXPECT_EQ(plan.floor(), 100 + 300 / 4);
  in.fill(2000);
  plan.process(in, false, out);
  EXPECT_EQ(plan.floor(), 175 + 1);
  EXPECT_EQ(plan.voiced_count(), 1u);
  // The sign does not matter to the level. The floor moves to 177 before the voiced test, and 3 x
  // 177 = 531 keeps 530 out; the earlier 176 would give 528 and let it through.
  in.fill(-530);
  plan.process(in, false, out);
  EXPECT_EQ(plan.floor(), 177);
  EXPECT_EQ(plan.voiced_count(), 1u) << "530 is not above max(512, 3 x 177)";
  in.fill(-600);
  plan.process(in, false, out);
  EXPECT_EQ(plan.voiced_count(), 2u);
}

TEST(LevelPlan, TheSilentLineAtTheSixHundredthZeroFrameOnly) {
  CapturedLog log;
  LevelPlan plan(initial_aim({}, std::nullopt), log);
  log.clear();
  std::array<std::int32_t, 240> zero{};
  std::array<std::int32_t, 240> sound{};
  sound.fill(5000);
  std::array<std::int16_t, 240> out{};
  // At 5 ms a frame the run of 600 is three seconds. 599 frames stop one short, and the frame of
  // sound sends the count back to zero.
  for (int i = 0; i < 599; ++i) EXPECT_EQ(plan.process(zero, false, out), SilentChange::none);
  EXPECT_EQ(plan.process(sound, false, out), SilentChange::none);
  EXPECT_TRUE(log.lines().empty()) << "599 zeros, then sound: nothing";
  for (int i = 0; i < 599; ++i) plan.process(zero, false, out);
  // This frame is zero as well and would be the 600th, so the result none shows that muting ended
  // the run rather than adding to it.
  EXPECT_EQ(plan.process(zero, true, out), SilentChange::none) << "muted frames reset the run";
  for (int i = 0; i < 599; ++i) EXPECT_EQ(plan.process(zero, false, out), SilentChange::none);
  EXPECT_EQ(plan.process(zero, false, out), SilentChange::went_silent);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(plan.process(zero, false, out), SilentChange::none);
  EXPECT_EQ(plan.process(sound, false, out), SilentChange::live_again);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "WAVE: the microphone is SILENT — 600 unmuted frames in a row measured zero (a denied grant hands silence "
            "with no error); the wave screen says so");
  EXPECT_EQ(lines[1], "WAVE: the microphone is live again");
}

// Voiced frames at two levels, 60 % at `low` and 40 % at `high` (3 × `low`
// unless given), each after a quiet frame that holds the floor down.
void speak(LevelPlan& plan, std::int32_t low, int voiced_frames, std::int32_t high = 0) {
  // Zero stands for no level given. The mean is then 0.6 low + 0.4 x 3 low = 1.8 low, with the
  // median at low and the 90th percentile at high, a spread that passes as speech.
  if (high == 0) high = 3 * low;
  std::array<std::int32_t, 240> quiet{};
  // Without the quiet frame the first loud one would itself become the floor, and 3 x low does not
  // exceed three times that.
  quiet.fill(100);
  std::array<std::int32_t, 240> loud{};
  std::array<std::int16_t, 240> out{};
  for (int i = 0; i < voiced_frames; ++i) {
    plan.process(quiet, false, out);
    loud.fill(i % 5 < 3 ? low : high);
    plan.process(loud, false, out);
  }
}

TEST(LevelPlan, ReAimsNeedSpeechAndAChangeOfHalfAsMuchAgain) {
  const StoredLevels at4{.voiced = 341.25f};  // makeup 1365 / 341 = 4.0x
  {
    CapturedLog log;
    LevelPlan plan(initial_aim(at4, std::nullopt), log);
    // 38,827 x 1.8 / 256 is a voiced level of 273, which asks for 1365 / 273 = 5.0x. That is 1.25
    // times the present 4.0x, under the factor of 1.5 a re-aim needs. The try at 799 frames leaves
    // the collected frames in place, so one more completes the 800.
    speak(plan, 38'827, 799);
    plan.reaim();
    EXPECT_EQ(plan.stage(), 0) << "799 voiced frames are not enough";
    speak(plan, 38'827, 1);  // mean ≈ 69,888: 5.0x
    log.clear();
    plan.reaim();
    EXPECT_EQ(plan.stage(), 1) << "4.0 to 5.0 is not applied, but the stage advances";
    EXPECT_EQ(makeup_tenths(plan.makeup()), 40u);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(plan.history().empty());
  }
  {
    CapturedLog log;
    LevelPlan plan(initial_aim(at4, std::nullopt), log);
    // 97,066 x 1.8 / 256 gives 682, and 1365 / 682 is 2.0x: a halving, large enough to apply. The
    // history keeps the voiced level and the makeup before and after in tenths.
    speak(plan, 97'066, 800);  // mean ≈ 174,720: 2.0x
    log.clear();
    plan.reaim();
    EXPECT_EQ(plan.stage(), 1);
    EXPECT_EQ(makeup_tenths(plan.makeup()), 20u);
    ASSERT_EQ(plan.history().size(), 1u);
    EXPECT_EQ(plan.history()[0], (GainReaim{682, 40, 20}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("WAVE: level plan re-aim (first) — this wave's voiced 682 over 800 frames"))
        << log.lines()[0];
    EXPECT_TRUE(log.lines()[0].ends_with("makeup 4.0x → 2.0x")) << log.lines()[0];
  }
  {
    CapturedLog log;
    LevelPlan plan(initial_aim(at4, std::nullopt), log);
    // With both levels at 60,000 the median and the 90th percentile coincide at 234. The frames
    // are thrown away, so the second re-aim finds too few and logs nothing.
    speak(plan, 60'000, 800, 60'000);
    log.clear();
    plan.reaim();
    EXPECT_EQ(plan.stage(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "WAVE: level plan re-aim — 800 frames at 234 look flat (p90/p50 234/234), not speech; waiting");
    plan.reaim();
    EXPECT_EQ(log.lines().size(), 1u) << "the list was emptied";
  }
  {
    CapturedLog log;
    LevelPlan plan(initial_aim(at4, std::nullopt), log);
    speak(plan, 2'000, 800);  // speech-like, mean 3,600 under 6,144
    log.clear();
    plan.reaim();
    EXPECT_EQ(plan.stage(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].ends_with("sit under the plausibility floor for a first aim; waiting"));
  }
}

TEST(LevelPlan, TheEndLineAndTheCalibrationRecord) {
  CapturedLog log;
  LevelPlan quiet_call(initial_aim({}, std::nullopt), log);
  std::array<std::int32_t, 240> zero{};
  std::array<std::int16_t, 240> out{};
  // 700 zero frames pass the 600 mark and log the silent line, so the log is cleared before the
  // end line is checked at index 0.
  for (int i = 0; i < 700; ++i) quiet_call.process(zero, false, out);
  log.clear();
  EXPECT_FALSE(quiet_call.finish("mic")) << "nothing measured";
  EXPECT_EQ(log.lines()[0],
            "WAVE: level plan — makeup 8.0x (default, cal voiced 78); this wave measured voiced ? floor ? over 0 frames");

  LevelPlan spoken(initial_aim({}, std::nullopt), log);
  // The voiced mean is 1.8 x 20,000 = 36,000 in 24-bit units. The record holds levels in 16-bit
  // units, so it stores 36,000 / 256 = 140.625, and the floor of 100 becomes 0.390625.
  speak(spoken, 20'000, 2400);
  log.clear();
  const auto record = spoken.finish("usb mic");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->mic, "usb mic");
  EXPECT_EQ(record->voiced, static_cast<float>(spoken.voiced_sum() / 2400) / 256.0f);
  EXPECT_FLOAT_EQ(record->floor, 100.0f / 256.0f);
  EXPECT_EQ(record->samples, 12u);
  EXPECT_TRUE(record->long_enough);
  EXPECT_TRUE(log.lines()[0].ends_with("floor 0.39 over 2400 frames")) << log.lines()[0];
}

}  // namespace
}  // namespace qorvat::wave
