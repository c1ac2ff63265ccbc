/*
 * Runs the jobs that keep a fleet's shared key in step with its chain, with several devices on one
 * in-process service. The key is published as a fan-out, one wrap per member: a grow wraps the
 * same key for a changed member list, while a key sync adopts the published key or, after a
 * removal, mints a new one and seals the state again. A test changes the chain, publishes it, runs
 * jobs one after another, then reads the outcome from the holder, the vault, the service and the
 * log.
 */
#include "zemk/fleet_key_jobs.hpp"

#include <gtest/gtest.h>

#include "fleet_key_testing.hpp"
#include "yelb/seal.hpp"
#include "zemk/fstate_sync.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using Fault = FakeZemkService::Fault;

// Two Members with the same fill have the same device keys but separate vaults and holders, which
// is how a test plays a device that lost its fleet key.
struct Member : TestDevice {
  explicit Member(std::uint8_t fill) : TestDevice(fill) {}
  std::shared_ptr<FleetKeyHolder> holder = std::make_shared<FleetKeyHolder>();
  InFlightFlag in_flight = make_in_flight_flag();
};

class FleetKeyJobsTest : public FleetKeyTest {
 protected:
  FleetJobContext context(Member& m) {
    return FleetJobContext{service.endpoint(), kFleetHp, m.key, kHandleSeed, {}, m.in_flight, &clock};
  }
  void sync(Member& m, FleetStateDocument local = {}) {
    fleet_key_sync_job(KeySyncJob{context(m), m.vault.vault, "fleet_key", std::move(local), false, m.holder,
                                  std::nullopt, {}});
  }
  void grow(Member& m) { grow_fanout_job(GrowJob{context(m), m.holder->get()}); }
  std::optional<FleetKey> stored_key(Member& m) { return FleetKeyStore(*m.vault.vault, "fleet_key").key().value(); }
  Fanout published() { return decode_fanout_frame(service.fanout(kFleetHp).value()).value(); }
  std::optional<FleetStateDocument> state_under(const FleetKey& key) {
    auto pulled = pull_fleet_state(service.endpoint(), kFleetHp, key.span(), clock);
    if (!pulled || !*pulled) return std::nullopt;
    return **pulled;
  }
  std::optional<FleetKey> recover(Member& m) {
    auto r = recover_fleet_key_from_fanout(service.endpoint(), kFleetHp, m.key, kHandleSeed, 0, {}, clock);
    return r ? *r : std::nullopt;
  }
  // A and B hold the key of a fan-out grown to A, B and C; C too.
  void three_members_with_a_key() {
    chain.genesis(a.signer);
    publish_chain();
    sync(a, FleetStateDocument{{roster_row(1)}, {}, {}});
    chain.add(a.signer, b.signer).add(a.signer, c.signer);
    publish_chain();
    // One grow takes in both adds, so the fan-out stands at revision 2 with three wraps, and its
    // next change is revision 3.
    grow(a);
    sync(b);
    sync(c);
    ASSERT_TRUE(c.holder->get());
  }

  Member a{0xA1}, b{0xB2}, c{0xC3}, d{0xD4};
};

TEST_F(FleetKeyJobsTest, ThreeDevicesShareAndRotateTheKey) {
  chain.genesis(a.signer);
  publish_chain();
  sync(a, FleetStateDocument{{roster_row(1)}, {}, {}});
  const FleetKey k1 = a.holder->get().value();
  EXPECT_EQ(stored_key(a), k1);
  EXPECT_EQ(published().revision, 1u);
  EXPECT_TRUE(logged_line("FLEET: establish mint at revision 1 — solo slot re-seeded"));

  chain.add(a.signer, b.signer);
  publish_chain();
  sync(b);  // no wrap for B yet
  EXPECT_FALSE(b.holder->get());
  grow(a);
  EXPECT_TRUE(logged_line("FANOUT: grew to revision 2 — 2 ira(s) wrapped, key unchanged"));
  sync(b);
  EXPECT_EQ(b.holder->get(), k1);
  EXPECT_EQ(stored_key(b), k1);
  EXPECT_TRUE(logged_line("FLEET: fleet key synced from fan-out"));

  chain.add(a.signer, c.signer);
  publish_chain();
  grow(a);
  sync(c);
  EXPECT_EQ(c.holder->get(), k1);
  EXPECT_EQ(published().revision, 3u);

  // C leaves; the next key sync heals at the next revision.
  chain.simple(FleetOpKind::remove, c.signer, c.pub);
  publish_chain();
  // The document passed in holds only row 2, while the state sealed under k1 holds row 1. The two
  // rows found under k2 below show that the heal opened the old state, merged the local one and
  // sealed the result under the new key.
  sync(a, FleetStateDocument{{roster_row(2)}, {}, {}});
  const FleetKey k2 = a.holder->get().value();
  EXPECT_NE(k2, k1);
  EXPECT_EQ(published().revision, 4u);
  EXPECT_EQ(published().wraps.size(), 2u);
  EXPECT_TRUE(logged_line("FLEET: shrink heal — minted at revision 4 (2 ira(s) wrapped), fstate re-sealed"));
  EXPECT_FALSE(recover(c));
  // The state survives the key change, and B moves to the new key without minting.
  const auto state = state_under(k2).value();
  ASSERT_EQ(state.roster.size(), 2u);
  EXPECT_FALSE(state_under(k1));
  const auto puts = service.count("fanout_put");
  sync(b);
  EXPECT_EQ(b.holder->get(), k2);
  sync(b);
  EXPECT_EQ(service.count("fanout_put"), puts);
}

