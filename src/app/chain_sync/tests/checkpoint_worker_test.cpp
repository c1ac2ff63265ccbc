// The checkpoint worker against the in-process discovery service: the spine
// on the fleet chain, the epoch kept in custody, the race between siblings
// for one number, and the one result each run sends before it wakes the loop.

#include <gtest/gtest.h>

#include <atomic>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/chain_sync/checkpoint_worker.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;
using ::zemk::Key32;

// Runs checkpoint jobs to their end against an in-process service and checks what each leaves: the
// result on its channel, the checkpoints on the fleet chain and the sealed epoch in custody. `job`
// fills a job from the fixture's members and `run` collects its results and wakes. Most tests call
// `born` first, which puts the spine at k = 1, and then start a second job that adopts, holds,
// mints or loses. Chain and custody persist in `service` between runs, while `fleet_key` and
// `root` may be changed to alter what the next job can read or commits to.
std::shared_ptr<const ::zemk::DeviceSigner> ckpt_test_signer(std::uint8_t fill) {
  return std::make_shared<const ::zemk::DeviceSigner>(
      ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(fill))));
}

class CheckpointWorker : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    // Both devices are members from the start, so either may write a checkpoint. The chain has
    // none yet, which is why a first `establish` begins at k = 1.
    const std::vector<::zemk::DeviceSigner> devices = {*me, *sibling};
    service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, devices));
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Lists rather than single values, so that a second result or a second wake would show up.
  struct Run {
    std::vector<CheckpointResult> results;
    std::vector<std::uint32_t> wakes;
  };
  // `current` is the epoch the device holds and a mint aims at the number after it: holding 1, it
  // tries for 2. Without `keys` the job runs as `me`.
  CheckpointJob job(CheckpointMode mode, std::optional<::zemk::FleetEpochSeal> current = std::nullopt,
                    std::shared_ptr<const ::zemk::DeviceSigner> keys = nullptr) {
    CheckpointJob j;
    j.mode = mode;
    j.current = std::move(current);
    j.root = root;
    j.fleet_key = base::Secret<32>(fleet_key);
    j.endpoint = service.endpoint();
    j.hp = hp;
    j.keys = keys ? std::move(keys) : me;
    j.clock = &clock;
    return j;
  }
  // Runs the job to its end and collects what came back over its channel.
  Run run(CheckpointJob j) {
    Run out;
    auto [tx, rx] = base::channel<CheckpointResult>();
    j.result = std::move(tx);
    // The callback refers to the local `out`, which works only because the job runs to its end
    // inside this function and does not call it later.
    j.wake = [&out](std::uint32_t code) { out.wakes.push_back(code); };
    run_checkpoint_job(std::move(j));
    while (auto r = rx.try_recv()) out.results.push_back(std::move(*r));
    return out;
  }
  // The result is a reference into `r`, so pass a `Run` that outlives its use, not a temporary.
  // `at(0)` throws on an empty list, where indexing would be undefined.
  static const SpineAdvance& advance_of(const Run& r) {
    EXPECT_EQ(r.results.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<SpineAdvance>(r.results.at(0)));
    return std::get<SpineAdvance>(r.results.at(0));
  }
  static std::vector<std::string> lines(std::string_view prefix) { return qorvat::testing::log_lines_starting(prefix); }
  static bool unchanged(const Run& r) {
    return r.results.size() == 1 && std::holds_alternative<SpineUnchanged>(r.results[0]);
  }
  std::vector<std::uint64_t> chain_checkpoints() const {
    std::vector<std::uint64_t> ks;
    // The chain gets a name of its own because a loop straight over `.value()` of a temporary can
    // outlive the vector it walks.
    const std::vector<::zemk::FleetOp> chain = service.fleet_chain(hp).value();
    for (const ::zemk::FleetOp& op : chain) {
      if (op.kind == ::zemk::FleetOpKind::checkpoint) ks.push_back(op.k);
    }
    return ks;
  }
  // Empty both when there is no blob and when the blob does not open. The slot is derived from
  // `fleet_key` too, so after a test changes that key this looks in another place.
  std::optional<EpochState> custody() const {
    auto blob = service.blob(::zemk::encode_storage_key(custody_slot(fleet_key)));
    if (!blob) return std::nullopt;
    auto state = open_epoch_custody(fleet_key, *blob);
    return state ? std::optional<EpochState>(std::move(*state)) : std::nullopt;
  }
  void plant_custody(std::uint64_t k, const Key32& value) {
    // The record also names a previous epoch, one below `k`: 5 gets 4. For `k` = 0 it stays 0, as
    // the unsigned subtraction would wrap.
    const auto record = encode_epoch_state(k, value, ::zemk::FleetEpochSeal{k == 0 ? 0 : k - 1, base::Secret<32>(filled(0x31))});
    ASSERT_TRUE(write_custody(service.endpoint(), *me, hp, fleet_key, base::ByteView(record.data(), record.size()), clock));
  }
  // A fleet whose spine stands at k = 1, minted by this device.
  ::zemk::FleetEpochSeal born() {
    Run r = run(job(CheckpointMode::establish));
    const SpineAdvance& a = advance_of(r);
    // The log is emptied so that tests which compare whole lists of lines do not see the one about
    // the birth.
    logging::clear_log();
    return ::zemk::FleetEpochSeal{a.current.epoch, a.current.secret};
  }

  base::ManualClock clock;
  ::zemk::testing::FakeZemkService service;
  std::shared_ptr<const ::zemk::DeviceSigner> me = ckpt_test_signer(0x11);
  std::shared_ptr<const ::zemk::DeviceSigner> sibling = ckpt_test_signer(0x22);
  Key32 hp = filled(0x5A);
  Key32 fleet_key = filled(0x4F);
  CkptHash root = filled(0x7E);
};

