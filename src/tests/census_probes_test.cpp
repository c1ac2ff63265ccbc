/*
 * Tests how blobs of unknown state are looked up on a worker. Asking for such a blob's state
 * answers unknown and notes the hash as pending; posting the probes hands the pending hashes to
 * the worker as one job, which settles each as present or absent and then wakes the UI through a
 * channel and the event loop proxy. A vault in memory serves as both the process vault and the
 * identity's store.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/services/store_cache.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/ui/qorvat_app/census_probes.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/process_vault.hpp"

namespace qorvat::ui {
namespace {

struct RecordingProxy : vimra::EventLoopProxy {
  bool send_event(vimra::UserEvent event) override {
    events.push_back(event);
    return true;
  }
  std::vector<vimra::UserEvent> events;  // read once the worker has ended
};

class CensusProbes : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(h.vault->set_identity(id));
    yelb::set_process_vault(h.vault);
    services::cache_store_for_identity(h.vault, id);
    services::set_current_identity(id);
    storage::ensure_blob_key(id);
    (void)storage::take_pending_census();
  }
  // The process vault, the cached store and the current identity outlive the fixture, so they are
  // taken back here or the next test would inherit them.
  void TearDown() override {
    services::cache_store_for_identity(nullptr, id);
    services::set_current_identity(std::nullopt);
    yelb::set_process_vault(nullptr);
    SandboxTest::TearDown();
  }
  yelb::MemoryVaultHandle h;
  std::array<std::uint8_t, 32> id = {0x42, 1};
};

TEST_F(CensusProbes, OneJobProbesEveryMissThenWakesTheUi) {
  const base::Bytes stored_bytes = {'c', 'e', 'n', 's', 'u', 's', 1};
  const auto stored = primitives::blake3(stored_bytes);
  const auto absent = primitives::blake3(base::Bytes{'c', 'e', 'n', 's', 'u', 's', 2});
  ASSERT_TRUE(storage::save_blob(id, stored, stored_bytes));
  // These two reads are a needed step, not only checks: they put the hashes on the pending list.
  EXPECT_EQ(storage::blob_state(stored), storage::kBlobUnknown);
  EXPECT_EQ(storage::blob_state(absent), storage::kBlobUnknown);

  std::optional<JobWorker> worker(spawn_job_worker("census-test"));
  auto [tx, rx] = base::channel<UiWake>();
  auto proxy = std::make_shared<RecordingProxy>();
  ASSERT_TRUE(post_census_probes(*worker, tx, proxy));
  // Waits for the wake, which comes after the probes, so the states below are settled.
  ASSERT_TRUE(rx.recv());
  EXPECT_EQ(storage::blob_state(stored), storage::kBlobPresent);
  EXPECT_EQ(storage::blob_state(absent), storage::kBlobAbsent);

  // Nothing pending: no job, no wake.
  EXPECT_FALSE(post_census_probes(*worker, tx, proxy));
  // The proxy's list has no lock, so the worker has to be gone before the list is read.
  worker.reset();  // the job has ended
  EXPECT_FALSE(rx.try_recv());
  EXPECT_EQ(proxy->events, std::vector<vimra::UserEvent>{4});
}

}  // namespace
}  // namespace qorvat::ui
