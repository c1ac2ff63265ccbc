// The fleet's spine and its locks as the running program drives them, against
// the in-process discovery service behind its HTTPS front: the lock starter
// init fills, and the pump's checkpoint step starting the worker, taking its
// result, holding, superseding and minting on the row cadence.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/chain_sync/checkpoint_step.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// The key pair comes from a seed of one repeated byte, so the same fill gives the same device in
// each run, and different fills give different devices.
zemk::DeviceSigner spine_test_device(std::uint8_t fill) {
  return zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(fill)));
}

// Runs a whole application against the fake service. Two devices, me and other, are on the stored
// fleet chain, and the application signs as me.
class FleetSpineStartup : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    // The keys, the service clients and the fleet key are installed before the application is
    // built, so they are already there when init runs.
    auto services = std::make_shared<services::Services>(nullptr, clock);
    services->install_device_keys(me);
    service_client::ServiceConfig config;
    config.base_url = front.url();
    config.ca_pem = ca.certificate_pem();
    config.signing_key = service.service_key();
    services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
    services->fleet_key().set(base::Secret<32>(filled(0x4F)));
    app = testing::make_test_app(std::move(services));
    // Init finds no saved session here; the live session is put in by hand further down.
    app->session_file.open = [] { return std::optional<SessionRoots>(); };
    // Workers run where the test can wait for them: inline.
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      // The name is recorded before the body runs, so threads counts the workers started, even
      // those whose result no pass has taken yet.
      threads.push_back(std::move(name));
      body();
      return true;
    };
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    // The thread starter and the session file must be replaced before this call, which is where
    // the program's own lock starter gets filled in.
    app->init(ctx);
    SessionRoots roots;
    // Just the handle hash part is set, to the same hp under which the fleet chain is stored
    // below. With another value the workers would look for a different chain.
    roots.parts[kHandleHashPart] = base::Secret<32>(hp);
    app->live_session = roots;
    service.store_fleet_chain(hp, zemk::testing::fleet_chain_of(hp, std::vector<zemk::DeviceSigner>{me, other}));
  }
  void TearDown() override {
    // The application goes first, while the service, the front and the clock it uses still exist.
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Returns the k of each checkpoint operation in chain order, so a comparison with {1, 2} checks
  // the order and the absence of duplicates as well as the numbers.
  std::vector<std::uint64_t> chain_checkpoints() const {
    std::vector<std::uint64_t> ks;
    const std::vector<zemk::FleetOp> chain = service.fleet_chain(hp).value();
    for (const zemk::FleetOp& op : chain) {
      if (op.kind == zemk::FleetOpKind::checkpoint) ks.push_back(op.k);
    }
    return ks;
  }
  // One pump pass of the step, 45 seconds after the last.
  bool step() {
    // The clock is manual and these tests move it nowhere else. Each pass is therefore a full
    // start gap after the last, and the gap does not hold back a new run.
    clock.advance(sync::kCheckpointStartGap);
    return sync::checkpoint_step(*app, clock.monotonic_now());
  }
  // Zero stands for holding no epoch; the first one minted in these tests is 1.
  std::uint64_t epoch() const { return app->fleet_epoch_seal ? app->fleet_epoch_seal->epoch : 0; }

  base::ManualClock clock;
  zemk::testing::FakeZemkService service;
  service_client::testing::TestCa ca{"spine test CA"};
  // Built from the service and the certificate authority, so it has to be declared after both.
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"})};
  zemk::DeviceSigner me = spine_test_device(0x11);
  zemk::DeviceSigner other = spine_test_device(0x22);
  network::Key32 hp = filled(0x5A);
  vimra::host::HostCtx ctx;
  std::unique_ptr<QorvatApp> app;
  std::vector<std::string> threads;
};