TEST_F(CheckpointWorker, EstablishingOnAChainWithoutASpineMintsKOneFromTheReservoir) {
  Run r = run(job(CheckpointMode::establish));
  const SpineAdvance& a = advance_of(r);
  EXPECT_EQ(r.wakes, std::vector<std::uint32_t>{kCheckpointWakeCode});
  EXPECT_EQ(a.current.epoch, 1u);
  EXPECT_TRUE(a.minted);
  // A birth reports no root, whereas a mint returns the root it committed to.
  EXPECT_FALSE(a.root);
  EXPECT_EQ(a.revision, 0u);
  // The bootstrap always carries a previous epoch: number 0 and the reservoir value.
  ASSERT_TRUE(a.previous);
  EXPECT_EQ(a.previous->epoch, 0u);
  // The first secret is hashed from the reservoir, the root, the fleet key and the new number, so
  // a device with the same inputs arrives at the same secret.
  EXPECT_TRUE(a.current.secret == ::zemk::hash_fleet_epoch(a.previous->secret.span(), root, fleet_key, 0, 1));

  EXPECT_EQ(chain_checkpoints(), std::vector<std::uint64_t>{1});
  const ::zemk::FleetOp op = service.fleet_chain(hp)->back();
  // The chain carries a commitment to the root, not the root itself.
  EXPECT_EQ(op.commit, ckpt_commit(root));
  EXPECT_EQ(op.signer, me->ed25519_public_key());
  auto kept = custody();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->current.epoch, 1u);
  EXPECT_TRUE(kept->current.secret == a.current.secret);
  EXPECT_EQ(lines("CKPT:"), std::vector<std::string>{"CKPT: fleet epoch spine born \u2014 reservoir minted, k=1 on the chain"});

  // Two bootstraps never share a reservoir: fresh randomness each time.
  service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, std::vector<::zemk::DeviceSigner>{*me, *sibling}));
  // The chain is back to having no spine, but the first run's custody is still in the service. A
  // spine missing from the chain thus leads to a new birth even though an old epoch could be read.
  Run again = run(job(CheckpointMode::establish));
  EXPECT_FALSE(advance_of(again).previous->secret == a.previous->secret);
}

TEST_F(CheckpointWorker, EstablishingAdoptsAReadableCustodyWithoutTouchingTheChain) {
  const ::zemk::FleetEpochSeal one = born();
  // Taken after the birth, so that any write by the second run would show as a difference.
  const std::size_t puts = service.count("fleet_put");
  const std::size_t length = service.fleet_chain(hp)->size();

  // The sibling runs with the same fleet key, finds the slot and opens what `me` stored there.
  Run r = run(job(CheckpointMode::establish, std::nullopt, sibling));
  const SpineAdvance& a = advance_of(r);
  EXPECT_EQ(a.current.epoch, 1u);
  EXPECT_TRUE(a.current.secret == one.secret);
  EXPECT_FALSE(a.minted);
  EXPECT_FALSE(a.root);
  // Its previous k is 0: no previous epoch is adopted.
  EXPECT_FALSE(a.previous);
  EXPECT_EQ(service.count("fleet_put"), puts);
  EXPECT_EQ(service.fleet_chain(hp)->size(), length);
  EXPECT_TRUE(lines("CKPT:").empty());
}

