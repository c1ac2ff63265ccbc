// The voice calibration's answer taken in by the tick: blended into this
// device's stored microphone profile, persisted, and listed.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

// Feeds finished calibration measurements to the app and checks what they leave in this device's
// settings rows, in the profile list and in the log. Results arrive by two ways: through a
// one-shot channel whose receiver tick() polls, and through the services' queue, which
// apply_calibration_result drains. The first half uses the channel and the second half the queue.
// The helpers load a new settings store from the vault for each answer, so an assertion on them
// sees what was persisted, not what the app holds in memory.
class CalibrationIntakeBase : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
  }
  // Installs a new receiver in the app and hands the sending end to the test, which plays the
  // worker. The channel stays open while the test keeps the sender; letting it go unsent stands
  // for a worker that ended without a result.
  base::Sender<wave::CalibrationResult> start() {
    auto [tx, rx] = base::channel<wave::CalibrationResult>();
    app->calibration_receiver.emplace(std::move(rx));
    return std::move(tx);
  }
  zemk::Bytes32 device() const { return app->services->device_keys()->ed25519_public_key(); }
  // The float this device stored under `key`, read back from the vault.
  std::optional<float> stored_float(const std::string& key) {
    const auto s = storage::load_settings_store(*h.vault, device());
    const auto* row = s.device_row(key);
    // Nullopt covers both a missing row and a row of another type, so a test expecting nullopt
    // cannot tell the two apart.
    if (row == nullptr || row->value.get_if<float>() == nullptr) return std::nullopt;
    return *row->value.get_if<float>();
  }
  std::optional<std::uint64_t> stored_count(const std::string& key) {
    const auto s = storage::load_settings_store(*h.vault, device());
    const auto* row = s.device_row(key);
    if (row == nullptr) return std::nullopt;
    return row->value.as_u64();
  }
};
class CalibrationIntake : public CalibrationIntakeBase {};

TEST_F(CalibrationIntake, AResultIsStoredAndTheListRebuilt) {
  tick();  // the first picture: the contacts' link colours
  auto tx = start();
  // With the channel open and empty, the tick must report no change and keep the receiver, or the
  // result still to come would be lost.
  EXPECT_FALSE(tick()) << "nothing yet";
  EXPECT_TRUE(app->calibration_receiver);

  ASSERT_TRUE(tx.send(wave::VoiceCalibration{"usb.mic 2", 0.5f, 0.02f, 30}));
  EXPECT_TRUE(tick());
  // One result ends the receiver, which is why the later measurements in this test each call
  // start() again.
  EXPECT_FALSE(app->calibration_receiver);
  ASSERT_EQ(app->mic_profile_rows.size(), 1u);
  EXPECT_EQ(app->mic_profile_rows[0], (MicProfile{"usb.mic 2", 0.5f, 0.02f, 30}));
  EXPECT_EQ(stored_float("audio.cal.voice.usb.mic 2.voiced"), std::optional(0.5f)) << "persisted";

  // Within a factor of two the measurement blends: k = 10 / (30 + 10 + 20).
  auto tx2 = start();
  // 0.8 is 1.6 times the stored 0.5, so it blends with k = 10/60: 0.5 + 0.3/6 = 0.55. The counts
  // add up to 30 + 10 = 40.
  ASSERT_TRUE(tx2.send(wave::VoiceCalibration{"usb.mic 2", 0.8f, 0.02f, 10}));
  tick();
  ASSERT_EQ(app->mic_profile_rows.size(), 1u);
  EXPECT_NEAR(app->mic_profile_rows[0].voiced, 0.5f + (0.8f - 0.5f) / 6.0f, 1e-5);
  EXPECT_EQ(app->mic_profile_rows[0].samples, 40u);

  // Twice the stored level reseeds it outright.
  auto tx3 = start();
  // 2.0 is far more than twice the blended 0.55. A reseed replaces the count along with the level,
  // so 5 samples remain instead of a sum.
  ASSERT_TRUE(tx3.send(wave::VoiceCalibration{"usb.mic 2", 2.0f, 0.02f, 5}));
  tick();
  EXPECT_FLOAT_EQ(app->mic_profile_rows[0].voiced, 2.0f);
  EXPECT_EQ(app->mic_profile_rows[0].samples, 5u);
}

