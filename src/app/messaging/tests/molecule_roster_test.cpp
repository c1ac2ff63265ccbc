// A group's held roster in the application: records taken under the devices
// it trusts, the group conversation following who stands, and the roster's
// way to the vault and the group's chains.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "../../../groups/tests/signed_records_testing.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::testing {
namespace {

namespace signed_records = groups::testing;

// Hands signed roster records to the application and checks what it then holds: the title, who
// stands, the vault's copy and the chains' copy. The fixture first sets up a friend whose device
// key the application knows, plus a group friendship and a conversation under one token, because
// the roster is carried into both. Records signed by a known device take effect at once; others
// wait in the held roster until a fold report names their device. Time is moved by hand where a
// change time is compared.
constexpr std::uint8_t kHeldGroup = 0x6A, kHeldFriendKey = 0xF7, kHeldFriendNewKey = 0xF8, kHeldStrangerKey = 0x57,
                       kHeldSiblingKey = 0x5B;

class HeldRosterTest : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    // The key the founding is signed with. Without this match the application would have no reason
    // to trust the founding, and the tests that start from it would fail at their first assertion.
    app->contacts[kFriend].pubkey = signed_records::device_id(kHeldFriendKey);
    friend_party = app->contacts[kFriend].identity_key;
    auto chains = types::make_friendship_chains(group, {friend_party}, {}, {}, {}, {}, {});
    chains.group = true;
    app->friendships.emplace_back(group, std::move(chains));
    // The conversation starts with no participants, so finding the friend there later shows that
    // taking the records filled it in.
    app->conversations.push_back(conversation::Conversation::with_token(group, {}));
    // Requests are only recorded, in order and with repeats kept, so a test can count how often a
    // fleet was asked for.
    app->fleet_refresh = [this](std::vector<std::array<std::uint8_t, 32>> hashes) {
      refreshes.insert(refreshes.end(), hashes.begin(), hashes.end());
    };
  }

  // The friend founds the group from its device.
  groups::RosterRecords founding() {
    groups::RosterRecords r;
    r.genesis = signed_records::genesis(group, friend_party, kHeldFriendKey, 1, "Trail");
    r.insert_member(signed_records::member(friend_party, kHeldFriendKey, 1, "friend"));
    r.insert_vouch(signed_records::vouch(friend_party, friend_party, kHeldFriendKey, 1));
    return r;
  }
  // Both accessors read live state: this one needs the friendship added in SetUp, and held()
  // throws while no roster is held.
  types::FriendshipChains& group_chains() { return *ui::chains_of_friendship(*app, group); }
  const groups::RosterRecords& held() { return app->molecules.at(0).records; }

  const types::Id32 group = filled(kHeldGroup);
  types::Id32 friend_party{};
  std::vector<std::array<std::uint8_t, 32>> refreshes;
};

TEST_F(HeldRosterTest, AFoundingFromAFriendsDeviceStandsAndReachesTheVault) {
  ASSERT_TRUE(ui::take_molecule_records(*app, group, founding()));
  EXPECT_TRUE(ui::standing_member(*app, group, friend_party));
  EXPECT_EQ(app->conversations.back().participants, std::vector<types::Id32>{friend_party});
  // The first value() unwraps the read and the second the entry itself, so a missing entry throws
  // here instead of passing as empty bytes.
  const auto stored = h.vault->get(yelb::record_entry_key("molecule", group)).value().value();
  EXPECT_EQ(groups::decode_molecule_roster(stored).value().records, held());
  EXPECT_EQ(groups::load_molecule_index(*h.vault).value(), std::vector<types::Id32>{group});
  EXPECT_TRUE(groups::same_roster_sections(group_chains().molecule_roster, stored));
  // The seam the chat arm asks is filled at init with the same test.
  EXPECT_FALSE(ui::standing_member(*app, filled(0x01), friend_party));
}

