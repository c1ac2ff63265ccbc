// Arming a heavy weave marks the friend due at once and saves the mark on the
// one "contacts-save" worker, whose queue never lets an older copy of a
// contact land after a newer save.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "era_testing.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/eras/heavy_weave_batch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace heavy_weave {

using namespace era_app;

// A writer that records each copy it is given and, while closed, holds the
// worker inside the write until it is opened.
struct GatedWriter {
  std::mutex mu;
  std::condition_variable cv;
  bool open = true;
  std::vector<types::Contact> written;
  std::size_t entered = 0;

  era::ContactWriter writer() {
    return [this](const types::Contact& c, yelb::DeviceVault&) -> std::expected<void, yelb::YelbError> {
      std::unique_lock lock(mu);
      ++entered;
      cv.notify_all();
      cv.wait(lock, [&] { return open; });
      written.push_back(c);
      return {};
    };
  }
  void close() {
    std::lock_guard lock(mu);
    open = false;
  }
  void release() {
    {
      std::lock_guard lock(mu);
      open = true;
    }
    cv.notify_all();
  }
  void wait_entered(std::size_t n) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return entered >= n; });
  }
};

bool start_detached(std::string, std::function<void()> body) {
  std::thread(std::move(body)).detach();
  return true;
}

class HeavyWeave : public EraAppTest {
 public:
  void attach() {
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(vault.vault->set_identity(filled(0x02)));
    app->storage = vault.vault;
    app->contacts_save = std::make_shared<era::ContactsSaveWorker>(start_detached, gate.writer());
  }
  void TearDown() override {
    gate.release();
    if (app && app->contacts_save) app->contacts_save->wait_idle();
    EraAppTest::TearDown();
  }
  types::Contact copy_with(std::uint8_t key, std::uint64_t due) {
    types::Contact c;
    c.identity_key = filled(key);
    c.era_weave_due = due;
    return c;
  }

  GatedWriter gate;
  yelb::MemoryVaultHandle vault;
};

TEST_F(HeavyWeave, ArmingTwiceMarksAndWritesOnce) {
  attach();
  era::arm_heavy_weave(*app, 0, "repair verdict");
  era::arm_heavy_weave(*app, 0, "repair verdict");
  app->contacts_save->wait_idle();
  EXPECT_EQ(peer().era_weave_due, 1u);
  EXPECT_EQ(log_lines_starting("ERA: heavy weave armed for 31313131 \u2014 repair verdict").size(), 1u);
  ASSERT_EQ(gate.written.size(), 1u);
  EXPECT_EQ(gate.written[0].era_weave_due, 1u);
  EXPECT_EQ(gate.written[0].identity_key, peer().identity_key);
}

