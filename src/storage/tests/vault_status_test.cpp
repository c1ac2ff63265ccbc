/*
 * Tests the job that gathers a vault's statistics, flag, counter and repair figures into one
 * status message. The fixture opens a vault in memory, registers it under a test identity, calls
 * the job directly and reads its answer from a channel. The list of requests the vault's service
 * has seen then shows which figures were asked of the vault thread and which came from the handle
 * alone.
 */
#include <gtest/gtest.h>

#include "qorvat/services/services.hpp"
#include "qorvat/storage/vault_status.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::storage {
namespace {

class VaultStatusJob : public ::testing::Test {
 protected:
  // Registers the vault with the shared services before returning, so that run() finds it. A test
  // that never calls open() runs the job with no vault registered.
  yelb::MemoryVaultHandle open(std::uint64_t values_lost = 0, std::shared_ptr<yelb::RepairTally> repairs = nullptr) {
    yelb::DeviceVaultOptions options;
    options.values_lost = values_lost;
    options.repairs = std::move(repairs);
    auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>(), options);
    shared.cache_store_for_identity(h.vault, identity);
    shared.set_current_identity(identity);
    return h;
  }
  // The job as the application starts it: on the signed-in identity's vault.
  VaultStatus run() {
    auto [tx, rx] = base::channel<VaultStatus>();
    vault_status_job(shared.store_for_identity(), std::move(tx));
    auto status = rx.recv();
    EXPECT_TRUE(status);
    EXPECT_FALSE(rx.try_recv());  // exactly one message
    // Falls back to a default status so the test can go on after the missing message was recorded
    // as a failure above.
    return status.value_or(VaultStatus{});
  }
  static std::size_t seen(const yelb::MemoryVaultHandle& h, yelb::RequestKind kind) {
    std::size_t n = 0;
    for (const auto& r : h.service->seen()) n += r.kind == kind;
    return n;
  }

  services::Services shared{nullptr};
  services::IdentityTag identity = {7};
};

TEST_F(VaultStatusJob, WithoutAVaultTheFlagIsTwo) { EXPECT_EQ(run().flag, kVaultStatusUnread); }

TEST_F(VaultStatusJob, ForwardsTheStatisticsAndTheFlag) {
  auto h = open();
  ASSERT_TRUE(h.vault->call(yelb::Batch{{yelb::VaultWrite{{1}, base::Bytes{1}}}}));
  yelb::VaultStats expected;
  expected.gen = 1;
  expected.live = expected.live_total = 1;
  auto status = run();
  // The status carries the statistics in serialized form, so they are compared as bytes.
  EXPECT_EQ(status.stats, expected.to_bytes());
  EXPECT_EQ(status.counter, 0u);
  EXPECT_EQ(status.flag, 0);
  // The flag is read again on each run: the same vault gave 0 just above.
  h.service->set_degraded(true);
  EXPECT_EQ(run().flag, 1);
}

TEST_F(VaultStatusJob, ACounterAnswersOneWithoutAskingTheVaultThread) {
  auto h = open(3);
  auto status = run();
  EXPECT_EQ(status.counter, 3u);
  EXPECT_EQ(status.flag, 1);
  // The statistics still cost one request. The flag costs none, since a counter above 0 already
  // settles it as 1.
  EXPECT_EQ(seen(h, yelb::RequestKind::stats), 1u);
  EXPECT_EQ(seen(h, yelb::RequestKind::query_flag), 0u);
}

TEST_F(VaultStatusJob, AVaultThreadThatEndedGivesTwoInsteadOfWaiting) {
  auto h = open();
  // The first run meets a thread that ends during its request, the second a thread that is already
  // gone. Both must answer rather than block.
  h.service->plan(yelb::Fault::vanish(yelb::RequestKind::stats));
  EXPECT_EQ(run().flag, kVaultStatusUnread);
  EXPECT_EQ(run().flag, kVaultStatusUnread);  // the mailbox stays closed
}

// What the engine told of its repairs, its last rebuild and the file that
// serves alone comes with the figures; a handle without a tally has none.
TEST_F(VaultStatusJob, ForwardsTheRepairsTheRebuildAndTheFileServingAlone) {
  using belmistrad::VaultFile;
  {
    auto h = open();
    auto status = run();
    EXPECT_EQ(status.repairs[0], belmistrad::RepairCounts{});
    EXPECT_EQ(status.repairs[1], belmistrad::RepairCounts{});
    EXPECT_FALSE(status.restore);
    EXPECT_FALSE(status.alone);
  }
  auto tally = std::make_shared<yelb::RepairTally>();
  belmistrad::RepairCounts primary, mirror;
  primary.leaves = 1;
  mirror.nodes = 2;
  mirror.furrows = 3;
  // Slot 0 of the status holds the primary file's counts and slot 1 the secondary's. The two get
  // different fields, so a swap would show.
  tally->add(VaultFile::primary, primary);
  tally->add(VaultFile::secondary, mirror);
  tally->restoring({VaultFile::secondary, 40, 100});
  tally->serving_alone(VaultFile::secondary);
  auto h = open(0, tally);
  auto status = run();
  EXPECT_EQ(status.repairs[0], primary);
  EXPECT_EQ(status.repairs[1], mirror);
  EXPECT_EQ(status.restore, (yelb::RepairTally::Restore{VaultFile::secondary, 40, 100}));
  EXPECT_EQ(status.alone, VaultFile::secondary);
}

// A rebuild under way is followed from the handle alone: each step it takes
// is seen once, and none is asked of the vault thread.
TEST_F(VaultStatusJob, ARebuildUnderWayIsFollowedFromTheHandle) {
  using belmistrad::VaultFile;
  auto tally = std::make_shared<yelb::RepairTally>();
  tally->restoring({VaultFile::primary, 10, 100});
  auto h = open(0, tally);
  auto status = run();
  ASSERT_TRUE(restore_running(status));
  // Taken after run(), whose own requests must not count against the progress checks below.
  const std::size_t asked = h.service->seen().size();
  // The status already holds step 10 from run(), so there is nothing new to take.
  EXPECT_FALSE(take_restore_progress(status, *h.vault));
  tally->restoring({VaultFile::primary, 60, 100});
  EXPECT_TRUE(take_restore_progress(status, *h.vault));
  EXPECT_EQ(status.restore->done, 60u);
  EXPECT_TRUE(restore_running(status));
  // Reaching the total is still reported as a step, once, but from then on the rebuild no longer
  // counts as running.
  tally->restoring({VaultFile::primary, 100, 100});
  EXPECT_TRUE(take_restore_progress(status, *h.vault));
  EXPECT_FALSE(restore_running(status));
  EXPECT_FALSE(take_restore_progress(status, *h.vault));
  EXPECT_EQ(h.service->seen().size(), asked);
}

}  // namespace
}  // namespace qorvat::storage
