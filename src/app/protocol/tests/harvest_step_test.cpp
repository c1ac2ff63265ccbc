// The phonebook harvest step's fleet side as the running program drives it:
// the Settings screen's 45 s refresh of our own fleet over the channel the
// first refresh makes, the exhausted roster pull armed again on that edge, the
// one load of the stored fleet epoch, the checkpoint start waiting for what it
// needs, the hold count an epoch resets, and the screens on which none of it
// moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "fleet_app_fixture.hpp"
#include "qorvat/app/protocol/fleet_refresh_edge.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/chain_sync/checkpoint_step.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;

class HarvestStep : public FleetAppTest {
 protected:
  void pump() { ui::advance_protocol(*app, clock.monotonic_now()); }
  std::uint64_t epoch() const { return app->fleet_epoch_seal ? app->fleet_epoch_seal->epoch : 0; }
  // A checkpoint reply waiting for the step, as a worker in flight leaves it.
  base::Sender<ui::sync::CheckpointResult> reply_channel() {
    auto [tx, rx] = base::channel<ui::sync::CheckpointResult>();
    app->checkpoint_replies.emplace(std::move(rx));
    app->checkpoint_in_flight = true;
    app->checkpoint_for = ui::identity_handle_proof(*app);
    return std::move(tx);
  }
  void store_epoch(base::ByteView record) {
    ASSERT_TRUE(app->storage->put(app->storage->named_key("fleet_epoch"), record));
  }
  static base::Bytes epoch_record(std::uint64_t k, std::uint8_t root, std::uint64_t previous_k = 0,
                                  std::uint8_t previous_root = 0) {
    const auto rec = ui::sync::encode_epoch_state(k, filled(root),
                                                  previous_k ? std::optional<::zemk::FleetEpochSeal>(
                                                                   ::zemk::FleetEpochSeal{previous_k, base::Secret<32>(filled(previous_root))})
                                                             : std::nullopt);
    return base::Bytes(rec.data(), rec.data() + rec.size());
  }
  // Runs the body held at `at` (the first a pump pass started) here.
  void run_held_at(std::size_t at) {
    auto body = std::move(held.at(at));
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(at));
    body();
  }
  // The vault's service lives as long as the handle.
  yelb::MemoryVaultHandle vault;

  std::size_t in_flight_for(const ::zemk::Key32& who) const {
    return static_cast<std::size_t>(std::ranges::count(app->folds_in_flight, who, &std::pair<ui::FoldKey, base::Clock::Monotonic>::first));
  }
};

TEST_F(HarvestStep, TheSettingsEdgeRefreshesOurFleetEveryFortyFiveSecondsOverTheChannelItMade) {
  ASSERT_FALSE(app->fleet_refresh_rx);
  app->screen = ui::Screen::settings(0);
  const std::size_t first = held.size();
  pump();
  ASSERT_GT(held.size(), first);
  EXPECT_EQ(names[first], "") << "the refresh thread is unnamed";
  ASSERT_TRUE(app->fleet_refresh_rx) << "made on first use";
  EXPECT_EQ(in_flight_for(hp), 1u);
  // The flows step's fold pass takes the report from that channel.
  run_held_at(first);
  pump();
  EXPECT_EQ(in_flight_for(hp), 0u);

  clock.advance(44s);
  pump();
  EXPECT_EQ(in_flight_for(hp), 0u) << "44 s is inside the gap";
  clock.advance(1s);
  const std::size_t before = held.size();
  pump();
  ASSERT_GT(held.size(), before);
  EXPECT_EQ(in_flight_for(hp), 1u);

  // The worker's report carries what the fold rules read.
  run_held_at(before);
  auto report = app->fleet_refresh_rx->try_recv();
  ASSERT_TRUE(report);
  const auto& refreshed = std::get<ui::sync::ContactFleetRefreshed>(*report);
  EXPECT_EQ(refreshed.identity, hp);
  EXPECT_EQ(refreshed.members, std::vector<::zemk::Key32>{app->services->device_keys()->ed25519_public_key()});
  EXPECT_GT(refreshed.tip, 0);
  EXPECT_NE(refreshed.genesis, ::zemk::Key32{});
  EXPECT_TRUE(refreshed.present);
}

