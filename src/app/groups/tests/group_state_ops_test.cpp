// The application's small group operations: the group conversation following
// who stands, a joiner's bundles from devices its friend still has, and a
// group marked live.

#include <gtest/gtest.h>

#include "group_keys_fixture.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/groups/group_ops.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

// These tests call the small group operations directly and check the state they leave behind.
// SetUp replaces the fleet_refresh seam with one that only collects the proofs it is asked for, so
// a test can tell which fleets would be fetched without fetching any. Most tests start from the
// fixture's group and edit its roster, contacts or fold lists before the call. The collected
// proofs pile up over calls, so a test clears them between its steps.
class GroupStateOps : public GroupKeysTest {
 protected:
  void SetUp() override {
    GroupKeysTest::SetUp();
    app->fleet_refresh = [this](std::vector<std::array<std::uint8_t, 32>> proofs) {
      refreshed.insert(refreshed.end(), proofs.begin(), proofs.end());
    };
  }
  std::vector<types::Id32>& participants() {
    return std::ranges::find(app->conversations, group, &conversation::Conversation::token)->participants;
  }
  std::vector<std::array<std::uint8_t, 32>> refreshed;
};

// The expected lists are sorted because the operation writes the parties in sorted order, whatever
// the order of the roster.
TEST_F(GroupStateOps, TheGroupConversationListsTheStandingParties) {
  const auto sorted = [](std::vector<types::Id32> v) {
    std::ranges::sort(v);
    return v;
  };
  const std::vector<types::Id32> all = sorted({f_party, m_party, j_party});
  // j_leaves puts a leave record for j_party in the roster; replaced is the return value expected,
  // true only when the participant list had to change.
  struct Case {
    const char* name;
    std::vector<types::Id32> before;
    bool j_leaves;
    bool replaced;
    std::vector<types::Id32> after;
  };
  const std::vector<Case> cases = {
      {"already the standing parties", all, false, false, all},
      {"a member left", all, true, true, sorted({f_party, m_party})},
      {"an old list", {filled(0x01)}, false, true, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The roster is built anew for each case, or the leave record of the second case would still
    // remove j_party in the third.
    app->molecules.clear();
    const std::array<types::Id32, 2> others{m_party, j_party};
    app->molecules.push_back(standing_roster(group, f_party, others));
    if (c.j_leaves) roster_in(*app, group).insert_leave(groups::LeaveRecord{.l_party = j_party, .l_osc = 9});
    participants() = c.before;
    // Emptied first, so the single entry found below must come from this call, even in the case
    // where the list was already right and the call returns false.
    app->services->network_tables().rosters->clear();
    EXPECT_EQ(ui::sync_molecule_participants(*app, group), c.replaced);
    EXPECT_EQ(participants(), c.after) << "parties, never their proofs";
    // The member device tokens were derived again either way.
    EXPECT_EQ(app->services->network_tables().rosters->entries().size(), 1u);
  }
  EXPECT_FALSE(ui::sync_molecule_participants(*app, filled(0x02))) << "no roster held";
}

TEST_F(GroupStateOps, AStandingMembersProofNoContactHoldsAsksForItsFleet) {
  sign_in();
  // Members' proofs: the friend's own, one held by nobody, and ours.
  groups::RosterRecords& r = roster_in(*app, group);
  // Three proofs, of which only 0x99 may be asked for: the first belongs to a contact and the last
  // is our own. Signing in comes first because our proof is read from the identity.
  r.members[m_party].m_proof = app->contacts[kFriend].identity_hash;
  r.members[j_party].m_proof = filled(0x99);
  r.members[f_party].m_proof = *ui::identity_handle_proof(*app);
  (void)ui::sync_molecule_participants(*app, group);
  EXPECT_EQ(refreshed, (std::vector<std::array<std::uint8_t, 32>>{filled(0x99)}));
  refreshed.clear();
  // A fetch under way is not started again until it has had its time.
  app->folds_in_flight = {{filled(0x99), clock.monotonic_now()}};
  (void)ui::sync_molecule_participants(*app, group);
  EXPECT_TRUE(refreshed.empty()) << "its fetch is in flight";
  // Moving the clock by exactly kFoldWait is enough for the entry in folds_in_flight to stop
  // holding back a new request.
  clock.advance(ui::kFoldWait);
  (void)ui::sync_molecule_participants(*app, group);
  EXPECT_EQ(refreshed, (std::vector<std::array<std::uint8_t, 32>>{filled(0x99)})) << "a fetch that never reported";
  refreshed.clear();
  // With the flight list empty, only the folded peer added next can explain why nothing is asked
  // for.
  app->folds_in_flight.clear();
  app->folded_peers.push_back(ui::FoldedPeer{{filled(0x44)}, j_party, filled(0x99), 1});
  (void)ui::sync_molecule_participants(*app, group);
  EXPECT_TRUE(refreshed.empty()) << "a folded peer stands for it";
}

TEST_F(GroupStateOps, AJoinersBundleFromADeviceTheFriendDroppedIsLeftOut) {
  types::Contact& c = app->contacts[kFriend];
  // kept is in the friend's fleet and not refused, dropped is missing from the fleet, and refused
  // is in the fleet but also on the refused list, which wins.
  OtherDevice kept{groups::testing::device_key(0x81)}, dropped{groups::testing::device_key(0x82)},
      refused{groups::testing::device_key(0x83)};
  c.fleet_folded_once = true;
  c.fleet_members = {kept.key.public_key(), refused.key.public_key()};
  c.refused_devices = {refused.key.public_key()};
  groups::RosterRecords r;
  r.insert_bundle(kept.bundle(c.identity_key));
  r.insert_bundle(dropped.bundle(c.identity_key));
  r.insert_bundle(refused.bundle(c.identity_key));
  r.insert_bundle(kept.bundle(filled(0x01)));  // another party, the same device
  // Filed under another map key so that it does not overwrite the good bundle. Its era is changed
  // after signing, so if it were let through, the result would have two entries.
  groups::BundleRecord forged = kept.bundle(c.identity_key, 9);
  forged.b_era = 8;
  r.bundles[{filled(0x02), kept.key.public_key()}] = forged;
  r.bundles[{filled(0x02), kept.key.public_key()}].b_party = c.identity_key;  // its signature no longer covers it
  const auto got = ui::verified_party_bundles(r, c.identity_key, *app, kFriend);
  // Five bundles go in and one comes out, the kept device's bundle of era 3.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].b_device, kept.key.public_key());
  EXPECT_EQ(got[0].b_era, 3u);
}

TEST_F(GroupStateOps, AGroupMarkedJoinedIsLiveAndStored) {
  app->molecule_locals = {{group, groups::MoleculeLocal{.phase = 0}}};
  // Unlike a plain save, which leaves phase 0 as it is, this call moves it to 1 and stores it.
  ui::mark_molecule_joined(*app, group);
  EXPECT_EQ(ui::molecule_local_of(*app, group).phase, 1);
  EXPECT_EQ(groups::load_molecule_local(group, *h.vault).value().phase, 1);
  ui::mark_molecule_joined(*app, filled(0x03));
  EXPECT_EQ(app->molecule_locals.size(), 2u) << "appended when it had none";
  EXPECT_EQ(ui::profile_name_setting(nullptr), "");
}

}  // namespace
}  // namespace qorvat::testing
