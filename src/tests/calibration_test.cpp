// The voice calibration's answer taken in by the tick: blended into this
// device's stored microphone profile, persisted, and listed.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/ui/qorvat_app/settings/calibration.hpp"
#include "qorvat/ui/qorvat_app/settings_apply.hpp"

namespace qorvat::ui {
namespace {

// Shared by both suites below. The stored values are read by loading the settings from the vault
// again, not from the application's copy, so a change that was made in memory but never persisted
// fails the test.
class CalibrationIntakeBase : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
  }
  // Makes the application wait for a result as if a calibration were running, and hands the test
  // the worker's end. Dropping that end unsent plays a worker that stopped early.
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
    // A missing row and a row that holds another type both read as nothing stored.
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
  // This tick uses up the change that the first one reports, so the false below can only mean that
  // no result has arrived.
  tick();  // the first picture: the contacts' link colours
  auto tx = start();
  EXPECT_FALSE(tick()) << "nothing yet";
  EXPECT_TRUE(app->calibration_receiver);

  ASSERT_TRUE(tx.send(wave::VoiceCalibration{"usb.mic 2", 0.5f, 0.02f, 30}));
  EXPECT_TRUE(tick());
  // One result ends the wait, which is why each further measurement in this test needs a start()
  // of its own.
  EXPECT_FALSE(app->calibration_receiver);
  ASSERT_EQ(app->mic_profile_rows.size(), 1u);
  EXPECT_EQ(app->mic_profile_rows[0], (MicProfile{"usb.mic 2", 0.5f, 0.02f, 30}));
  EXPECT_EQ(stored_float("audio.cal.voice.usb.mic 2.voiced"), std::optional(0.5f)) << "persisted";

  // Within a factor of two the measurement blends: k = 10 / (30 + 10 + 20).
  auto tx2 = start();
  ASSERT_TRUE(tx2.send(wave::VoiceCalibration{"usb.mic 2", 0.8f, 0.02f, 10}));
  tick();
  ASSERT_EQ(app->mic_profile_rows.size(), 1u);
  // The weight is 10 / 60, so the level moves a sixth of the way from 0.5 to 0.8 and lands at
  // 0.55. The counts add up: 30 + 10 = 40.
  EXPECT_NEAR(app->mic_profile_rows[0].voiced, 0.5f + (0.8f - 0.5f) / 6.0f, 1e-5);
  EXPECT_EQ(app->mic_profile_rows[0].samples, 40u);

  // Twice the stored level reseeds it outright.
  auto tx3 = start();
  // 2.0 is more than three times the stored 0.55, so it replaces the level and the count starts
  // over at 5 instead of growing to 45.
  ASSERT_TRUE(tx3.send(wave::VoiceCalibration{"usb.mic 2", 2.0f, 0.02f, 5}));
  tick();
  EXPECT_FLOAT_EQ(app->mic_profile_rows[0].voiced, 2.0f);
  EXPECT_EQ(app->mic_profile_rows[0].samples, 5u);
}

TEST_F(CalibrationIntake, AQuietMeasurementMovesOnlyTheFloor) {
  auto tx = start();
  ASSERT_TRUE(tx.send(wave::VoiceCalibration{"mic", 0.0f, 0.04f, 10}));
  tick();
  // A voiced level of 0 writes no row at all, while the floor is stored. The list then shows 0 for
  // the missing level.
  EXPECT_EQ(stored_float("audio.cal.voice.mic.voiced"), std::nullopt);
  EXPECT_EQ(stored_float("audio.cal.voice.mic.floor"), std::optional(0.04f));
  ASSERT_EQ(app->mic_profile_rows.size(), 1u) << "a floor above 0 is listed";
  EXPECT_EQ(app->mic_profile_rows[0].voiced, 0.0f);
}

TEST_F(CalibrationIntake, AWorkerThatEndedWithoutAResultOnlyClosesTheReceiver) {
  { auto tx = start(); }
  // Closing the receiver counts as a change, so the tick returns true although no result came.
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->calibration_receiver);
  EXPECT_FALSE(app->settings) << "nothing was applied";
  EXPECT_TRUE(app->mic_profile_rows.empty());
}