TEST_F(HeavyWeave, WhatIsNotArmed) {
  struct Case {
    std::string what;
    std::function<void(types::Contact&)> prepare;
    std::uint64_t due_after;
  };
  const std::vector<Case> cases = {
      {"a sibling", [](types::Contact& c) { c.sibling = true; }, 0},
      {"no friendship", [](types::Contact& c) { c.friendship_id.reset(); }, 0},
      {"due at a later epoch", [](types::Contact& c) { c.era_weave_due = 70'000; }, 70'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    attach();
    c.prepare(peer());
    era::arm_heavy_weave(*app, 0, "repair verdict");
    era::arm_heavy_weave(*app, 5, "repair verdict");
    app->contacts_save->wait_idle();
    EXPECT_EQ(peer().era_weave_due, c.due_after);
    EXPECT_TRUE(gate.written.empty());
    EXPECT_TRUE(log_lines_starting("ERA: heavy weave").empty());
  }
}

TEST_F(HeavyWeave, WithoutAStorageHandleTheMarkStaysInMemory) {
  gate.close();  // a save would hang the test's end
  app->contacts_save = std::make_shared<era::ContactsSaveWorker>(start_detached, gate.writer());
  era::arm_heavy_weave(*app, 0, "repair verdict");
  EXPECT_EQ(peer().era_weave_due, 1u);
  EXPECT_EQ(app->contacts_save->queued(), 0u);
  EXPECT_EQ(gate.entered, 0u);
}

// A newer copy replaces its queued older copy; a synchronous save drops the
// contact's queued copies: the arming's older copy never lands after it.
TEST_F(HeavyWeave, AnOlderQueuedCopyNeverLandsAfterANewerSave) {
  attach();
  gate.close();
  app->contacts_save->enqueue(vault.vault, {copy_with(0x70, 0)});  // holds the worker
  gate.wait_entered(1);
  era::arm_heavy_weave(*app, 0, "repair verdict");
  peer().era_weave_due = 0;  // the pickup took the weave and saves at once
  std::vector<types::Contact> twice;
  twice.push_back(copy_with(0x71, 1));
  app->contacts_save->enqueue(vault.vault, std::move(twice));
  app->contacts_save->enqueue(vault.vault, {copy_with(0x71, 2)});
  EXPECT_EQ(app->contacts_save->queued(), 2u) << "the newer copy of 0x71 replaced the older";
  ASSERT_TRUE(era::save_contact_now(*app, peer()));
  EXPECT_EQ(app->contacts_save->queued(), 1u);
  gate.release();
  app->contacts_save->wait_idle();

  ASSERT_EQ(gate.written.size(), 2u);
  EXPECT_EQ(gate.written[1].identity_key, filled(0x71));
  EXPECT_EQ(gate.written[1].era_weave_due, 2u);
  for (const types::Contact& c : gate.written) {
    EXPECT_NE(c.identity_key, peer().identity_key) << "the armed copy landed after the newer synchronous save";
  }
}

// A synchronous save of a contact whose copy is being written waits for it.
TEST_F(HeavyWeave, ASynchronousSaveWaitsOutTheCopyBeingWritten) {
  attach();
  gate.close();
  era::arm_heavy_weave(*app, 0, "repair verdict");
  gate.wait_entered(1);
  // What had landed when the wait ended.
  auto landed = std::async(std::launch::async, [&] {
    app->contacts_save->forget(peer().identity_key);
    std::lock_guard lock(gate.mu);
    return gate.written.size();
  });
  gate.release();
  EXPECT_EQ(landed.get(), 1u) << "the synchronous save went ahead of the copy being written";
}

TEST_F(HeavyWeave, AWorkerThatCannotStartIsLoggedAndAFailedSaveToo) {
  auto refused = std::make_shared<era::ContactsSaveWorker>([](std::string, std::function<void()>) { return false; },
                                                           gate.writer());
  refused->enqueue(nullptr, {copy_with(0x70, 1), copy_with(0x71, 1)});
  EXPECT_EQ(refused->queued(), 0u);
  EXPECT_EQ(log_lines_starting("ERA: contacts-save worker could not start \u2014 2 contact record(s) not saved").size(), 1u);

  auto failing = std::make_shared<era::ContactsSaveWorker>(
      start_detached, [](const types::Contact&, yelb::DeviceVault&) -> std::expected<void, yelb::YelbError> {
        return std::unexpected(yelb::YelbError::io("disk full"));
      });
  attach();
  failing->enqueue(vault.vault, {copy_with(0x70, 1)});
  failing->wait_idle();
  EXPECT_EQ(log_lines_starting("ERA: contact save failed off-thread: ").size(), 1u);
}

// A device leaving the fleet arms every friendship for the next fleet epoch;
// the changed records go through the same worker as a single arming.
TEST_F(HeavyWeave, ABatchArmsEachFriendOnceAndSavesOnTheOneWorker) {
  attach();
  peer().consent = true;
  auto friend_like = [&](std::uint8_t key) {
    types::Contact c = types::clone_contact(peer());
    c.id = filled(key);
    c.identity_key = filled(key);
    return c;
  };
  app->contacts.push_back(friend_like(0x60));
  app->contacts.back().sibling = true;
  app->contacts.push_back(friend_like(0x61));
  app->contacts.back().locked_out = true;
  app->contacts.push_back(friend_like(0x62));
  app->contacts.back().consent = false;
  app->contacts.push_back(friend_like(0x63));
  app->contacts.back().era_weave_due = 1;  // already due at the target

  arm_heavy_weave_batch(*app, "a device left the fold");
  arm_heavy_weave_batch(*app, "a device left the fold");
  app->contacts_save->wait_idle();

  EXPECT_EQ(peer().era_weave_due, 1u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(app->contacts[i].era_weave_due, 0u) << i;
  ASSERT_EQ(gate.written.size(), 1u) << "the batch's records are saved by the contacts-save worker";
  EXPECT_EQ(gate.written[0].identity_key, peer().identity_key);
  EXPECT_EQ(gate.written[0].era_weave_due, 1u);
  EXPECT_EQ(log_lines_starting("ERA: heavy weave armed for 1 friendship(s) at epoch \u2265 1 \u2014 a device left the fold")
                .size(),
            1u);
  EXPECT_EQ(log_lines_starting("ERA: heavy weave armed for 0 friendship(s)").size(), 1u);
}

}  // namespace heavy_weave
}  // namespace qorvat::testing
