// Joining a fleet from the Launch field through the program's own init: the
// join worker that init installs runs against the in-process discovery
// service behind its HTTPS front (with its notice socket), and the launch
// flow takes its results; the contact tap's pinned-avatar fetch and the
// post-bind key sync a finished device add starts.

#include <gtest/gtest.h>

#include "fleet_app_fixture.hpp"
#include "oxq/handle_hash.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "qorvat/app/fleet/join_worker.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fleet_key_jobs.hpp"
#include "zove/words.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;

// A test here usually has the sponsor add this device, calls start_join() to queue the worker's
// thread, runs it with run_held(), and then calls tick() so that the launch flow takes what the
// worker left. Nothing in the worker runs until run_held().
class JoinFromLaunch : public FleetAppTest {
 protected:
  // A second identity whose fleet holds another device; its handle hashes to 0x05.
  void SetUp() override {
    FleetAppTest::SetUp();
    // The hash is fixed whatever text is typed, so the join looks for the fleet that the sponsor
    // founds on the next line.
    app->handle_hasher = [this](std::string_view) { return other_hp; };
    ASSERT_TRUE(zemk::establish_fleet_membership(service.endpoint(), sponsor.ed25519(), other_hp, other_seed));
  }
  // Keeps the three parts of the box in step: one advance per character, and the caret after the
  // last one. The handle here has 18 characters, so there are 18 advances and the caret is at 18.
  void type_handle() {
    auto& box = *app->pair_words_box;
    box.chars.assign(handle.begin(), handle.end());
    box.advances.assign(box.chars.size(), 1.0f);
    box.caret = box.chars.size();
  }
  const zemk::DeviceSigner& own() const { return *app->services->device_keys(); }
  // The sponsor adds this device, as after the user approved it there, and
  // wraps the fleet key for it.
  zemk::FleetKey sponsor_adds_us() {
    EXPECT_TRUE(zemk::send_bind_request(service.endpoint(), own(), other_seed, other_hp, filled(0x99)));
    auto listed = zemk::list_bind_requests(service.endpoint(), sponsor, other_hp,
                                           zemk::bind_identity_key(other_seed).public_key());
    EXPECT_TRUE(listed && listed->size() == 1);
    auto [tx, rx] = base::channel<zemk::FleetDeviceEvent>();
    zemk::add_fleet_device({std::move(tx), listed->front(), sponsor, other_hp, service.endpoint()});
    // The key is minted for the sponsor alone. The grow job after it is what wraps the key for
    // this device, so it has to follow the add.
    auto minted = zemk::mint_fleet_key(service.endpoint(), other_hp, sponsor.ed25519(),
                                       std::vector<zemk::Key32>{sponsor.ed25519_public_key()}, other_seed);
    EXPECT_TRUE(minted.has_value());
    zemk::grow_fanout_job(zemk::GrowJob{zemk::FleetJobContext{service.endpoint(), other_hp, sponsor.ed25519(),
                                                              other_seed, {}, zemk::make_in_flight_flag()},
                                        minted->key});
    return minted->key;
  }
  // The launch flow starts the join; its thread is the one held.
  void start_join() {
    type_handle();
    // Emptied first, so that the single entry expected below can only be the thread this join
    // started.
    held.clear();
    names.clear();
    ui::start_join_by_pairing(*app, std::nullopt);
    ASSERT_EQ(held.size(), 1u) << "the join worker's thread";
  }

  std::string handle = "quiet-orchard-lamp";
  zemk::Key32 other_hp = filled(0x05);
  // Derived from handle, which must therefore stay declared above it.
  zemk::Key32 other_seed = oxq::handle_seed(handle);
  zemk::DeviceSigner sponsor = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x61)));
};