TEST_F(HarvestStep, WithoutAHandleProofTheEdgeWaitsAndLeavesItsStampAlone) {
  app->screen = ui::Screen::settings(0);
  app->live_session.reset();
  pump();
  EXPECT_EQ(in_flight_for(hp), 0u);
  EXPECT_FALSE(app->fleet_refreshed_at);
  app->live_session = test_roots();
  clock.advance(1s);
  pump();
  EXPECT_EQ(in_flight_for(hp), 1u) << "the first edge with a proof fires at once";
}

TEST_F(HarvestStep, TheEdgeArmsAnExhaustedRosterPullAgainUnlessOneIsOutstanding) {
  app->screen = ui::Screen::settings(0);
  auto [pull_tx, pull_rx] = base::channel<::zemk::FleetStatePull>();
  app->roster_pull_rx.emplace(std::move(pull_rx));
  app->roster_pull_exhausted = true;
  app->roster_pull_due = false;
  EXPECT_TRUE(ui::fleet_refresh_edge(*app, clock.monotonic_now()));
  EXPECT_TRUE(app->roster_pull_exhausted) << "a pull is still outstanding";
  EXPECT_FALSE(app->roster_pull_due);

  app->roster_pull_rx.reset();
  clock.advance(45s);
  EXPECT_TRUE(ui::fleet_refresh_edge(*app, clock.monotonic_now()));
  EXPECT_FALSE(app->roster_pull_exhausted);
  EXPECT_TRUE(app->roster_pull_due);
  EXPECT_EQ(app->roster_pull_attempts, 2u);
  EXPECT_EQ(lines_starting("FLEET: refold edge"),
            std::vector<std::string>{"FLEET: refold edge re-arming the exhausted roster pull (2 attempts)"});
  clock.advance(45s);
  ui::fleet_refresh_edge(*app, clock.monotonic_now());
  EXPECT_EQ(lines_starting("FLEET: refold edge").size(), 1u) << "armed once per exhausted round";
}

// Only an 80-byte record with k and root not zero is an epoch; a bad one is
// not read again in the run, not even after it was mended.
TEST_F(HarvestStep, TheStoredEpochIsLoadedOnceAndOnlyWhenWellFormed) {
  struct Case {
    const char* what;
    base::Bytes stored;
  };
  base::Bytes short_one = epoch_record(4, 0x44);
  short_one.pop_back();
  base::Bytes long_one = epoch_record(4, 0x44);
  long_one.push_back(0);
  const std::vector<Case> refused = {
      {"79 bytes", short_one},
      {"81 bytes", long_one},
      {"k = 0", epoch_record(0, 0x44)},
      {"a zero root", epoch_record(4, 0x00)},
  };
  app->screen = ui::Screen::ready();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    vault = attach_memory_vault();
    app->fleet_epoch_load_tried = false;
    store_epoch(c.stored);
    pump();
    EXPECT_TRUE(app->fleet_epoch_load_tried);
    EXPECT_EQ(epoch(), 0u);
    store_epoch(epoch_record(4, 0x44));
    pump();
    EXPECT_EQ(epoch(), 0u) << "not read again";
  }

  vault = attach_memory_vault();
  app->fleet_epoch_load_tried = false;
  store_epoch(epoch_record(4, 0x44, 3, 0x33));
  pump();
  EXPECT_EQ(epoch(), 4u);
  EXPECT_TRUE(std::ranges::equal(app->fleet_epoch_seal->secret.span(), filled(0x44)));
  ASSERT_TRUE(app->fleet_epoch_previous);
  EXPECT_EQ(app->fleet_epoch_previous->epoch, 3u);

  // Without a session there is no try to spend.
  app->fleet_epoch_seal.reset();
  app->fleet_epoch_previous.reset();
  app->fleet_epoch_load_tried = false;
  app->live_session.reset();
  pump();
  EXPECT_FALSE(app->fleet_epoch_load_tried);
}

