// The audio glue's route and volumes taken into the settings store as this
// device's own entries, over a memory vault bound to a test identity, and the
// stored route and volumes handed to the audio bridge whenever settings apply.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/app/settings/audio_settings.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

using qxd::QxdType;

// The pending slots are the input, and a tick carries them into the settings. Results are read in
// three places: the app's store in memory, a fresh load from the vault, and the audio bridge.
class AudioSettings : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(h.vault->set_identity(base::testing::filled(0x02)));
    app->storage = h.vault;
  }
  wave::AudioPendingSlots& slots() { return app->services->audio_pending(); }
  wave::AudioBridge& bridge() { return app->services->audio_bridge(); }
  zemk::Bytes32 device() const { return app->services->device_keys()->ed25519_public_key(); }
  // Loads a new copy from the vault, so it shows what was persisted and not what the app merely
  // holds in memory.
  storage::FleetSettings stored() { return storage::load_settings_store(*h.vault, device()); }
  // A row still linked to the fleet gives none, as an absent one does, so a match proves that the
  // device holds the value as its own.
  static std::optional<QxdType> own(const storage::FleetSettings& s, std::string_view key) {
    const auto* row = s.device_row(key);
    if (row == nullptr || row->linked) return std::nullopt;
    return row->value;
  }

  yelb::MemoryVaultHandle h;
};

TEST_F(AudioSettings, VolumesAreWrittenInOrderAndTheLastWins) {
  slots().set_route("speaker");
  // The last value, 7, is neither the largest nor the smallest, so keeping the maximum, the
  // minimum or the first would fail the test.
  for (std::int32_t v : {3, 9, 7}) slots().add_volume("speaker", v);
  slots().add_volume("ring", -2);
  tick();
  ASSERT_TRUE(app->settings) << "loaded at the first need";
  EXPECT_EQ(own(*app->settings, "audio.vol.speaker"), QxdType::i5(7));
  EXPECT_EQ(own(*app->settings, "audio.vol.ring"), QxdType::i5(-2));
  EXPECT_EQ(own(*app->settings, "audio.route"), QxdType::x("speaker"));

  EXPECT_EQ(bridge().preferred_route(), "speaker") << "applied after the write";
  EXPECT_EQ(bridge().route_volume("speaker"), 7);
  EXPECT_EQ(bridge().route_volume("ring"), -2);

  const auto reloaded = stored();
  EXPECT_EQ(own(reloaded, "audio.route"), QxdType::x("speaker")) << "persisted";
  EXPECT_EQ(own(reloaded, "audio.vol.speaker"), QxdType::i5(7));
  EXPECT_TRUE(slots().take().volumes.empty()) << "the slots were emptied";
}

TEST_F(AudioSettings, WithoutAVaultThePendingValuesAreDropped) {
  app->storage.reset();
  slots().set_route("earpiece");
  slots().add_volume("earpiece", 4);
  tick();
  EXPECT_FALSE(app->settings);
  app->storage = h.vault;
  // Had the values been kept, this tick would find them with the vault back in place, load the
  // store and fail the next check. With nothing pending, the intake returns before it loads
  // anything.
  tick();
  EXPECT_FALSE(app->settings) << "nothing was kept for later";
  EXPECT_EQ(own(stored(), "audio.route"), std::nullopt);
}

TEST_F(AudioSettings, EqualValuesChangeNothingAndDoNotPersist) {
  slots().set_route("speaker");
  tick();
  ASSERT_TRUE(app->settings);
  const auto written = app->settings->device_row("audio.route")->updated;
  // A change held in memory only: a persist would carry it into the vault.
  app->settings->set("chat.history", QxdType::u0(true), 1);
  // Moves the time on, so that a needless rewrite of the row would show as a different updated
  // value.
  clock.advance(std::chrono::seconds(5));
  slots().set_route("speaker");
  tick();
  EXPECT_EQ(app->settings->device_row("audio.route")->updated, written);
  EXPECT_FALSE(stored().get("chat.history")) << "not persisted";
}

TEST_F(AudioSettings, ALoadedStoreIsNotReloadedAndAFleetLinkedRowIsPinnedFirst) {
  storage::FleetSettings held(device());
  // The marker exists only in this held store and not in the vault, so finding it after the tick
  // shows that no reload took place.
  held.set("marker", QxdType::u0(true), 1);
  // The final true marks the row as linked. The pending route equals its value "old", so the test
  // shows that unlinking alone counts as a change and is persisted.
  held.devices.push_back(storage::DeviceMap{device(), 1, {storage::DeviceMapRow{"audio.route", QxdType::x("old"), 1, true}}});
  app->settings = held;
  slots().set_route("old");
  tick();
  EXPECT_TRUE(app->settings->get("marker")) << "the held store was used";
  EXPECT_EQ(own(*app->settings, "audio.route"), QxdType::x("old")) << "pinned, then written";
  EXPECT_EQ(own(stored(), "audio.route"), QxdType::x("old"));
}

TEST_F(AudioSettings, TheStoredRouteAndVolumesReachTheBridgeWhenSettingsLoad) {
  // One row for each case: hdmi is a plain fleet volume, gone carries the tombstone flag, text
  // holds no number, and usb is 1 here but 5 in the device map below.
  const std::vector<storage::GlobalsRow> globals = {
      {"audio.vol.hdmi", QxdType::i5(-3), 1, false},
      {"audio.vol.gone", QxdType::i5(8), 1, true},
      {"audio.vol.text", QxdType::x("loud"), 1, false},
      {"audio.vol.usb", QxdType::i5(1), 1, false},
  };
  const std::vector<storage::DeviceMap> devices = {storage::DeviceMap{
      device(), 1,
      {storage::DeviceMapRow{"audio.route", QxdType::x("usb headset"), 2, false},
       storage::DeviceMapRow{"audio.vol.usb", QxdType::i5(5), 2, false}}}};
  // Written straight to the vault while the app has no store yet, so the load further down has to
  // read these rows.
  ASSERT_TRUE(storage::save_settings_blob(*h.vault, globals, devices, clock));
  const std::uint64_t before = bridge().preferences_changed();
  EXPECT_EQ(bridge().preferred_route(), std::nullopt);

  // No tick runs and no slot is filled here: loading alone has to bring the route and the volumes
  // to the bridge, through the apply_settings call inside it.
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(bridge().preferred_route(), "usb headset");
  EXPECT_EQ(bridge().route_volume("usb"), 5) << "this device's own row wins";
  EXPECT_EQ(bridge().route_volume("hdmi"), -3) << "a fleet row counts too";
  EXPECT_EQ(bridge().route_volume("gone"), std::nullopt) << "deleted";
  EXPECT_EQ(bridge().route_volume("text"), std::nullopt) << "not a number";
  // The counter was read before the load, so a rise shows that the bridge noticed the new
  // preferences.
  EXPECT_GT(bridge().preferences_changed(), before);

  // Applying again hands the same route no second time.
  const std::optional<std::string> route = bridge().preferred_route();
  apply_settings(*app);
  EXPECT_EQ(bridge().preferred_route(), route);
}

}  // namespace
}  // namespace qorvat::ui
