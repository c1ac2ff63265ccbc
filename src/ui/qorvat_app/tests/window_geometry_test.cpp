// The window's position and size kept as this device's own settings.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

// Gives the app a vault in memory, so a test can read back what a geometry change stored and count
// the commits it took.
class WindowGeometry : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    h = yelb::open_memory_vault(store);
    ASSERT_TRUE(h.vault->set_identity(base::testing::filled(0x07)));
    app->storage = h.vault;
  }
  static std::vector<std::string> window_lines() { return testing::log_lines_starting("SETTINGS: display.window"); }
  // This device's own value of `key` as stored in the vault.
  std::optional<qxd::QxdType> stored_device(std::string_view key) {
    // The settings are loaded afresh from the vault on each call, so the result shows what was
    // persisted and not what the app holds in memory.
    const auto s = storage::load_settings_store(*h.vault, app->services->device_keys()->ed25519_public_key());
    auto ref = s.get_device(key);
    // A key with just a fleet value also ends here, which the pinning test relies on.
    if (!ref) return std::nullopt;
    return **ref;
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
};

TEST_F(WindowGeometry, AChangeIsLoggedAndStoredOnceAnEqualOneNotAtAll) {
  app->on_window_geometry(-20, 40, 800, 600);
  EXPECT_EQ(window_lines(), std::vector<std::string>{"SETTINGS: display.window = (-20,40) 800x600 (device-local)"});
  // Positions are signed, since a window may lie left of or above the origin; sizes are stored as
  // unsigned elements.
  EXPECT_EQ(stored_device("display.window.pos"),
            qxd::QxdType::vector(qxd::ElementList(std::vector<std::int32_t>{-20, 40})));
  EXPECT_EQ(stored_device("display.window.size"),
            qxd::QxdType::vector(qxd::ElementList(std::vector<std::uint32_t>{800, 600})));
  // The baseline: an equal geometry must leave this count alone, and a changed one must raise it.
  const std::uint64_t commits = store->commits();

  app->on_window_geometry(-20, 40, 800, 600);
  EXPECT_EQ(window_lines().size(), 1u);
  EXPECT_EQ(store->commits(), commits) << "an equal geometry is not written again";

  app->on_window_geometry(-20, 40, 640, 600);  // a resize alone
  EXPECT_EQ(window_lines().size(), 2u);
  EXPECT_EQ(stored_device("display.window.size"),
            qxd::QxdType::vector(qxd::ElementList(std::vector<std::uint32_t>{640, 600})));
  EXPECT_GT(store->commits(), commits);
}

TEST_F(WindowGeometry, AGeometryEqualToTheFleetValueIsStillPinnedToThisDevice) {
  // The settings must exist before the test can set fleet values in them directly.
  ASSERT_TRUE(ensure_settings_loaded(*app));
  const auto pos = qxd::QxdType::vector(qxd::ElementList(std::vector<std::int32_t>{5, 6}));
  const auto size = qxd::QxdType::vector(qxd::ElementList(std::vector<std::uint32_t>{700, 500}));
  app->settings->set("display.window.pos", pos, 1);
  app->settings->set("display.window.size", size, 1);
  persist_settings(*app);
  ASSERT_FALSE(stored_device("display.window.pos"));

  // Comparing with the value in effect would find no change and skip the write. The device would
  // then follow a later fleet change, so its own value has to be stored even when equal.
  app->on_window_geometry(5, 6, 700, 500);
  EXPECT_EQ(stored_device("display.window.pos"), pos) << "the pin reaches the vault";
  EXPECT_EQ(stored_device("display.window.size"), size);
}

TEST_F(WindowGeometry, WithoutAVaultNothingIsStoredAndTheNextMoveTriesAgain) {
  // The fixture's handle still owns the vault, so it can be handed back below.
  app->storage.reset();
  app->on_window_geometry(1, 2, 300, 400);
  EXPECT_FALSE(app->settings);
  EXPECT_TRUE(window_lines().empty());
  app->storage = h.vault;
  // The same geometry again: the attempt without a vault must not count as done, or this one would
  // be dropped as equal.
  app->on_window_geometry(1, 2, 300, 400);
  EXPECT_EQ(window_lines().size(), 1u);
  EXPECT_TRUE(stored_device("display.window.pos"));
}

}  // namespace
}  // namespace qorvat::ui
