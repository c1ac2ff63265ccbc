// The blob census through the program's start-up: the conversation screen's
// lookup answers from memory and queues what it misses, the drain probes the
// misses on the seal worker, and the probes' signals redraw once with the row
// layout rebuilt and ask for a replication scan.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/eventually.hpp"
#include "base/testing/sandbox.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

class BlobPresence : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(h.vault->set_identity(id));
    auto services = testing::services_with_keys(clock, h.vault);
    services->cache_store_for_identity(h.vault, id);
    services->set_current_identity(id);
    services->ensure_blob_key(id);
    (void)storage::take_pending_census();
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    app = testing::make_test_app(std::move(services));
    app->init(ctx);
  }
  void TearDown() override {
    if (app) app->on_terminate();
    app.reset();
    SandboxTest::TearDown();
  }
  void mark_layout() { app->conversation_screen.layout.key = RowLayoutKey{.text_size = 14}; }
  bool layout_dropped() const { return !app->conversation_screen.layout.key.has_value(); }

  base::ManualClock clock;
  yelb::MemoryVaultHandle h;
  std::array<std::uint8_t, 32> id = {0x42, 7};
  vimra::host::HostCtx ctx;
  std::unique_ptr<QorvatApp> app;
};

TEST_F(BlobPresence, MissesAreProbedOffTheUiThreadThenOneRedrawRebuildsTheRows) {
  const BlobStateFn& state = app->conversation_screen.seams.blob_state;
  ASSERT_TRUE(state) << "init gives the screen the census";
  const base::Bytes bytes = {'p', 'r', 'e', 's', 'e', 'n', 't'};
  const auto stored = primitives::blake3(bytes);
  const auto absent = primitives::blake3(base::Bytes{'a', 'b', 's', 'e', 'n', 't'});
  ASSERT_TRUE(storage::save_blob(*app->services, id, stored, bytes));
  EXPECT_EQ(state(stored), storage::kBlobUnknown) << "the lookup never reads the vault";
  EXPECT_EQ(state(absent), storage::kBlobUnknown);

  mark_layout();
  app->needs_redraw = false;
  app->replication_due = false;
  // One pass posts the probe job; a later pass takes its signal.
  ASSERT_TRUE(base::testing::eventually([&] {
    (void)check_status_updates(*app);
    return app->replication_due;
  }));
  EXPECT_EQ(state(stored), storage::kBlobPresent);
  EXPECT_EQ(state(absent), storage::kBlobAbsent);
  EXPECT_TRUE(layout_dropped());
  EXPECT_TRUE(app->needs_redraw);

  // Two signals in one pass are taken together: the next pass has none.
  (void)app->worker_channels->blob_presence.tx.send(UiWake{});
  (void)app->worker_channels->blob_presence.tx.send(UiWake{});
  (void)check_status_updates(*app);
  mark_layout();
  app->replication_due = false;
  (void)check_status_updates(*app);
  EXPECT_FALSE(layout_dropped());
  EXPECT_FALSE(app->replication_due);
  EXPECT_TRUE(storage::take_pending_census().empty()) << "known states queue nothing";
}

}  // namespace
}  // namespace qorvat::ui