TEST_F(FleetKeyJobsTest, RemovalHiddenByAnAddStillMints) {
  three_members_with_a_key();
  const FleetKey k1 = a.holder->get().value();
  // C leaves and D joins before any key sync: wraps and members count the same.
  chain.simple(FleetOpKind::remove, c.signer, c.pub).add(a.signer, d.signer);
  publish_chain();
  // The grow wraps k1 for A, B and D, so wraps and members agree again although C still knows k1.
  // Comparing counts would miss this; the sync has to mint k2 all the same.
  grow(a);
  ASSERT_EQ(published().wraps.size(), 3u);
  sync(a);
  const FleetKey k2 = a.holder->get().value();
  EXPECT_NE(k2, k1);
  EXPECT_FALSE(recover(c));
  EXPECT_EQ(recover(d), k2);
}

TEST_F(FleetKeyJobsTest, KeylessDeviceWithSurplusWrapsNeverWipesTheState) {
  three_members_with_a_key();
  chain.simple(FleetOpKind::remove, c.signer, c.pub);
  publish_chain();
  // B lost its key; its vault holds none.
  Member b_again{0xB2};
  const auto state_before = service.fstate(kFleetHp);
  const auto puts = service.count("fanout_put");
  // Three wraps for two members call for a heal, but a mint would leave the stored state sealed
  // under a key that is no longer published. This device holds no key to carry the state over
  // with, so it must leave fan-out and state alone.
  sync(b_again);
  EXPECT_EQ(service.count("fanout_put"), puts);
  EXPECT_EQ(service.fstate(kFleetHp), state_before);
  EXPECT_TRUE(logged_containing("FLEET: shrink heal skipped"));
  // It still adopts the published key it has a wrap for.
  EXPECT_TRUE(b_again.holder->get());
}

TEST_F(FleetKeyJobsTest, EmptySlotLetsAKeylessDeviceHeal) {
  three_members_with_a_key();
  chain.simple(FleetOpKind::remove, c.signer, c.pub);
  publish_chain();
  // With no state on the service there is nothing a keyless device could orphan, so the same
  // situation now heals: revision 2 becomes 3, wrapped for A and B.
  service.on("fstate_get", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("not_found"); });
  Member b_again{0xB2};
  sync(b_again);
  EXPECT_EQ(published().revision, 3u);
  EXPECT_EQ(published().wraps.size(), 2u);
}

// Only a not_found answer from the service shows that no fan-out exists. A lost, failed or altered
// reply may hide a published key, and minting over it would split the fleet, so no fanout_put may
// follow.
TEST_F(FleetKeyJobsTest, MintOnlyAfterTheServicesNotFound) {
  chain.genesis(a.signer);
  publish_chain();
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"no connection", [&] { service.inject(Fault::connect, "fanout_get", 2); }},
      {"status 503", [&] { service.inject(Fault::unavailable, "fanout_get", 2); }},
      {"tampered reply", [&] { service.inject(Fault::tamper, "fanout_get", 2); }},
  };
  for (const auto& c : cases) {
    c.arrange();
    sync(a);
    EXPECT_FALSE(a.holder->get()) << c.name;
    EXPECT_EQ(service.count("fanout_put"), 0u) << c.name;
  }
  EXPECT_TRUE(logged_containing("FLEET: fleet key sync failed: "));
}

