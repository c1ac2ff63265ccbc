#include <gtest/gtest.h>

#include "qorvat/services/services.hpp"
#include "qorvat/storage/vault_status.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::storage {
namespace {

class VaultStatusJob : public ::testing::Test {
 protected:
  yelb::MemoryVaultHandle open(std::uint64_t values_lost = 0) {
    yelb::DeviceVaultOptions options;
    options.values_lost = values_lost;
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
  EXPECT_EQ(status.stats, expected.to_bytes());
  EXPECT_EQ(status.counter, 0u);
  EXPECT_EQ(status.flag, 0);
  h.service->set_degraded(true);
  EXPECT_EQ(run().flag, 1);
}

TEST_F(VaultStatusJob, ACounterAnswersOneWithoutAskingTheVaultThread) {
  auto h = open(3);
  auto status = run();
  EXPECT_EQ(status.counter, 3u);
  EXPECT_EQ(status.flag, 1);
  EXPECT_EQ(seen(h, yelb::RequestKind::stats), 1u);
  EXPECT_EQ(seen(h, yelb::RequestKind::query_flag), 0u);
}

TEST_F(VaultStatusJob, AVaultThreadThatEndedGivesTwoInsteadOfWaiting) {
  auto h = open();
  h.service->plan(yelb::Fault::vanish(yelb::RequestKind::stats));
  EXPECT_EQ(run().flag, kVaultStatusUnread);
  EXPECT_EQ(run().flag, kVaultStatusUnread);  // the mailbox stays closed
}

}  // namespace
}  // namespace qorvat::storage