TEST_F(FleetSpineStartup, TheProgramsLockStarterLocksTheDeviceOnTheChain) {
  // The fake just acknowledges the push. The lock on the chain is checked separately below, by
  // folding the stored chain, so the acknowledgement alone can't make the test pass.
  service.on("device_lock", [](zemk::testing::FakeZemkService& s, const zemk::testing::ServiceRequest&) {
    return s.reply(qxd::QxdSection("device_lock_ack"));
  });
  const network::Key32 target = other.ed25519_public_key();
  // The worker runs inline, so its push and its chain operation are both finished when this
  // returns.
  spawn_fleet_lock_push(*app, target);
  EXPECT_EQ(threads, std::vector<std::string>{"fleet-lock"});
  EXPECT_EQ(service.count("device_lock"), 1u);
  auto fold = zemk::fold_fleet_chain(service.fleet_chain(hp).value());
  ASSERT_TRUE(fold);
  EXPECT_EQ(fold->locked, std::vector<network::Key32>{target});
  EXPECT_EQ(testing::log_lines_starting("FLEET: chain lock recorded for ").size(), 1u);
}

TEST_F(FleetSpineStartup, WithoutAnEpochTheStepStartsTheSpineAndAdoptsItsResult) {
  EXPECT_FALSE(step()) << "the first pass only starts the worker";
  EXPECT_EQ(threads.size(), 1u);
  // The inline worker has already finished, yet the run still counts as in flight: its result
  // waits until the next pass takes it.
  EXPECT_TRUE(app->checkpoint_in_flight);
  // The second pass takes the result and returns true, because the epoch changed.
  EXPECT_TRUE(step());
  EXPECT_EQ(epoch(), 1u);
  EXPECT_FALSE(app->fleet_epoch_previous) << "a bootstrap's reservoir is not kept as an epoch";
  EXPECT_FALSE(app->checkpoint_in_flight);
  EXPECT_EQ(chain_checkpoints(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(testing::log_lines_starting("CKPT: epoch spine"),
            std::vector<std::string>{"CKPT: epoch spine at k=1 (minted here)"});
  // Holding an epoch and no fresh rows: nothing more starts.
  step();
  step();
  EXPECT_EQ(threads.size(), 1u);
}

TEST_F(FleetSpineStartup, ThreeHoldsInARowArmTheSupersedingRun) {
  // Two passes bootstrap epoch 1: one starts the run, the next adopts its result.
  step();
  step();
  ASSERT_EQ(epoch(), 1u);
  // This device loses its epoch and the fleet key moves on: the spine is unreadable.
  app->fleet_epoch_seal.reset();
  app->services->fleet_key().set(base::Secret<32>(filled(0x50)));
  // Drops the bootstrap's lines, so the counts below cover the holds alone.
  logging::clear_log();
  step();  // starts a run that holds
  step();  // takes hold #1, starts the next
  step();  // hold #2
  step();  // hold #3: the next run starts armed
  EXPECT_EQ(epoch(), 0u);
  EXPECT_EQ(app->spineless_holds, 3u);
  const auto holds = testing::log_lines_starting("CKPT: spineless hold #");
  ASSERT_EQ(holds.size(), 3u);
  EXPECT_EQ(holds[1], "CKPT: spineless hold #2 \u2014 requesting ckpt_state from siblings");
  EXPECT_EQ(holds[2],
            "CKPT: spineless hold #3 \u2014 requesting ckpt_state from siblings (supersession armed: nobody alive can "
            "read the old spine)");
  // Takes the result of the armed run that the previous pass started. Adopting an epoch also sets
  // the count of holds back to zero.
  EXPECT_TRUE(step());
  EXPECT_EQ(epoch(), 2u);
  EXPECT_EQ(app->spineless_holds, 0u);
  // Superseding appends checkpoint 2 and leaves checkpoint 1 on the chain.
  EXPECT_EQ(chain_checkpoints(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(testing::log_lines_starting("CKPT: fleet epoch spine SUPERSEDED").size(), 1u);
}

TEST_F(FleetSpineStartup, A128RowCadenceEdgeMintsTheNextCheckpoint) {
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  types::Contact friend_contact;
  friend_contact.id = filled(0xA1);
  friend_contact.identity_key = filled(0xB1);
  app->contacts = {friend_contact};
  conversation::Conversation* conv = materialize_conversation(*app, 0);
  ASSERT_NE(conv, nullptr);
  step();
  step();
  ASSERT_EQ(epoch(), 1u);

  auto add_rows = [&](int n) {
    conversation::Conversation* c = conversation_for_contact(*app, 0);
    for (int i = 0; i < n; ++i) {
      conversation::MessageRow r;
      // Timestamps follow the row count, so rows get 1, 2, 3 and so on across separate calls, with
      // no duplicates.
      r.timestamp = static_cast<std::int64_t>(c->rows.size()) + 1;
      r.content = "row";
      c->rows.push_back(r);
    }
  };
  // 127 is one short of the cadence. The single row added next makes 128, and that pass starts the
  // second worker.
  add_rows(127);
  step();
  EXPECT_EQ(threads.size(), 1u) << "127 new rows are no edge";
  add_rows(1);
  step();
  EXPECT_EQ(testing::log_lines_starting("CKPT: 128 fresh row(s) since the last cadence edge \u2014 minting").size(), 1u);
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_TRUE(step());
  EXPECT_EQ(epoch(), 2u);
  // Unlike the bootstrap, a cadence mint keeps the epoch it replaces, here 1.
  ASSERT_TRUE(app->fleet_epoch_previous);
  EXPECT_EQ(app->fleet_epoch_previous->epoch, 1u);
  EXPECT_EQ(chain_checkpoints(), (std::vector<std::uint64_t>{1, 2}));
  // The root can be recomputed now because no row was added after the run started.
  EXPECT_EQ(service.fleet_chain(hp)->back().commit, sync::ckpt_commit(sync::compute_ckpt_root(*app)));
}

TEST_F(FleetSpineStartup, TheMintCommitsTheRowsAsTheyStoodWhenTheRunStarted) {
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  types::Contact friend_contact;
  friend_contact.id = filled(0xA1);
  friend_contact.identity_key = filled(0xB1);
  app->contacts = {friend_contact};
  ASSERT_NE(materialize_conversation(*app, 0), nullptr);
  step();
  step();
  ASSERT_EQ(epoch(), 1u);
  auto add_row = [&](const char* text) {
    conversation::Conversation* c = conversation_for_contact(*app, 0);
    conversation::MessageRow r;
    r.timestamp = static_cast<std::int64_t>(c->rows.size()) + 1;
    r.content = text;
    c->rows.push_back(r);
  };
  // Reaches the cadence exactly, so the next pass starts a mint.
  for (std::size_t i = 0; i < sync::kCheckpointCadenceRows; ++i) add_row("row");
  // The run's thread is held: the rows move on before it hashes anything.
  std::vector<std::function<void()>> held;
  // Replaced after the bootstrap, which needed its worker to run inline to reach epoch 1.
  app->thread_starter = [&](std::string name, std::function<void()> body) {
    threads.push_back(std::move(name));
    held.push_back(std::move(body));
    return true;
  };
  step();
  ASSERT_EQ(held.size(), 1u);
  // Taken after the run was started but before the extra row, so it is the root that the mint has
  // to commit.
  const sync::CkptHash at_start = sync::compute_ckpt_root(*app);
  add_row("written while the run was under way");
  // Shows that the extra row changes the root; otherwise the commit check at the end could not
  // tell the two moments apart.
  ASSERT_NE(sync::compute_ckpt_root(*app), at_start);
  // The body runs now, with the extra row already in the conversation. Hashing the live rows here
  // would commit the wrong root.
  held.front()();
  EXPECT_TRUE(step());
  EXPECT_EQ(epoch(), 2u);
  EXPECT_EQ(service.fleet_chain(hp)->back().commit, sync::ckpt_commit(at_start));
}

}  // namespace
}  // namespace qorvat::ui