TEST_F(CheckpointWorker, ASpineWithoutReadableCustodyHoldsOrIsSupersededWhenArmed) {
  born();
  fleet_key = filled(0x50);  // custody sealed under another fleet key: unreadable here
  Run held = run(job(CheckpointMode::establish));
  ASSERT_EQ(held.results.size(), 1u);
  // The job neither mints nor fails: a spine exists, so an unreadable secret is waited for unless
  // the job is armed to replace it.
  EXPECT_TRUE(std::holds_alternative<SpineHold>(held.results[0]));
  EXPECT_EQ(lines("CKPT:"), std::vector<std::string>{"CKPT: chain has a spine but custody is unreadable yet \u2014 holding for ckpt_state"});
  EXPECT_EQ(chain_checkpoints(), std::vector<std::uint64_t>{1});

  logging::clear_log();
  CheckpointJob armed = job(CheckpointMode::establish);
  // Armed, the job goes one past the chain, from 1 to 2. It cannot extend a secret it does not
  // have, so the previous epoch it reports is number 1 with a newly minted reservoir.
  armed.supersede = true;
  Run r = run(std::move(armed));
  const SpineAdvance& a = advance_of(r);
  EXPECT_EQ(a.current.epoch, 2u);
  ASSERT_TRUE(a.previous);
  EXPECT_EQ(a.previous->epoch, 1u);
  EXPECT_EQ(chain_checkpoints(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(lines("CKPT:"),
            (std::vector<std::string>{"CKPT: superseding the unreadable spine at chain k=1 \u2014 re-minting at k=2",
                                      "CKPT: fleet epoch spine SUPERSEDED \u2014 reservoir minted, k=2 on the chain"}));
}

TEST_F(CheckpointWorker, AnEmptyCustodyRecordIsNotAdopted) {
  born();
  struct Case {
    const char* what;
    std::uint64_t k;
    Key32 value;
  };
  // Each record is empty in one respect only: number 0 with a real value, then number 5 with a
  // blank one. Either is enough to be passed over, and since the chain does have a spine the
  // outcome is a hold, not a birth.
  for (const Case& c : {Case{"k = 0", 0, filled(0x44)}, Case{"an all-zero value", 5, Key32{}}}) {
    plant_custody(c.k, c.value);
    Run r = run(job(CheckpointMode::establish));
    ASSERT_EQ(r.results.size(), 1u) << c.what;
    EXPECT_TRUE(std::holds_alternative<SpineHold>(r.results[0])) << c.what;
  }
}

TEST_F(CheckpointWorker, MintingRecordsTheNextCheckpointAndAdvancesTheEpoch) {
  const ::zemk::FleetEpochSeal one = born();
  // A root other than the one used at birth, so the commitment checked below can only come from
  // this mint.
  root = filled(0x7F);
  Run r = run(job(CheckpointMode::mint, ::zemk::FleetEpochSeal{1, one.secret}));
  const SpineAdvance& a = advance_of(r);
  EXPECT_EQ(r.wakes, std::vector<std::uint32_t>{kCheckpointWakeCode});
  EXPECT_EQ(a.current.epoch, 2u);
  // The new secret is hashed from the held one, which links epoch 2 to epoch 1.
  EXPECT_TRUE(a.current.secret == ::zemk::hash_fleet_epoch(one.secret.span(), root, fleet_key, 0, 2));
  ASSERT_TRUE(a.previous);
  EXPECT_EQ(a.previous->epoch, 1u);
  EXPECT_TRUE(a.previous->secret == one.secret);
  EXPECT_EQ(a.root, root);
  EXPECT_TRUE(a.minted);
  EXPECT_EQ(chain_checkpoints(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(service.fleet_chain(hp)->back().commit, ckpt_commit(root));
  auto kept = custody();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->current.epoch, 2u);
  // Here custody does hand back a previous epoch, as its number is 1; after a birth that number is
  // 0 and adopting yields none.
  ASSERT_TRUE(kept->previous);
  EXPECT_EQ(kept->previous->epoch, 1u);
}

TEST_F(CheckpointWorker, MintingFailuresLeaveTheEpochWhereItWas) {
  struct Case {
    const char* what;
    std::uint64_t k;  // the epoch held
    bool spine;       // the chain holds a checkpoint (k = 1)
    std::shared_ptr<const ::zemk::DeviceSigner> keys;
    const char* line;
  };
  // Traced: holding 4 the job wants 5, but an empty chain accepts only 1; signer 0x33 is not among
  // the two members; holding 0 it wants 1, which the chain already has, so this counts as a lost
  // race.
  const std::vector<Case> cases = {
      // Nothing on the chain to extend from k = 4: moving to 5 would fork us.
      {"no spine and k + 1 is not 1", 4, false, me, "CKPT: checkpoint push failed (re-arms on the next edge): no spine to extend"},
      {"a device no longer a member", 1, true, ckpt_test_signer(0x33),
       "CKPT: checkpoint push failed (re-arms on the next edge): this device is not a current member"},
      {"an epoch behind the chain", 0, true, me,
       "CKPT: lost the k=1 race to a sibling (chain holds k=1) \u2014 adopting via its root hand-off"},
  };
  std::uint8_t key_fill = 0x40;
  for (const Case& c : cases) {
    fleet_key = filled(key_fill++);  // a custody slot of its own for each case
    // Puts back a chain without checkpoints, so that `spine` alone decides whether the case starts
    // with k = 1.
    service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, std::vector<::zemk::DeviceSigner>{*me, *sibling}));
    if (c.spine) born();
    logging::clear_log();
    const std::vector<std::uint64_t> before = chain_checkpoints();
    Run r = run(job(CheckpointMode::mint, ::zemk::FleetEpochSeal{c.k, base::Secret<32>(filled(0x66))}, c.keys));
    // A failure still sends its one result and wakes the loop, so the run is seen to have ended.
    EXPECT_TRUE(unchanged(r)) << c.what;
    EXPECT_EQ(r.wakes, std::vector<std::uint32_t>{kCheckpointWakeCode}) << c.what;
    EXPECT_EQ(chain_checkpoints(), before) << c.what;
    EXPECT_EQ(lines("CKPT:"), std::vector<std::string>{c.line}) << c.what;
  }
}

TEST_F(CheckpointWorker, TwoSiblingsMintingTheSameNumberLeaveOneSpineAndTheLoserNothing) {
  const ::zemk::FleetEpochSeal one = born();
  // The sibling's whole run lands between our fetch of the chain and our write.
  std::atomic<bool> raced{false};
  std::optional<Run> theirs;
  service.observe([&](const ::zemk::testing::FakeZemkService::Served& served) {
    // The flag turns true at the first fetch, ours. The sibling's nested run fetches the chain as
    // well and would otherwise start another run inside itself, without end.
    if (served.operation != "fleet_get" || raced.exchange(true)) return;
    theirs = run(job(CheckpointMode::mint, ::zemk::FleetEpochSeal{1, one.secret}, sibling));
  });
  Run ours = run(job(CheckpointMode::mint, ::zemk::FleetEpochSeal{1, one.secret}));
  ASSERT_TRUE(theirs);
  EXPECT_EQ(advance_of(*theirs).current.epoch, 2u);
  // Our job fetched a chain ending at k = 1, but by the time it writes, k = 2 is taken. It keeps
  // its old epoch instead of reporting the one it computed.
  EXPECT_TRUE(unchanged(ours));
  EXPECT_EQ(ours.wakes, std::vector<std::uint32_t>{kCheckpointWakeCode});
  EXPECT_EQ(chain_checkpoints(), (std::vector<std::uint64_t>{1, 2}));
  // Both runs commit to the same root, so the signer is what tells whose checkpoint stands.
  EXPECT_EQ(service.fleet_chain(hp)->back().signer, sibling->ed25519_public_key());
  // A narrower prefix than elsewhere, because both runs write to the same log.
  EXPECT_EQ(lines("CKPT: lost"),
            std::vector<std::string>{"CKPT: lost the k=2 race to a sibling (chain holds k=2) \u2014 adopting via its root hand-off"});
}

TEST_F(CheckpointWorker, WithoutAFleetChainEstablishingEndsWithNothing) {
  ::zemk::testing::FakeZemkService empty;
  CheckpointJob j = job(CheckpointMode::establish);
  // Replaces the endpoint of the fixture's service, which has a chain, with one that was never
  // given any. With no chain to put a spine on, the job ends quietly: no change, one wake, no log
  // line.
  j.endpoint = empty.endpoint();
  Run r = run(std::move(j));
  EXPECT_TRUE(unchanged(r));
  EXPECT_EQ(r.wakes, std::vector<std::uint32_t>{kCheckpointWakeCode});
  EXPECT_TRUE(lines("CKPT:").empty());
}

}  // namespace
}  // namespace qorvat::ui::sync
