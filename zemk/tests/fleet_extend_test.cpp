/*
 * Runs the declare, lock and add-device calls against an in-process service and checks the chain
 * they leave behind, the error texts and the number of requests made. Chains are built locally and
 * put straight into the service's store, which does not count as an upload, so the "fleet" count
 * covers the uploads of the calls under test. Those calls go through the stale-upload layer, which
 * can refuse a chosen number of uploads first. Each attempt fetches the chain again, so the
 * "fleet_get" count shows how many attempts were made.
 */
#include "zemk/fleet_extend.hpp"

#include <gtest/gtest.h>

#include "fleet_chain_util.hpp"
#include "fleet_key_testing.hpp"
#include "join_testing.hpp"
#include "logging/log.hpp"
#include "zemk/fleet_join.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;

class FleetExtendTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // was_logged() searches the whole log, so lines left by an earlier test could satisfy it.
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  FakeZemkService service;
  // Holds a reference to service and therefore has to be declared after it.
  StaleUploads stale{service};
  base::ManualClock clock;
  // Uses the same derived keys as declare() below, so this is the device that declare() acts for.
  DeviceSigner full = DeviceSigner::full(derived_keys());
  DeviceSigner a = ed_device(0xA1);
  DeviceSigner b = ed_device(0xB2);
  ChainBuilder chain;

  // A fleet founded by `founder` with `others` added, stored at the service.
  void found(const DeviceSigner& founder, std::initializer_list<const DeviceSigner*> others = {}) {
    // Appends to chain, so a second call in one test would add a second genesis. The local chain
    // does not follow later uploads; read those back with stored().
    chain.genesis(founder);
    for (const DeviceSigner* d : others) chain.add(founder, *d);
    service.store_fleet_chain(chain.hp, chain.ops);
  }
  std::vector<FleetOp> stored() { return service.fleet_chain(chain.hp).value(); }
  std::expected<void, std::string> declare() {
    return declare_key_bundle(DeclareJob{stale.endpoint(), derived_keys(), chain.hp}, clock);
  }
  std::expected<void, std::string> lock(const DeviceSigner& by, const DeviceSigner& target, bool on) {
    return set_fleet_lock(stale.endpoint(), by, chain.hp, key_of(target), on, clock);
  }
};

TEST_F(FleetExtendTest, DeclarePutsTheWholeBundleOnTheChainOnce) {
  found(full);
  // Scheme sets are bit masks: 1 is Ed25519 alone, and a founder counts as that until it declares
  // more.
  ASSERT_EQ(fleet_device_schemes(stored(), key_of(full)), 1);
  ASSERT_TRUE(declare());
  auto ops = stored();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].kind, FleetOpKind::declare);
  EXPECT_EQ(ops[1].device, key_of(full));
  EXPECT_EQ(ops[1].prev, fleet_op_hash(ops[0]));
  EXPECT_EQ(ops[1].bundle, device_key_bundle(*derived_keys()));
  // One egg for each of the three schemes in mask 7. As the only member, the device then lifts the
  // floor to 7 as well.
  EXPECT_EQ(ops[1].eggs.size(), 3u);
  EXPECT_EQ(fleet_device_schemes(ops, key_of(full)), 7);
  EXPECT_EQ(fold_fleet_chain(ops)->floor, 7);

  // Already on the chain: nothing more is uploaded.
  ASSERT_TRUE(declare());
  EXPECT_EQ(service.count("fleet"), 1u);
}

TEST_F(FleetExtendTest, RefusalsBeforeAnyOpIsBuilt) {
  EXPECT_EQ(declare().error(), "no fleet chain to declare into");
  EXPECT_EQ(lock(a, b, true).error(), "no fleet chain to lock into");
  found(a, {&b});
  // declare() acts for the full device, while this chain holds just A and B.
  EXPECT_EQ(declare().error(), "this device is not a current member, so it cannot declare");
  EXPECT_EQ(lock(ed_device(0xC3), b, true).error(), "this device is not a current member, so it cannot lock or unlock");
  // A locked-out device holds no authority.
  chain.simple(FleetOpKind::lock, a, key_of(b));
  // None of the calls so far uploaded anything, so the local chain still matches the store and can
  // replace it with B's lock appended.
  service.store_fleet_chain(chain.hp, chain.ops);
  EXPECT_EQ(lock(b, a, true).error(), "this device is locked out and holds no authority over the chain");
  EXPECT_EQ(service.count("fleet"), 0u);
  // A chain that does not fold is named as such.
  auto broken = chain.ops;
  // Op 1 is the add of B. Changing one bit of its prev breaks the link to the genesis, and the
  // fold error is reported although A is a valid member.
  broken[1].prev[0] ^= 1;
  service.store_fleet_chain(chain.hp, broken);
  EXPECT_EQ(lock(a, b, false).error(), "stored fleet invalid: BrokenChain { index: 1 }");
}

