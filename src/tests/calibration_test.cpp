// The voice calibration's answer taken in by the tick: blended into this
// device's stored microphone profile, persisted, and listed.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/ui/qorvat_app/calibration.hpp"

namespace qorvat::ui {
namespace {

class CalibrationIntake : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
  }
  base::Sender<CalibrationResult> start() {
    auto [tx, rx] = base::channel<CalibrationResult>();
    app->calibration_receiver.emplace(std::move(rx));
    return std::move(tx);
  }
  zemk::Bytes32 device() const { return app->services->device_keys()->ed25519_public_key(); }
  // The float this device stored under `key`, read back from the vault.
  std::optional<float> stored_float(const std::string& key) {
    const auto s = storage::load_settings_store(*h.vault, device());
    const auto* row = s.device_row(key);
    if (row == nullptr || row->value.get_if<float>() == nullptr) return std::nullopt;
    return *row->value.get_if<float>();
  }
};

TEST_F(CalibrationIntake, AResultIsStoredAndTheListRebuilt) {
  tick();  // the first picture: the contacts' link colours
  auto tx = start();
  EXPECT_FALSE(tick()) << "nothing yet";
  EXPECT_TRUE(app->calibration_receiver);

  ASSERT_TRUE(tx.send(CalibrationResult{"usb.mic 2", 0.5f, 0.02f, 30}));
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->calibration_receiver);
  EXPECT_EQ(app->last_calibration, (CalibrationResult{"usb.mic 2", 0.5f, 0.02f, 30}));
  ASSERT_EQ(app->mic_profiles.size(), 1u);
  EXPECT_EQ(app->mic_profiles[0], (MicProfile{"usb.mic 2", 0.5f, 0.02f, 30}));
  EXPECT_EQ(stored_float("audio.cal.voice.usb.mic 2.voiced"), std::optional(0.5f)) << "persisted";

  // Within a factor of two the measurement blends: k = 10 / (30 + 10 + 20).
  auto tx2 = start();
  ASSERT_TRUE(tx2.send(CalibrationResult{"usb.mic 2", 0.8f, 0.02f, 10}));
  tick();
  ASSERT_EQ(app->mic_profiles.size(), 1u);
  EXPECT_NEAR(app->mic_profiles[0].voiced, 0.5f + (0.8f - 0.5f) / 6.0f, 1e-5);
  EXPECT_EQ(app->mic_profiles[0].samples, 40u);

  // Twice the stored level reseeds it outright.
  auto tx3 = start();
  ASSERT_TRUE(tx3.send(CalibrationResult{"usb.mic 2", 2.0f, 0.02f, 5}));
  tick();
  EXPECT_FLOAT_EQ(app->mic_profiles[0].voiced, 2.0f);
  EXPECT_EQ(app->mic_profiles[0].samples, 5u);
}

TEST_F(CalibrationIntake, AQuietMeasurementMovesOnlyTheFloor) {
  auto tx = start();
  ASSERT_TRUE(tx.send(CalibrationResult{"mic", 0.0f, 0.04f, 10}));
  tick();
  EXPECT_EQ(stored_float("audio.cal.voice.mic.voiced"), std::nullopt);
  EXPECT_EQ(stored_float("audio.cal.voice.mic.floor"), std::optional(0.04f));
  ASSERT_EQ(app->mic_profiles.size(), 1u) << "a floor above 0 is listed";
  EXPECT_EQ(app->mic_profiles[0].voiced, 0.0f);
}

TEST_F(CalibrationIntake, AWorkerThatEndedWithoutAResultOnlyClosesTheReceiver) {
  { auto tx = start(); }
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->calibration_receiver);
  EXPECT_FALSE(app->last_calibration);
  EXPECT_FALSE(app->settings) << "nothing was applied";
  EXPECT_TRUE(app->mic_profiles.empty());
}

TEST_F(CalibrationIntake, WithoutAVaultTheResultIsDropped) {
  app->storage.reset();
  auto tx = start();
  ASSERT_TRUE(tx.send(CalibrationResult{"mic", 0.5f, 0.01f, 3}));
  tick();
  EXPECT_FALSE(app->calibration_receiver);
  EXPECT_TRUE(app->mic_profiles.empty());
}

}  // namespace
}  // namespace qorvat::ui