TEST_F(CalibrationIntake, WithoutAVaultTheResultIsDropped) {
  app->storage.reset();
  auto tx = start();
  ASSERT_TRUE(tx.send(wave::VoiceCalibration{"mic", 0.5f, 0.01f, 3}));
  tick();
  // The receiver is cleared here as well: the result is used up and does not wait for a vault to
  // appear.
  EXPECT_FALSE(app->calibration_receiver);
  EXPECT_TRUE(app->mic_profile_rows.empty());
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// These tests push results onto the services' queue and call apply_calibration_result themselves,
// without a receiver or a tick.
class CalibrationBlend : public CalibrationIntakeBase {};

// What is stored before, what is measured, and what is stored and logged after.
struct EchoCase {
  // Empty means that the route has no stored gain or count yet.
  std::optional<std::pair<float, std::uint64_t>> before;  // gain and count
  // The rows below give the route, the volume if known, the gain, the delay in milliseconds, the
  // count and whether the gain may fall.
  wave::EchoCalibration measured;
  float gain;
  std::uint64_t count;
  std::string line;
};

TEST_F(CalibrationBlend, EchoResultsBlendRiseFreelyAndFallOnlyWhenAllowed) {
  // A first result is taken as it is. In the second row 0.3 is below the stored 0.5 and may not
  // pull it down, so gain and count stay and only the delay changes. When allowed, the fall covers
  // 1/24 of the gap, a quarter of 20 / (80 + 20 + 20), giving 0.4917. The rise in the last row has
  // the full weight 30 / (90 + 30 + 20), giving 0.5214, and its count of 120 stops at 100.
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
    // Each case needs a store without the rows of the case before it: the settings are loaded
    // again, the device rows cleared, the case's own rows written, and the outcome persisted
    // before the result is applied.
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
    // Where no volume was measured, no volume row may appear, as the rows were cleared above.
    EXPECT_EQ(stored_float("audio.cal.echo.speaker.vol"), c.measured.volume);
    EXPECT_EQ(testing::log_lines_starting("CAL:"), std::vector<std::string>{c.line});
  }
}

TEST_F(CalibrationBlend, TheWholeQueueIsTakenAndVoiceCountsStopAtForty) {
  auto& queue = app->services->calibration_results();
  // Both results are for one microphone and are applied in a single pass, so the second builds on
  // what the first stored: 35 + 10 = 45, held at 40.
  queue.push(wave::VoiceCalibration{"usb.mic 2", 0.5f, 0.02f, 35});
  queue.push(wave::VoiceCalibration{"usb.mic 2", 0.6f, 0.02f, 10});
  queue.push(wave::EchoCalibration{"earpiece", std::nullopt, 0.1f, 12, 3, false});
  apply_calibration_result(*app);
  EXPECT_TRUE(queue.take_all().empty());
  EXPECT_EQ(stored_count("audio.cal.voice.usb.mic 2.n"), 40u);
  EXPECT_EQ(stored_count("audio.cal.echo.earpiece.n"), 3u);
  const std::vector<MicProfile> rows = list_mic_profiles(*app);
  // The echo result was stored too, but a route is not a microphone and must stay out of this
  // list.
  ASSERT_EQ(rows.size(), 1u);
  // The name sits inside a key whose parts are separated by dots. Cutting the key at the first dot
  // after the prefix would give "usb".
  EXPECT_EQ(rows[0].mic, "usb.mic 2") << "the name keeps its dot";
}

TEST_F(CalibrationBlend, WithoutAStoreResultsAreDroppedQuietly) {
  app->storage.reset();
  app->services->calibration_results().push(wave::VoiceCalibration{"mic", 0.5f, 0.01f, 3});
  apply_calibration_result(*app);
  // The queue is emptied even with nowhere to store, so old results do not pile up.
  EXPECT_TRUE(app->services->calibration_results().take_all().empty());
  EXPECT_TRUE(testing::log_lines_starting("CAL:").empty());
  app->earpiece_trim = 0;
  adjust_earpiece_trim(*app, -1);
  EXPECT_EQ(app->earpiece_trim, -1) << "the trim still moves in memory";
}

}  // namespace
}  // namespace qorvat::ui