TEST_F(FleetExtendTest, LockAndUnlockWriteOnlyWhenTheStateChanges) {
  found(a, {&b});
  ASSERT_TRUE(lock(a, b, true));
  EXPECT_EQ(fold_fleet_chain(stored())->locked, std::vector<Key32>{key_of(b)});
  EXPECT_EQ(stored().back().kind, FleetOpKind::lock);
  // Asking for the state that already holds succeeds without an upload, so the count stays at 1.
  ASSERT_TRUE(lock(a, b, true));  // already locked
  EXPECT_EQ(service.count("fleet"), 1u);
  ASSERT_TRUE(lock(a, b, false));
  EXPECT_EQ(stored().back().kind, FleetOpKind::unlock);
  EXPECT_TRUE(fold_fleet_chain(stored())->locked.empty());
  ASSERT_TRUE(lock(a, b, false));  // not locked
  EXPECT_EQ(service.count("fleet"), 2u);
}

TEST_F(FleetExtendTest, StaleAnswersAreRetriedFourAttemptsInAll) {
  found(a, {&b});
  struct Case {
    int stale;
    bool ok;
  };
  // Three refusals leave the fourth attempt to succeed; four use up every attempt. Both cases
  // therefore fetch the chain four times.
  for (const Case c : {Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(c.stale);
    const std::size_t fetches = service.count("fleet_get");
    // The first case leaves B locked, so the second has to ask for an unlock. Repeating the lock
    // would return success without an upload and never meet the refusals.
    const bool locked_before = !fold_fleet_chain(stored())->locked.empty();
    stale.refuse_next(c.stale);
    auto r = lock(a, b, !locked_before);
    EXPECT_EQ(service.count("fleet_get") - fetches, 4u);
    if (c.ok) {
      EXPECT_TRUE(r.has_value());
    } else {
      // The text says "lock" although this case asked for an unlock; both directions share it.
      EXPECT_EQ(r.error(), "fleet: lock kept racing a concurrent chain extension");
    }
  }

  // The declare and the add worker share the loop, each with its own text.
  ChainBuilder with_full;
  with_full.genesis(full);
  // Both builders use the same hp, so this replaces the chain that declare() and stored() look up.
  service.store_fleet_chain(with_full.hp, with_full.ops);
  stale.refuse_next(4);
  EXPECT_EQ(declare().error(), "fleet: declare kept racing a concurrent chain extension");
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_TRUE(was_logged("FLEET: key-bundle declare failed (will retry next attest): "
                          "fleet: declare kept racing a concurrent chain extension"));
  const std::size_t fetches = service.count("fleet_get");
  const int refused = stale.refused();
  stale.refuse_next(3);
  ASSERT_TRUE(declare());
  EXPECT_EQ(service.count("fleet_get") - fetches, 4u);
  EXPECT_EQ(stale.refused() - refused, 3);
  ASSERT_EQ(stored().size(), 2u);
  EXPECT_EQ(stored().back().kind, FleetOpKind::declare);
  EXPECT_TRUE(was_logged("FLEET: key bundle declared (or already on the chain)"));
}

TEST_F(FleetExtendTest, OtherUploadFailuresEndAtOnce) {
  found(a, {&b});
  service.inject(FakeZemkService::Fault::unavailable, "fleet");
  EXPECT_EQ(lock(a, b, true).error(), "ZEMK transport 503");
  // A single fetch shows that the 503 was not retried.
  EXPECT_EQ(service.count("fleet_get"), 1u);
  EXPECT_TRUE(is_stale_answer({FleetPutError::Kind::stale, "zemk fleet_put stale: moved"}));
  EXPECT_FALSE(is_stale_answer({FleetPutError::Kind::other, "ZEMK transport 409"}));
}

// The retry follows the refusal's reason, not the words of its text.
TEST_F(FleetExtendTest, OnlyTheStaleReasonIsRetriedWhateverTheTextSays) {
  found(a, {&b});
  // The text contains "stale" but the reason is bad_request, so one upload is made and the error
  // is returned.
  service.on("fleet", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("bad_request", "stale chain"); });
  EXPECT_EQ(lock(a, b, true).error(), "zemk fleet_put bad_request: stale chain");
  EXPECT_EQ(service.count("fleet"), 1u);
  service.on("fleet", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("stale", "moved on"); });
  EXPECT_FALSE(lock(a, b, true).has_value());
  // The first upload came from the bad_request call; the rest are the full run of attempts for the
  // stale reason.
  EXPECT_EQ(service.count("fleet"), 1u + kChainExtendAttempts);
}