TEST_F(HeldRosterTest, AStrangersDeviceDecidesNothingUntilItsFleetIsFolded) {
  ASSERT_TRUE(ui::take_molecule_records(*app, group, founding()));
  groups::RosterRecords later;
  // Signed with a second key under the friend's party, while the contact still lists only the
  // first key. The call returns false and the title stays "Trail", but the record is kept waiting.
  later.offer_title(signed_records::title(friend_party, kHeldFriendNewKey, 5, "from a new device"));
  EXPECT_FALSE(ui::take_molecule_records(*app, group, std::move(later)));
  EXPECT_EQ(groups::held_title(held()), "Trail");
  // The member's handle proof, held by no contact: asked for when the founding
  // made it stand, and again by the record waiting on its device.
  EXPECT_EQ(refreshes, (std::vector<std::array<std::uint8_t, 32>>{filled(0x50), filled(0x50)}));

  ui::FoldReport folded;
  folded.identity = filled(0x50);
  // The fold names both of the friend's keys. Applying it is enough to bring in the waiting title,
  // which is not handed over a second time, and the waiting list is then empty.
  folded.members = {signed_records::device_id(kHeldFriendKey), signed_records::device_id(kHeldFriendNewKey)};
  folded.tip = 2;
  folded.present = true;
  ui::apply_fold_reports(*app, {folded});
  EXPECT_EQ(groups::held_title(held()), "from a new device");
  EXPECT_TRUE(app->molecules[0].waiting.empty());

  groups::RosterRecords stranger;
  // This key is in neither the contact nor the folded members, so a leave signed with it cannot
  // remove the friend.
  stranger.insert_leave(signed_records::leave(friend_party, kHeldStrangerKey, 9));
  EXPECT_FALSE(ui::take_molecule_records(*app, group, std::move(stranger)));
  EXPECT_TRUE(ui::standing_member(*app, group, friend_party));
}

TEST_F(HeldRosterTest, OurSiblingsSpeakForUsUntilLockedOut) {
  ASSERT_TRUE(ui::take_molecule_records(*app, group, founding()));
  const types::Id32 ours = types::party_id(app->identity, false).value();
  types::Contact& sibling = app->contacts[1];
  // The test relies on the base fixture making contact 1 a sibling; if that changes, it stops here
  // rather than failing later for an unclear reason.
  ASSERT_TRUE(sibling.sibling);
  sibling.pubkey = signed_records::device_id(kHeldSiblingKey);

  groups::RosterRecords rename;
  rename.offer_title(signed_records::title(ours, kHeldSiblingKey, 5, "from our sibling"));
  EXPECT_TRUE(ui::take_molecule_records(*app, group, std::move(rename)));
  EXPECT_EQ(groups::held_title(held()), "from our sibling");

  // The lock stops later records only. The title already taken from this key remains, and the new
  // one is put with the waiting records instead of being dropped.
  sibling.locked_out = true;
  groups::RosterRecords later;
  later.offer_title(signed_records::title(ours, kHeldSiblingKey, 6, "after the lock"));
  EXPECT_FALSE(ui::take_molecule_records(*app, group, std::move(later)));
  EXPECT_EQ(groups::held_title(held()), "from our sibling");
  EXPECT_EQ(app->molecules[0].waiting.size(), 1u);
}

// The fault: the whole document, header and its time included, was compared.
TEST_F(HeldRosterTest, WritingTheSameRosterTwiceMovesTheChainsChangeTimeOnce) {
  // The roster is placed directly, without take_molecule_records, so the calls to
  // write_molecule_index below are the only writes to the chains.
  app->molecules.push_back(groups::MoleculeRoster{group, founding(), {}});
  ui::write_molecule_index(*app, group);
  const std::int64_t first = group_chains().mutated_osc;
  const base::Bytes carried = group_chains().molecule_roster;
  // The clock must move between the two writes; at an unchanged time, a needless rewrite could
  // leave the same change time and go unnoticed.
  clock.advance(std::chrono::seconds(3));
  ui::write_molecule_index(*app, group);
  EXPECT_EQ(group_chains().mutated_osc, first);
  // The carried bytes are compared whole, so the earlier document must be left as it was, not
  // replaced by one with the same records.
  EXPECT_EQ(group_chains().molecule_roster, carried);

  clock.advance(std::chrono::seconds(3));
  // A real change to the records, made after the clock has moved again, has to raise the change
  // time.
  app->molecules[0].records.offer_title(signed_records::title(friend_party, kHeldFriendKey, 7, "renamed"));
  ui::write_molecule_index(*app, group);
  EXPECT_GT(group_chains().mutated_osc, first);
}

TEST_F(HeldRosterTest, WithoutAVaultNothingIsWritten) {
  // Only the application's handle is dropped. The fixture's h.vault stays readable, which lets the
  // last check show that no entry was written. The chains' copy stays empty as well, so neither of
  // the two is written alone.
  app->storage.reset();
  app->molecules.push_back(groups::MoleculeRoster{group, founding(), {}});
  ui::write_molecule_index(*app, group);
  EXPECT_TRUE(group_chains().molecule_roster.empty());
  EXPECT_EQ(h.vault->get(yelb::record_entry_key("molecule", group)).value(), std::nullopt);
}

}  // namespace
}  // namespace qorvat::testing