TEST_F(CalibrationIntake, AQuietMeasurementMovesOnlyTheFloor) {
  auto tx = start();
  // A voiced level of 0 marks a quiet measurement: no voiced row may be written, since a stored 0
  // would read as a measured level.
  ASSERT_TRUE(tx.send(wave::VoiceCalibration{"mic", 0.0f, 0.04f, 10}));
  tick();
  EXPECT_EQ(stored_float("audio.cal.voice.mic.voiced"), std::nullopt);
  EXPECT_EQ(stored_float("audio.cal.voice.mic.floor"), std::optional(0.04f));
  ASSERT_EQ(app->mic_profile_rows.size(), 1u) << "a floor above 0 is listed";
  EXPECT_EQ(app->mic_profile_rows[0].voiced, 0.0f);
}

TEST_F(CalibrationIntake, AWorkerThatEndedWithoutAResultOnlyClosesTheReceiver) {
  { auto tx = start(); }
  // The sender died at the end of the block above, which closed the channel. The tick reports true
  // because it dropped the receiver, although no setting changed.
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->calibration_receiver);
  // Nothing in this test loads the store, so an unset app->settings shows that the apply path was
  // not entered.
  EXPECT_FALSE(app->settings) << "nothing was applied";
  EXPECT_TRUE(app->mic_profile_rows.empty());
}

TEST_F(CalibrationIntake, WithoutAVaultTheResultIsDropped) {
  app->storage.reset();
  auto tx = start();
  ASSERT_TRUE(tx.send(wave::VoiceCalibration{"mic", 0.5f, 0.01f, 3}));
  tick();
  // The receiver goes even though the result had nowhere to be stored; the measurement is not kept
  // for a later try.
  EXPECT_FALSE(app->calibration_receiver);
  EXPECT_TRUE(app->mic_profile_rows.empty());
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// These tests push into the services' queue and call apply_calibration_result themselves, so no
// tick is involved.
class CalibrationBlend : public CalibrationIntakeBase {};

// What is stored before, what is measured, and what is stored and logged after.
struct EchoCase {
  // Nullopt writes no gain or count row, which is the state before a route's first measurement.
  std::optional<std::pair<float, std::uint64_t>> before;  // gain and count
  wave::EchoCalibration measured;
  float gain;
  std::uint64_t count;
  std::string line;
};

// A rise blends by n / (N + n + 20): 0.5 towards 0.6 with 90 and 30 gives 0.5 + 0.1 * 30/140 =
// 0.5214, and the count 120 stops at 100. A fall needs the measurement's last flag and moves at a
// quarter of that weight: 20/120/4 = 1/24, so 0.5 towards 0.3 gives 0.4917. Without the flag gain
// and count stay, while the delay is still rewritten.
TEST_F(CalibrationBlend, EchoResultsBlendRiseFreelyAndFallOnlyWhenAllowed) {
  const EchoCase cases[] = {
      {std::nullopt, {"speaker", 0.7f, 0.3f, 40, 20, false}, 0.3f, 20,
       "CAL: learned echo blended \u2014 route \"speaker\" g 0.3000 (was none) n 20 delay 40ms"},
      {std::pair{0.5f, 80}, {"speaker", std::nullopt, 0.3f, 55, 20, false}, 0.5f, 80,
       "CAL: learned echo blended \u2014 route \"speaker\" g 0.5000 (was 0.5000) n 80 delay 55ms"},
      {std::pair{0.5f, 80}, {"speaker", std::nullopt, 0.3f, 55, 20, true}, 0.5f - 0.2f / 24.0f, 100,
       "CAL: learned echo blended \u2014 route \"speaker\" g 0.4917 (was 0.5000) n 100 delay 55ms"},
      {std::pair{0.5f, 90}, {"speaker", std::nullopt, 0.6f, 10, 30, false}, 0.5f + 0.1f * 30.0f / 140.0f, 100,
       "CAL: learned echo blended \u2014 route \"speaker\" g 0.5214 (was 0.5000) n 100 delay 10ms"},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.line);
    logging::clear_log();
    // The vault still holds the previous case's rows. Loading them and clearing the device maps
    // gives each case an empty start, which the persist below also writes to the vault.
    app->settings.reset();
    ASSERT_TRUE(ensure_settings_loaded(*app));
    app->settings->devices.clear();
    if (c.before) {
      ASSERT_TRUE(*write_device_setting(*app, "audio.cal.echo.speaker.g", qxd::QxdType::f5(c.before->first)));
      ASSERT_TRUE(*write_device_setting(*app, "audio.cal.echo.speaker.n", qxd::QxdType::u6(c.before->second)));
    }
    persist_settings(*app);
    app->services->calibration_results().push(c.measured);
    apply_calibration_result(*app);
    EXPECT_NEAR(*stored_float("audio.cal.echo.speaker.g"), c.gain, 1e-6);
    EXPECT_EQ(stored_count("audio.cal.echo.speaker.n"), c.count);
    EXPECT_EQ(stored_count("audio.cal.echo.speaker.delay"), c.measured.delay_ms) << "rewritten and persisted";
    // A measurement without a volume leaves no such row, so both sides are nullopt from the second
    // case on. That holds because the first case's 0.7 was cleared.
    EXPECT_EQ(stored_float("audio.cal.echo.speaker.vol"), c.measured.volume);
    EXPECT_EQ(testing::log_lines_starting("CAL:"), std::vector<std::string>{c.line});
  }
}

