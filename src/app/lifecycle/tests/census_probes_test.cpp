/*
 * Checks that a blob whose state is still unknown becomes a pending probe, and that one background
 * job answers every such probe before waking the UI. Reading blob_state notes the miss,
 * post_census_probes hands the noted ones to the worker, and the worker's wake arrives both on the
 * channel and through the recording proxy. The pending probes live outside the fixture, so SetUp
 * ends by discarding whatever was noted before the test.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "vimra/window_shell.hpp"
#include "yelb/memory_vault.hpp"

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
    shared = std::make_shared<services::Services>(h.vault);
    shared->cache_store_for_identity(h.vault, id);
    shared->set_current_identity(id);
    shared->ensure_blob_key(id);
    (void)storage::take_pending_census();
  }
  yelb::MemoryVaultHandle h;
  std::shared_ptr<services::Services> shared;
  std::array<std::uint8_t, 32> id = {0x42, 1};
};

TEST_F(CensusProbes, OneJobProbesEveryMissThenWakesTheUi) {
  const base::Bytes stored_bytes = {'c', 'e', 'n', 's', 'u', 's', 1};
  const auto stored = primitives::blake3(stored_bytes);
  const auto absent = primitives::blake3(base::Bytes{'c', 'e', 'n', 's', 'u', 's', 2});
  // Saving alone does not settle the state: the stored blob reads as unknown, just like the absent
  // one, until a job has probed it.
  ASSERT_TRUE(storage::save_blob(*shared, id, stored, stored_bytes));
  EXPECT_EQ(storage::blob_state(*shared, stored), storage::kBlobUnknown);
  EXPECT_EQ(storage::blob_state(*shared, absent), storage::kBlobUnknown);

  std::optional<qorvat::app::JobWorker> worker(qorvat::app::spawn_job_worker("census-test"));
  auto [tx, rx] = base::channel<UiWake>();
  auto proxy = std::make_shared<RecordingProxy>();
  ASSERT_TRUE(post_census_probes(*worker, shared, tx, proxy_wake(proxy)));
  // Blocks until the job has sent its wake, so the two states read next are the job's answers and
  // need no polling.
  ASSERT_TRUE(rx.recv());
  EXPECT_EQ(storage::blob_state(*shared, stored), storage::kBlobPresent);
  EXPECT_EQ(storage::blob_state(*shared, absent), storage::kBlobAbsent);

  // Nothing pending: no job, no wake.
  EXPECT_FALSE(post_census_probes(*worker, shared, tx, proxy_wake(proxy)));
  worker.reset();  // the job has ended
  EXPECT_FALSE(rx.try_recv());
  // Two misses and two posts still give a single event.
  EXPECT_EQ(proxy->events, std::vector<vimra::UserEvent>{4});
}

}  // namespace
}  // namespace qorvat::ui