TEST_F(FleetKeyJobsTest, MintRevisions) {
  chain.genesis(a.signer);
  publish_chain();
  const std::vector<Key32> members{a.pub};
  auto first = mint_fleet_key(service.endpoint(), kFleetHp, a.key, members, kHandleSeed, 0, clock);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->revision, 1u);
  base::Bytes frame = service.fanout(kFleetHp).value();
  // Bytes 4 to 11 of the frame hold the revision, big-endian; setting 7 there makes the next mint
  // 8.
  base::store_u64_be(frame.data() + 4, 7);
  service.store_fanout(kFleetHp, frame);
  auto second = mint_fleet_key(service.endpoint(), kFleetHp, a.key, members, kHandleSeed, 0, clock);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->revision, 8u);
  // The revision never moves below what this device has seen.
  EXPECT_EQ(mint_fleet_key(service.endpoint(), kFleetHp, a.key, members, kHandleSeed, 20, clock)->revision, 21u);
  // An unreadable revision mints nothing.
  service.store_fanout(kFleetHp, base::Bytes(frame.begin(), frame.begin() + 11));
  const auto puts = service.count("fanout_put");
  auto r = mint_fleet_key(service.endpoint(), kFleetHp, a.key, members, kHandleSeed, 0, clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(service.count("fanout_put"), puts);
  service.inject(Fault::timeout, "fanout_get");
  EXPECT_FALSE(mint_fleet_key(service.endpoint(), kFleetHp, a.key, members, kHandleSeed, 0, clock));
  EXPECT_EQ(service.count("fanout_put"), puts);
}

TEST_F(FleetKeyJobsTest, GrowReplacesTheWrapsAndNeverChangesTheKey) {
  three_members_with_a_key();
  const FleetKey k1 = a.holder->get().value();
  // The member list is taken as the whole new set: A alone leaves one wrap of the former three,
  // under a new revision.
  auto r = grow_fanout(service.endpoint(), kFleetHp, a.key, k1.span(), std::vector<Key32>{a.pub}, kHandleSeed, clock);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 3u);
  EXPECT_EQ(published().wraps.size(), 1u);
  const FleetKey other(filled32(0x99));
  auto refused = grow_fanout(service.endpoint(), kFleetHp, a.key, other.span(), std::vector<Key32>{a.pub},
                             kHandleSeed, clock);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "fanout: held key is not the published key — grow refused (mint owns key changes)");
  EXPECT_EQ(published().revision, 3u);
}

TEST_F(FleetKeyJobsTest, JobsShareOneInFlightFlag) {
  three_members_with_a_key();
  const auto puts = service.count("fanout_put");
  // Set by hand to act as a running job. The refused grow must not clear a flag it did not take,
  // or the rewrap after it would get through.
  a.in_flight->store(true);
  grow(a);
  auto [tx, rx] = base::channel<RewrapOutcome>();
  rewrap_fanout_for_members(RewrapJob{context(a), a.holder->get(), "no key", tx});
  const auto outcome = rx.try_recv().value();
  EXPECT_FALSE(outcome.done);
  EXPECT_EQ(outcome.text, "Another fleet key update is running — try again in a moment.");
  EXPECT_EQ(service.count("fanout_put"), puts);
  a.in_flight->store(false);

  rewrap_fanout_for_members(RewrapJob{context(a), std::nullopt, "This device doesn't hold the fleet key yet", tx});
  EXPECT_EQ(rx.try_recv()->text, "This device doesn't hold the fleet key yet");
  rewrap_fanout_for_members(RewrapJob{context(a), a.holder->get(), "no key", tx});
  EXPECT_TRUE(rx.try_recv()->done);
  EXPECT_FALSE(a.in_flight->load());
}

TEST_F(FleetKeyJobsTest, EstablishRefusesToOrphanAState) {
  chain.genesis(a.signer).add(a.signer, b.signer);
  publish_chain();
  // A state sealed under a key nobody here holds, and no fan-out.
  service.store_fstate(kFleetHp, yelb::seal_with_key(build_fstate_document({}, clock), filled32(0x55)).value());
  // The lack of a fan-out alone would let A mint, but a new key could not open this state, so the
  // sync stops and logs why.
  sync(a);
  EXPECT_FALSE(a.holder->get());
  EXPECT_TRUE(logged_containing("FLEET: fan-out unreadable and the fleet's state is sealed under a key this device "
                                "does not hold"));
  // Without a state it mints and has nothing to carry.
  service.on("fstate_get", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("not_found"); });
  sync(a);
  EXPECT_TRUE(a.holder->get());
  EXPECT_TRUE(logged_line("FLEET: establish mint at revision 1 (nothing to carry)"));
}

}  // namespace
}  // namespace zemk