// A stored voice profile before a measurement, and what is stored after it.
struct VoiceProfile {
  // An absent value means no row, which is not the same as a stored 0: a first floor is taken
  // whole, while a floor stored as 0 is blended.
  std::optional<float> voiced;
  std::optional<float> floor;
  std::optional<std::uint64_t> count;
};
struct VoiceCase {
  const char* what;
  VoiceProfile before;
  wave::VoiceCalibration measured;
  VoiceProfile after;
  std::string line;
};

// The numbers come in as text, so each case spells out the rounding it expects in the log instead
// of repeating the formatting.
std::string voice_line(std::string_view label, std::string_view mic, std::string_view voiced, std::string_view floor,
                       std::string_view n) {
  return "CAL: learned voice " + std::string(label) + " \u2014 mic \"" + std::string(mic) + "\" voiced " +
         std::string(voiced) + " floor " + std::string(floor) + " n " + std::string(n) +
         " (the next wave's makeup denominator; fleet-synced device-local)";
}
// Carries no count, because a quiet measurement leaves the stored count alone.
std::string quiet_line(std::string_view mic, std::string_view floor) {
  return "CAL: learned quiet \u2014 mic \"" + std::string(mic) + "\" floor " + std::string(floor) +
         " (floor-only post; the voiced profile is untouched)";
}