TEST_F(JoinFromLaunch, AddedBySponsorItAttestsWithTheRecoveredFleetKey) {
  // The device is on the chain, with the key wrapped for it, before the worker's thread runs, so
  // the join has nobody to wait for.
  const zemk::FleetKey key = sponsor_adds_us();
  start_join();
  run_held();
  tick();
  EXPECT_EQ(app->joined_identity, other_hp);
  // The tick may already have moved the key on, so either state is accepted. The value is compared
  // only while it is still pending.
  ASSERT_TRUE(app->pending_fleet_key.has_value() || app->fleet_key_recovered);
  if (app->pending_fleet_key) { EXPECT_TRUE(*app->pending_fleet_key == key); }
  EXPECT_FALSE(app->join_results.has_value());
  EXPECT_FALSE(app->pairing_words.has_value()) << "the words go once the join is bound";
  EXPECT_EQ(log_lines_starting("JOIN: fleet key recovered from fan-out").size(), 1u);
  EXPECT_TRUE(app->join_cancel->load()) << "the notice listener is told to close";
}

TEST_F(JoinFromLaunch, NobodyAddingItTimesOutWithTheRetryText) {
  std::size_t words = 0;
  // Stands in for the real wait: each call moves the manual clock by the full timeout and reports
  // that nothing came, so the whole join runs out without real time passing.
  app->join_wait = [this, &words](base::Receiver<zemk::NoticeWake>&, std::chrono::nanoseconds timeout) {
    if (words == 0) {
      // While the join waits, the Launch screen shows the 23 pairing words.
      tick();
      // The count is kept from the first tick that shows words. Once it is above zero the wait
      // stops ticking, so the later end of the join cannot disturb it.
      if (app->pairing_words) words = zove::count_capitalised_words(*app->pairing_words);
    }
    clock.advance(timeout);
    return zemk::WakeWait::timed_out;
  };
  start_join();
  run_held();
  EXPECT_EQ(words, 23u);
  // The failure reaches the status text through this tick, after the worker has ended.
  tick();
  EXPECT_EQ(app->join_status, "Join failed: timed out waiting to be added \u2014 re-enter the handle to try again");
  EXPECT_FALSE(app->join_results.has_value()) << "a new join can start";
}

TEST_F(JoinFromLaunch, TappingAContactFetchesItsPinnedAvatarOnce) {
  std::vector<ui::sync::PinnedAvatarFetch> fetched;
  // Records the job instead of running it, so the test counts the fetches that are asked for.
  app->fleet_seams.pinned_avatar_fetch = [&](ui::sync::PinnedAvatarFetch job) { fetched.push_back(std::move(job)); };
  types::Contact c;
  c.identity_hash = filled(0x71);
  c.identity_key = filled(0x72);
  c.pubkey = filled(0x73);
  c.identity_signature.fill(0x74);
  app->contacts.push_back(c);
  const std::size_t at = app->contacts.size() - 1;
  auto vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  ASSERT_TRUE(vault.vault->set_identity(handle_seed));
  app->storage = vault.vault;
  // Both taps come before the held threads are run, so one fetch is expected even if the second
  // tap finds the first one's work still waiting.
  for (int i = 0; i < 2; ++i) ui::open_contact_conversation(*app, at);
  while (!held.empty()) run_held();
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].handle_proof, filled(0x71));
}

TEST_F(JoinFromLaunch, AFinishedDeviceAddSyncsTheFleetKeyAndPushesTheRosterAgain) {
  auto vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  ASSERT_TRUE(vault.vault->set_identity(handle_seed));
  app->storage = vault.vault;
  // The one contact in this roster is what the "1 entr(ies)" in the log line below counts.
  types::Contact c;
  c.identity_hash = filled(0x71);
  app->contacts.push_back(c);
  ASSERT_TRUE(app->start_post_bind) << "filled at init";
  // The roster is collected at the moment of the call and handed over, so the contact has to be in
  // the app before this line.
  app->start_post_bind(*app, ui::sync::collect_fleet_roster(*app));
  ASSERT_EQ(held.size(), 1u);
  run_held();
  ASSERT_TRUE(app->services->fleet_key().get().has_value());
  EXPECT_EQ(log_lines_starting("FLEET: fleet key synced from fan-out (post-bind)").size(), 1u);
  EXPECT_EQ(log_lines_starting("FLEET: roster re-pushed under rotated epoch (1 entr(ies))").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
