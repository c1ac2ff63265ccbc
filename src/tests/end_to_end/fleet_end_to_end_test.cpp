// Three applications on their own network threads, ticked as the program
// ticks: A and S are two devices of one identity (each the other's sibling),
// B is their friend. S, behind on the fleet's spine, asks A when A's root
// hand-off skips epochs, adopts the state A serves and then follows A's next
// hand-off. A, holding no chains for B while B writes as a friend whose
// ceremony is complete, asks S before any re-key: a miss from S re-keys B
// once; S holding the chains clears its watermarks so that its replication
// pushes them in full.

#include <gtest/gtest.h>

#include <mutex>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/chain_sync/ckpt_handoff.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
namespace sync = ui::sync;

class FleetEndToEnd : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start(a, 0x61);
    start(b, 0x62);
    start(s, 0x63, 0x61);  // another device of A's identity
    know(a, b);            // a friend whose ceremony is complete, its chains not on A
    befriend(b, a);
    add_sibling(a, s);
    add_sibling(s, a);
    for (Peer* p : {&a, &s}) {
      p->app->services->fleet_key().set(base::Secret<32>(fleet_key()));
      p->app->ceremony_rekey = [this, p](ui::AppState&, std::size_t i) { rekeyed[p].push_back(i); };
    }
  }

  static std::array<std::uint8_t, 32> fleet_key() { return filled(0x4F); }
  static ::zemk::FleetEpochSeal epoch(std::uint64_t k, std::span<const std::uint8_t, 32> value) {
    return {k, base::Secret<32>(value)};
  }
  static std::uint64_t k_of(const Peer& p) { return p.app->fleet_epoch_seal ? p.app->fleet_epoch_seal->epoch : 0; }
  std::optional<sync::EpochState> stored_epoch(Peer& p) {
    auto bytes = p.h.vault->get(p.h.vault->named_key("fleet_epoch"));
    return bytes && *bytes ? sync::decode_epoch_state(**bytes) : std::nullopt;
  }
  bool tick_all_until(const std::function<bool()>& done) { return tick_until({&a, &b, &s}, done); }

  // A mints epoch `k` + 1 from the epoch `k` it holds, with `root` and
  // revision `fe`, and hands the root off to its siblings as the program does.
  void mint_on_a(const sync::CkptHash& root, std::uint64_t fe) {
    const ::zemk::FleetEpochSeal held = *a.app->fleet_epoch_seal;
    base::Secret<32> next = ::zemk::hash_fleet_epoch(held.secret.span(), root, fleet_key(), fe, held.epoch + 1);
    sync::SpineAdvance advance{epoch(held.epoch + 1, next.span()), held, fe, root, true};
    a.app->fleet_epoch_previous = held;
    a.app->fleet_epoch_seal = advance.current;
    sync::hand_off_minted_root(*a.app, advance);
  }
  std::string short_of(const types::Id32& key) { return ui::short_id(key); }

  Peer a, b, s;
  std::map<Peer*, std::vector<std::size_t>> rekeyed;
};

TEST_F(FleetEndToEnd, ASiblingThreeEpochsBehindAdoptsTheServedStateThenFollowsTheNextHandOff) {
  a.app->fleet_epoch_seal = epoch(10, filled(0x6A));
  a.app->fleet_epoch_previous = epoch(9, filled(0x69));
  s.app->fleet_epoch_seal = epoch(8, filled(0x68));

  mint_on_a(filled(0x71), 5);  // A at 11, S three behind
  ASSERT_TRUE(tick_all_until([&] { return k_of(s) == 11; })) << "S never adopted A's spine";
  EXPECT_TRUE(s.app->fleet_epoch_seal->secret == a.app->fleet_epoch_seal->secret);
  ASSERT_TRUE(s.app->fleet_epoch_previous);
  EXPECT_EQ(s.app->fleet_epoch_previous->epoch, 10u);
  EXPECT_TRUE(s.app->fleet_epoch_previous->secret == base::Secret<32>(filled(0x6A)));
  EXPECT_EQ(log_lines_starting("CKPT: served spine state k=11 to " + short_of(s.device) + " (they were at k=8)").size(),
            1u);
  EXPECT_EQ(log_lines_starting("CKPT: adopted spine state k=11 from " + short_of(a.device)).size(), 1u);

  // The next hand-off moves S by one, to the value A minted, the epoch it
  // held kept as the previous one and both stored.
  mint_on_a(filled(0x72), 6);
  ASSERT_TRUE(tick_all_until([&] { return k_of(s) == 12; })) << "S did not follow the hand-off";
  EXPECT_TRUE(s.app->fleet_epoch_seal->secret == a.app->fleet_epoch_seal->secret);
  ASSERT_TRUE(s.app->fleet_epoch_previous);
  EXPECT_EQ(s.app->fleet_epoch_previous->epoch, 11u);
  EXPECT_TRUE(s.app->fleet_epoch_previous->secret == a.app->fleet_epoch_previous->secret);
  const std::optional<sync::EpochState> stored = stored_epoch(s);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->current.epoch, 12u);
  EXPECT_TRUE(stored->current.secret == a.app->fleet_epoch_seal->secret);
  ASSERT_TRUE(stored->previous);
  EXPECT_EQ(stored->previous->epoch, 11u);
  EXPECT_EQ(log_lines_starting("CKPT: advanced to k=12 from " + short_of(a.device) + "'s root hand-off").size(), 1u);
  EXPECT_EQ(log_lines_starting("CKPT: served spine state").size(), 1u) << "S asked only while it was behind";
}

