// Keying a friendship again: who starts the new round, what the reset clears,
// and the rotation of our own sending lane.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

class Reclutch : public ConversationAppTest {
 protected:
  // The application stores into the harness vault, so what begin_reclutch writes or deletes there
  // can be read back through entry_present.
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
  }
  // False for an entry that is absent and also for a read that fails; the two are not told apart.
  bool entry_present(std::string_view name, const Id32& key) {
    auto got = h.vault->get(storage::entry_key(name, key));
    return got && *got;
  }
};

TEST_F(Reclutch, TheLowerSideInitiatesAndTheContactIsReset) {
  const Id32 identity = *types::party_id(app->identity, false);
  // The last byte has to move one step either way without wrapping. At 0x00 or 0xFF one of the
  // neighbours built below would land on the wrong side of our id.
  ASSERT_TRUE(identity[31] > 0 && identity[31] < 0xFF);
  Id32 above = identity, below = identity;
  ++above[31];
  --below[31];
  const char* reason = "ceremony wedged on repeated ceremony_id mismatches";
  struct Case {
    const char* name;
    std::size_t contact;
    std::function<void()> arrange;
    bool we_initiate;
  };
  const std::vector<Case> cases = {
      {"their key is one above ours", kFriend, [&] { app->contacts[kFriend].identity_key = above; }, true},
      {"their key is one below ours", kFriend, [&] { app->contacts[kFriend].identity_key = below; }, false},
      {"no party id of ours", kFriend,
       [&] {
         // Their key is the one that made us initiate in the first case, so the answer false can
         // come only from our missing party id.
         app->contacts[kFriend].identity_key = above;
         app->identity.user_identity_seed.reset();
         app->identity.seed_key.reset();
       },
       false},
      {"a sibling without a device key", kSibling, [&] { app->contacts[kSibling].pubkey.reset(); }, false},
      {"a sibling above our device key", kSibling, [&] { app->contacts[kSibling].pubkey = filled(0xFF); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The third case drops the seed, so it is put back before the next one is arranged.
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    add_contacts();
    k.arrange();
    types::Contact& c = app->contacts[k.contact];
    c.identity_hash = filled(0x3C);
    // What the reset has to clear is set first: a finished friendship, a woven chain, a heard
    // probe and an open round. Without this the expectations below would hold for a contact that
    // was never touched.
    c.clutch_state = types::ClutchState::Complete;
    c.friendship_id = filled(0xF1);
    c.chain_woven = true;
    c.weave_probe.heard = true;
    c.round.keypairs.emplace();
    c.round.round_opened_at = 5;
    c.round.ceremony_id = filled(0xCE);
    // The round goes into the vault too, and the assertion after it makes sure that a later
    // absence means a deletion.
    ui::store_round(c, *h.vault);
    ASSERT_TRUE(entry_present("keypairs", c.identity_key));
    logging::clear_log();
    ui::begin_reclutch(*app, k.contact, reason);
    const std::string role = k.we_initiate ? "re-clutch (we initiate)" : "awaiting their offer (they initiate)";
    // 3c3c3c3c is the first four bytes of the identity hash filled with 0x3C. Comparing the whole
    // list also fails on a second LANE line.
    EXPECT_EQ(log_lines_starting("LANE: "), std::vector<std::string>{"LANE: 3c3c3c3c \u2014 " + role + " (" + reason + ")"});
    // Just the initiating side moves to Pending. The waiting side keeps Complete, although its
    // friendship and round are cleared like the other's.
    EXPECT_EQ(c.clutch_state, k.we_initiate ? types::ClutchState::Pending : types::ClutchState::Complete);
    EXPECT_FALSE(c.friendship_id);
    EXPECT_FALSE(c.chain_woven);
    EXPECT_FALSE(c.weave_probe.heard);
    EXPECT_FALSE(c.round.keypairs);
    EXPECT_FALSE(c.round.ceremony_id);
    EXPECT_FALSE(entry_present("keypairs", c.identity_key)) << "a reset round is not resumed at the next start";
    if (!c.sibling) {
      EXPECT_TRUE(entry_present("state", c.identity_key)) << "the contact is saved";
    }
  }
  // Cleared again so that the line of the last case is not counted for the call with index 7.
  logging::clear_log();
  ui::begin_reclutch(*app, 7, reason);
  EXPECT_TRUE(log_lines_starting("LANE:").empty());
}

// Chains between parties 1 and 2 with a lane root, our lane 0x0A open and the asked number of
// further lanes and pending rows. Ten other lanes get the labels 0x80 to 0x89, so none collides
// with ours.
types::FriendshipChains keyed_chains(std::size_t pending, std::size_t other_lanes) {
  types::FriendshipChains ch = types::make_friendship_chains(filled(0xF1), {filled(1), filled(2)}, filled(0x5E),
                                                             std::nullopt, {}, std::nullopt, std::nullopt);
  // Root and label are set before open_lane is called, because the lane is derived from the root.
  ch.lane_root = base::Secret<32>(filled(0x40));
  ch.our_label = filled(0x0A);
  EXPECT_TRUE(types::open_lane(ch, *ch.our_label, types::kCurrentEra));
  for (std::size_t i = 0; i < other_lanes; ++i) {
    EXPECT_TRUE(types::open_lane(ch, filled(static_cast<std::uint8_t>(0x80 + i)), types::kCurrentEra));
  }
  for (std::size_t i = 0; i < pending; ++i) ch.pending_rows.push_back(types::PendingRow{.orven_time = static_cast<std::int64_t>(i)});
  return ch;
}

TEST_F(Reclutch, RotatingOurLaneDropsItsPendingRowsAndOpensAFreshOne) {
  types::FriendshipChains ch = keyed_chains(5, 0);
  // The clock moves on, so a stamp it gave earlier would not equal the one expected for
  // mutated_osc.
  clock.advance(std::chrono::seconds(4));
  logging::clear_log();
  auto r = ui::rotate_own_lane(ch, clock);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dropped, 5u);
  EXPECT_TRUE(ch.pending_rows.empty());
  // The result names both labels: the retired one, still 0x0A, and the new one, which must also be
  // the label left in the chains.
  EXPECT_EQ(r->previous, filled(0x0A));
  EXPECT_NE(r->current, r->previous);
  EXPECT_EQ(ch.our_label, r->current);
  EXPECT_NE(types::lane_of(ch, r->current), nullptr) << "opened from the lane root";
  EXPECT_FALSE(ch.last_sent_hash);
  EXPECT_EQ(ch.mutated_osc, qxd::OrvenTime::now(clock));
  EXPECT_TRUE(log_lines_starting("LANE:").empty()) << "no lanes to prune";
}

TEST_F(Reclutch, RotatingPrunesDatalessLanesBeyondTheKeptOnes) {
  types::FriendshipChains ch = keyed_chains(0, 10);
  logging::clear_log();
  ASSERT_TRUE(ui::rotate_own_lane(ch, clock));
  // Ten other lanes and our old one hold no data; eight are kept.
  EXPECT_EQ(log_lines_starting("LANE: pruned 3 retired receipt-less lane(s) at rotation"),
            std::vector<std::string>{
                "LANE: pruned 3 retired receipt-less lane(s) at rotation (re-derivable from the root on demand)"});
  // The fresh lane holds no data either, yet pruning must not take it: it is the one we send on
  // from now on.
  EXPECT_NE(types::lane_of(ch, *ch.our_label), nullptr);
}

TEST_F(Reclutch, RotatingWithoutARootOrOurLabelChangesNothing) {
  // Pass 0 removes the root and pass 1 the label. The two pending rows and the lane count must
  // stay as they were, so a refused rotation may not drop rows first and fail afterwards.
  for (int missing = 0; missing < 2; ++missing) {
    types::FriendshipChains ch = keyed_chains(2, 0);
    if (missing == 0) ch.lane_root.reset();
    if (missing == 1) ch.our_label.reset();
    const std::size_t lanes = ch.lane_count();
    EXPECT_FALSE(ui::rotate_own_lane(ch, clock));
    EXPECT_EQ(ch.pending_rows.size(), 2u);
    EXPECT_EQ(ch.lane_count(), lanes);
  }
}

}  // namespace
}  // namespace qorvat::testing