// The 45 s stamp is taken before the check of what the worker needs: a start
// that lacked something is tried again 45 s later, not sooner.
TEST_F(HarvestStep, WithoutAnEpochTheFirstEdgeStartsAWorkerOnceEverythingItNeedsIsThere) {
  app->screen = ui::Screen::ready();
  pump();
  EXPECT_FALSE(app->checkpoint_in_flight) << "no fleet key yet";
  EXPECT_TRUE(app->checkpoint_started);

  app->services->fleet_key().set(base::Secret<32>(filled(0x4F)));
  app->live_session.reset();
  clock.advance(45s);
  pump();
  EXPECT_FALSE(app->checkpoint_in_flight) << "no identity session";

  app->live_session = test_roots();
  clock.advance(44s);
  pump();
  EXPECT_FALSE(app->checkpoint_in_flight) << "inside the gap";
  clock.advance(1s);
  pump();
  EXPECT_TRUE(app->checkpoint_in_flight);
  EXPECT_FALSE(app->mint_wanted);
  EXPECT_TRUE(app->checkpoint_replies);
}

TEST_F(HarvestStep, AnEpochBetweenHoldsStartsTheCountAgain) {
  using ui::sync::SpineAdvance;
  using ui::sync::SpineHold;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(reply_channel().send(SpineHold{}));
    ui::sync::take_checkpoint_reply(*app);
  }
  ASSERT_EQ(app->spineless_holds, 2u);
  ASSERT_TRUE(reply_channel().send(SpineAdvance{::zemk::FleetEpochSeal{1, base::Secret<32>(filled(0x61))}, {}, 0, {}, false}));
  EXPECT_TRUE(ui::sync::take_checkpoint_reply(*app));
  EXPECT_EQ(app->spineless_holds, 0u);
  EXPECT_EQ(epoch(), 1u);
  EXPECT_FALSE(app->checkpoint_in_flight);
  EXPECT_FALSE(app->checkpoint_replies);

  ASSERT_TRUE(reply_channel().send(SpineHold{}));
  ui::sync::take_checkpoint_reply(*app);
  EXPECT_EQ(app->spineless_holds, 1u);
  EXPECT_EQ(lines_starting("CKPT: spineless hold #"),
            (std::vector<std::string>{"CKPT: spineless hold #1 \u2014 requesting ckpt_state from siblings",
                                      "CKPT: spineless hold #2 \u2014 requesting ckpt_state from siblings",
                                      "CKPT: spineless hold #1 \u2014 requesting ckpt_state from siblings"}))
      << "no supersession suffix after the reset";
}

// Off the folding screens only the refresh edge's screen test runs: no
// refresh, no epoch load, the waiting checkpoint reply stays, no worker starts.
TEST_F(HarvestStep, OffTheFoldingScreensNothingOfTheHarvestMoves) {
  vault = attach_memory_vault();
  store_epoch(epoch_record(4, 0x44));
  app->services->fleet_key().set(base::Secret<32>(filled(0x4F)));
  auto replies = reply_channel();
  ASSERT_TRUE(replies.send(ui::sync::SpineHold{}));
  const std::vector<ui::Screen> screens = {ui::Screen::launch(ui::LaunchStatus{}), ui::Screen::searching(),
                                           ui::Screen::add_device(),              ui::Screen::contact_panel(0),
                                           ui::Screen::molecule_panel(0),         ui::Screen::connected("x")};
  for (const ui::Screen& s : screens) {
    app->screen = s;
    pump();
    clock.advance(45s);
  }
  EXPECT_TRUE(app->folds_in_flight.empty());
  EXPECT_FALSE(app->fleet_refreshed_at);
  EXPECT_FALSE(app->fleet_epoch_load_tried);
  EXPECT_EQ(epoch(), 0u);
  EXPECT_TRUE(app->checkpoint_in_flight);
  EXPECT_EQ(app->spineless_holds, 0u);
  EXPECT_FALSE(app->checkpoint_started);

  app->screen = ui::Screen::ready();
  pump();
  EXPECT_EQ(epoch(), 4u);
  EXPECT_EQ(app->spineless_holds, 1u);
}

}  // namespace
}  // namespace qorvat::testing