TEST_F(CalibrationBlend, VoiceResultsBlendReseedAndCountUpToForty) {
  constexpr std::string_view reseeded = "RE-SEEDED (measurement \u22652x off the store)";
  // The voiced level alone decides between blending and reseeding: a floor going from 0.02 to 0.14
  // still blends, to 0.02 + 0.12/6 = 0.04, as 1.0 is below twice 0.6. Exactly double or exactly
  // half already reseeds. A count of 35 + 10 stops at 40, though the weight uses the uncapped sum,
  // 10/65. After a stored 0 the floor gets 0.04 * 10/30, about 0.0133.
  const VoiceCase cases[] = {
      {"a first measurement is taken as it comes", {}, {"usb.mic 2", 0.5f, 0.02f, 30}, {0.5f, 0.02f, 30},
       voice_line("blended", "usb.mic 2", "0.5", "0.02", "30")},
      {"within a factor of two it blends by n / (N + n + 20)", {0.6f, 0.02f, 30}, {"mic", 1.0f, 0.14f, 10},
       {0.6f + 0.4f / 6, 0.02f + 0.12f / 6, 40}, voice_line("blended", "mic", "0.7", "0.04", "40")},
      {"twice the stored level reseeds", {0.5f, 0.02f, 30}, {"mic", 1.0f, 0.04f, 5}, {1.0f, 0.04f, 5},
       voice_line(reseeded, "mic", "1.0", "0.04", "5")},
      {"half the stored level reseeds", {0.5f, 0.02f, 30}, {"mic", 0.25f, 0.06f, 5}, {0.25f, 0.06f, 5},
       voice_line(reseeded, "mic", "0.2", "0.06", "5")},
      {"the count stops at 40", {0.5f, 0.02f, 35}, {"mic", 0.6f, 0.02f, 10}, {0.5f + 0.1f * 10 / 65, 0.02f, 40},
       voice_line("blended", "mic", "0.5", "0.02", "40")},
      {"a quiet measurement without a profile sets the floor", {}, {"mic", 0.0f, 0.04f, 10}, {std::nullopt, 0.04f, std::nullopt},
       quiet_line("mic", "0.04")},
      {"a quiet measurement blends only the floor", {0.5f, 0.02f, 30}, {"mic", 0.0f, 0.08f, 10},
       {0.5f, 0.02f + 0.06f / 6, 30}, quiet_line("mic", "0.03")},
      {"a forgotten profile takes the level, the floor blends from 0", {0.0f, 0.0f, 0}, {"mic", 0.9f, 0.04f, 10},
       {0.9f, 0.04f / 3, 10}, voice_line("blended", "mic", "0.9", "0.01", "10")},
  };
  for (const VoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    app->settings.reset();
    ASSERT_TRUE(ensure_settings_loaded(*app));
    app->settings->devices.clear();
    const std::string& mic = c.measured.mic;
    const auto key = [&](std::string_view part) { return settings_key::voice_cal(mic, part); };
    if (c.before.voiced) {
      ASSERT_TRUE(*write_device_setting(*app, key("voiced"), qxd::QxdType::f5(*c.before.voiced)));
    }
    if (c.before.floor) {
      ASSERT_TRUE(*write_device_setting(*app, key("floor"), qxd::QxdType::f5(*c.before.floor)));
    }
    if (c.before.count) {
      ASSERT_TRUE(*write_device_setting(*app, key("n"), qxd::QxdType::u6(*c.before.count)));
    }
    persist_settings(*app);
    app->services->calibration_results().push(c.measured);
    apply_calibration_result(*app);
    const std::optional<float> voiced = stored_float(key("voiced"));
    // Presence is compared first, so the expected value can be dereferenced below.
    ASSERT_EQ(voiced.has_value(), c.after.voiced.has_value());
    if (voiced) {
      EXPECT_NEAR(*voiced, *c.after.voiced, 1e-6);
    }
    ASSERT_TRUE(stored_float(key("floor")));
    EXPECT_NEAR(*stored_float(key("floor")), *c.after.floor, 1e-6);
    // Compared as optionals: the quiet measurement without a profile must leave no count row at
    // all.
    EXPECT_EQ(stored_count(key("n")), c.after.count);
    EXPECT_EQ(testing::log_lines_starting("CAL:"), std::vector<std::string>{c.line});
  }
}

TEST_F(CalibrationBlend, TheWholeQueueIsTakenAndVoiceCountsStopAtForty) {
  auto& queue = app->services->calibration_results();
  queue.push(wave::VoiceCalibration{"usb.mic 2", 0.5f, 0.02f, 35});
  // 0.6 is within a factor of two of 0.5, so this blends and the counts add: 35 + 10 is held at
  // 40. A reseed would have left 10.
  queue.push(wave::VoiceCalibration{"usb.mic 2", 0.6f, 0.02f, 10});
  queue.push(wave::EchoCalibration{"earpiece", std::nullopt, 0.1f, 12, 3, false});
  apply_calibration_result(*app);
  EXPECT_TRUE(queue.take_all().empty());
  EXPECT_EQ(stored_count("audio.cal.voice.usb.mic 2.n"), 40u);
  EXPECT_EQ(stored_count("audio.cal.echo.earpiece.n"), 3u);
  const std::vector<MicProfile> rows = list_mic_profiles(*app);
  // The echo row stored by the same call must not be listed as a microphone.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].mic, "usb.mic 2") << "the name keeps its dot";
}

TEST_F(CalibrationBlend, WithoutAStoreResultsAreDroppedQuietly) {
  app->storage.reset();
  app->services->calibration_results().push(wave::VoiceCalibration{"mic", 0.5f, 0.01f, 3});
  apply_calibration_result(*app);
  // The queue is drained even with no store to write to, so dropped results do not pile up until
  // one appears.
  EXPECT_TRUE(app->services->calibration_results().take_all().empty());
  EXPECT_TRUE(testing::log_lines_starting("CAL:").empty());
  app->earpiece_trim = 0;
  adjust_earpiece_trim(*app, -1);
  EXPECT_EQ(app->earpiece_trim, -1) << "the trim still moves in memory";
}

}  // namespace
}  // namespace qorvat::ui