class AddDeviceTest : public FleetExtendTest {
 protected:
  DeviceSigner joiner = falcon_device(0xD4);

  BindRequest request_of(const DeviceSigner& d, std::optional<KeyBundle> kb = std::nullopt) {
    BindRequest r;
    r.dk = key_of(d);
    r.t = qxd::OrvenTime::now(clock);
    // Reads kb before the next line moves it away. With a bundle the consent is signed under all
    // its schemes, 3 for the joiner here; without one, under Ed25519 alone.
    r.ds = join_consent(d, chain.hp, r.t, kb ? kb->schemes() : 1);
    r.kb = std::move(kb);
    return r;
  }
  FleetDeviceEvent run(const DeviceSigner& by, BindRequest r) {
    auto [tx, rx] = base::channel<FleetDeviceEvent>();
    add_fleet_device(AddDeviceState{std::move(tx), std::move(r), by, chain.hp, stale.endpoint(), &clock});
    auto e = rx.try_recv();
    EXPECT_TRUE(e.has_value());
    // The sender was moved into the call's state, so once the event is taken the channel reports
    // closed. An open channel or a second event would fail here.
    EXPECT_EQ(rx.try_recv().error(), base::RecvError::closed);  // exactly one event
    return e ? std::move(*e) : FleetDeviceEvent{};
  }
};

TEST_F(AddDeviceTest, AddsTheJoinerWithItsConsentAndBundle) {
  found(a);
  const auto bundle = ed_falcon_bundle(joiner);
  auto e = run(a, request_of(joiner, bundle));
  ASSERT_EQ(e.kind, FleetDeviceEvent::Kind::added) << e.text;
  EXPECT_EQ(e.device, key_of(joiner));
  auto ops = stored();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].kind, FleetOpKind::add);
  EXPECT_EQ(ops[1].signer, key_of(a));
  EXPECT_EQ(ops[1].bundle, bundle);
  EXPECT_EQ(fleet_device_schemes(ops, key_of(joiner)), 3);

  // Already a member: kind 1 at once, nothing published.
  e = run(a, request_of(joiner));
  EXPECT_EQ(e.kind, FleetDeviceEvent::Kind::added);
  EXPECT_EQ(service.count("fleet"), 1u);
}

TEST_F(AddDeviceTest, FailuresArePostedAsKindThree) {
  EXPECT_EQ(run(a, request_of(joiner)).text, "no fleet to add to — attest this identity first");
  found(a);
  EXPECT_EQ(run(b, request_of(joiner)).text, "this device isn't a fleet member, so it can't add another");
  stale.refuse_next(4);
  auto e = run(a, request_of(joiner));
  EXPECT_EQ(e.kind, FleetDeviceEvent::Kind::failed);
  EXPECT_EQ(e.text, "fleet add: lost too many extension races");
  stale.refuse_next(3);
  e = run(a, request_of(joiner));
  EXPECT_EQ(e.kind, FleetDeviceEvent::Kind::added) << e.text;
  // Without a bundle in the request the add op carries none.
  auto ops = stored();
  EXPECT_FALSE(ops.back().bundle.has_value());
  // Genesis plus one add: the run that lost all four races left nothing on the chain.
  EXPECT_EQ(ops.size(), 2u);
}

}  // namespace
}  // namespace zemk