TEST_F(FleetEndToEnd, AFriendsClaimWithoutChainsAsksTheSiblingOnceAndItsMissReKeysTheFriendOnce) {
  const std::string friend_id = short_of(a.app->contacts[0].identity_hash);
  write(b, 1000, "hello");
  ASSERT_TRUE(tick_all_until([&] { return !rekeyed[&a].empty(); })) << "A never re-keyed B";
  EXPECT_EQ(rekeyed[&a], std::vector<std::size_t>{0});
  EXPECT_TRUE(rekeyed[&s].empty());
  EXPECT_EQ(log_lines_starting("CLUTCH: " + friend_id +
                               " claims Complete but holds NO chains \u2014 asking the fleet (chain_pull) before any "
                               "re-key")
                .size(),
            1u);
  EXPECT_EQ(log_lines_starting("CLUTCH: " + friend_id + " \u2014 every live sibling answered chain_pull_miss").size(), 1u);
  EXPECT_TRUE(a.app->chain_pull_responders.empty());

  // A later claim for the same token neither asks again nor re-keys.
  write(b, 2000, "again");
  ASSERT_TRUE(tick_all_until([&] { return log_lines_starting("CHAT: No friendship found").size() == 2; }));
  EXPECT_EQ(log_lines_starting("CLUTCH: " + friend_id + " claims Complete").size(), 1u);
  EXPECT_EQ(rekeyed[&a].size(), 1u);
}

TEST_F(FleetEndToEnd, ASiblingHoldingTheChainsClearsItsWatermarksAndPushesThemInFull) {
  befriend(s, b, s, b);
  types::FriendshipChains& held = s.app->friendships[0].second;
  const types::Id32 id = s.app->friendships[0].first;
  held.change_counter = 3;
  held.positions.assign(held.lane_labels.size(), 4);
  s.app->chain_sync_pushed[id] = 3;
  for (const auto& label : held.lane_labels) s.app->chain_sync_lanes[{id, label}] = 4;
  s.app->fleet_epoch_seal = epoch(7, filled(0x67));
  // The batch is built on the seal worker.
  std::mutex mu;
  std::vector<sync::ChainSyncBatch> pushed;
  s.app->fleet_seams.build_chain_sync = [&](sync::ChainSyncBatch batch) {
    std::lock_guard lock(mu);
    pushed.push_back(std::move(batch));
  };

  write(b, 1000, "hello");
  ASSERT_TRUE(tick_all_until([&] {
    return !log_lines_starting("CHAIN-PULL: sibling " + short_of(a.device) +
                               " lacks chains for a friendship we hold \u2014 watermarks cleared, full re-push next tick")
                .empty();
  }));
  ASSERT_TRUE(tick_all_until([&] {
    std::lock_guard lock(mu);
    return !pushed.empty();
  })) << "S's replication never pushed the chains again";
  std::lock_guard lock(mu);
  ASSERT_EQ(pushed[0].checkpoints.size(), 1u);
  EXPECT_EQ(pushed[0].checkpoints[0].friendship_id, id);
  EXPECT_EQ(pushed[0].checkpoints[0].lanes, held.lane_labels.size()) << "every lane, not only the moved ones";
  ASSERT_EQ(pushed[0].targets.size(), 1u);
  EXPECT_EQ(pushed[0].targets[0].pubkey, a.device);
  EXPECT_TRUE(rekeyed[&a].empty()) << "a sibling holds the chains: no re-key";
  EXPECT_TRUE(log_lines_starting("CHAIN-PULL: era_pull").empty());
}

}  // namespace
}  // namespace qorvat::testing
