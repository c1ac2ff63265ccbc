/*
 * Runs the vault status job from request to result: spawn_vault_status_job fills
 * app.vault_status_rx, the job posts one answer, and the next tick takes it, updates
 * app.vault_status if the vault was read, and empties the slot. While the slot is filled no second
 * job starts. The tests wait for the answer before they tick, so worker timing does not affect
 * them.
 */
#include <memory>

#include <gtest/gtest.h>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/session_restore.hpp"
#include "qorvat/app/lifecycle/vault_status_action.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

// await_answer also returns when the sender is gone, so a job that ends without an answer cannot
// hang a test.
class VaultStatusAction : public ::testing::Test {
 protected:
  // Waits for the job's one message without taking it off the channel.
  static void await_answer(QorvatApp& a) {
    while (a.vault_status_rx->size() == 0 && !a.vault_status_rx->senders_gone()) std::this_thread::yield();
  }

  QorvatApp app{std::make_shared<services::Services>(nullptr), StartupFlags{}, qorvat::app::spawn_job_worker("test-seal"),
                qorvat::app::spawn_job_worker("test-braid")};
  services::IdentityTag identity = {9};
  vimra::host::HostCtx ctx;  // the tick reads nothing of it yet
};

TEST_F(VaultStatusAction, AnswerIsKeptOnTheNextTickAndTheSlotFreed) {
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  app.services->cache_store_for_identity(h.vault, identity);
  app.services->set_current_identity(identity);

  ASSERT_TRUE(spawn_vault_status_job(app));
  EXPECT_FALSE(spawn_vault_status_job(app)) << "a second job while the first is awaited";
  await_answer(app);
  app.tick(ctx);
  EXPECT_TRUE(app.needs_redraw) << "asked of the window directly, without a recorded ask";
  EXPECT_TRUE(app.redraw_asks.empty());
  ASSERT_TRUE(app.vault_status);
  EXPECT_EQ(app.vault_status->flag, 0);
  EXPECT_FALSE(app.vault_status_rx);
  // Cleared by hand so that the second tick, which has no answer waiting, is seen not to ask
  // again.
  app.needs_redraw = false;
  app.tick(ctx);
  EXPECT_FALSE(app.needs_redraw);
  EXPECT_TRUE(spawn_vault_status_job(app));
  // Waits for the second job's answer before the fixture is torn down.
  await_answer(app);
}

TEST_F(VaultStatusAction, TheVaultTheSessionBoundIsRead) {
  // After a resume or an attestation the vault the session bound is the
  // identity's store, with nothing else cached by hand.
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  app.storage = h.vault;
  hold_identity_store(app, h.vault, SessionRoots{});
  ASSERT_TRUE(spawn_vault_status_job(app));
  await_answer(app);
  app.tick(ctx);
  ASSERT_TRUE(app.vault_status) << "the statistics were read, not left unread";
  EXPECT_EQ(app.vault_status->flag, 0);
}

TEST_F(VaultStatusAction, AnUnreadStatusKeepsTheEarlierOne) {
  storage::VaultStatus earlier;
  // Flag 1 differs from both 0, a vault that was read, and 2, no vault, so the last check can tell
  // a kept status from an overwritten one.
  earlier.flag = 1;
  app.vault_status = earlier;
  ASSERT_TRUE(spawn_vault_status_job(app));  // no vault: the job answers flag 2
  await_answer(app);
  app.tick(ctx);
  EXPECT_FALSE(app.vault_status_rx);
  ASSERT_TRUE(app.vault_status);
  EXPECT_EQ(app.vault_status->flag, 1);
}

TEST_F(VaultStatusAction, AJobThatEndsWithoutAnsweringFreesTheSlot) {
  auto [tx, rx] = base::channel<storage::VaultStatus>();
  // The channel is made by hand so that the test decides when the sender dies.
  app.vault_status_rx.emplace(std::move(rx));
  EXPECT_FALSE(poll_vault_status(app));
  EXPECT_TRUE(app.vault_status_rx) << "still running";
  { auto gone = std::move(tx); }
  // True means the slot changed, not that a report arrived.
  EXPECT_TRUE(poll_vault_status(app));
  EXPECT_FALSE(app.vault_status_rx);
  EXPECT_FALSE(app.vault_status) << "no report";
}

}  // namespace
}  // namespace qorvat::ui
