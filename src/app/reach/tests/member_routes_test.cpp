// Routes to a group's standing members and the member device token table the
// receive path admits group frames by.

#include <gtest/gtest.h>

#include <algorithm>

#include "conversation_app_testing.hpp"
#include "group_roster_testing.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/history/history_peer_routes.hpp"
#include "qorvat/app/reach/member_routes.hpp"
#include "qorvat/app/reach/member_tokens.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using network::SocketAddr;
using ui::sync::MemberRoute;

constexpr std::uint8_t kGroup = 0x6A;
const SocketAddr kAt = SocketAddr::v4({203, 0, 113, 7}, 4383);

class MemberRoutes : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    ours = *types::party_id(app->identity, false);
  }
  // A group founded by us whose other standing members are `others`.
  void group_of(std::vector<types::Id32> others, std::uint8_t group = kGroup) {
    app->molecules.push_back(standing_roster(filled(group), ours, others));
  }
  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  types::Id32 ours{};
};

TEST_F(MemberRoutes, EachStandingMemberGetsTheRouteItsContactOrFoldedFleetAllows) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<MemberRoute> expected;
  };
  const types::Id32 friend_party = filled(0xB1), folded = filled(0x77);
  const std::vector<Case> cases = {
      {"us alone", [this] { group_of({}); }, {}},
      {"a friend with an address",
       [&, this] {
         friend_contact().pubkey = filled(0xF1);
         friend_contact().ip = kAt;
         group_of({friend_party});
       },
       {MemberRoute{{filled(0xF1)}, kAt, std::nullopt, filled(0xF1), friend_party}}},
      {"a friend known only by its devices goes through the relay",
       [&, this] {
         friend_contact().pubkey = filled(0xF1);
         friend_contact().fleet_members = {filled(0xF1), filled(0xF3)};
         group_of({friend_party});
       },
       {MemberRoute{{filled(0xF1), filled(0xF3)}, SocketAddr{}, std::nullopt, filled(0xF1), friend_party}}},
      {"a friend without a device key has no route",
       [&, this] {
         friend_contact().ip = kAt;
         group_of({friend_party});
       },
       {}},
      {"a folded peer through the relay to its first device",
       [&, this] {
         app->folded_peers.push_back(ui::FoldedPeer{{filled(0x91), filled(0x92)}, folded, filled(0x93), 1});
         group_of({folded});
       },
       {MemberRoute{{filled(0x91), filled(0x92)}, SocketAddr{}, std::nullopt, filled(0x91), folded}}},
      {"a folded peer without devices, and a stranger, have none",
       [&, this] {
         app->folded_peers.push_back(ui::FoldedPeer{{}, folded, filled(0x93), 1});
         group_of({folded, filled(0x55)});
       },
       {}},
      {"another group's id", [&, this] { group_of({friend_party}, 0x6B); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->molecules.clear();
    app->folded_peers.clear();
    add_contacts();
    c.arrange();
    EXPECT_EQ(ui::sync::molecule_member_routes(*app, filled(kGroup)), c.expected);
  }
}

TEST_F(MemberRoutes, TheTokenTableHoldsEveryGroupNotLeftWithItsMembersDevicesSortedOnce) {
  const types::Id32 friend_party = filled(0xB1), folded = filled(0x77);
  const types::Id32 own_device = app->services->device_keys()->ed25519_public_key();
  friend_contact().pubkey = filled(0xF1);
  friend_contact().fleet_members = {filled(0xF4), own_device};
  app->folded_peers.push_back(ui::FoldedPeer{{filled(0x92), filled(0xF1), filled(0x91)}, folded, filled(0x93), 1});
  group_of({friend_party, folded}, 0x61);  // two members listing one device
  group_of({}, 0x62);                      // only us
  group_of({friend_party}, 0x63);          // left
  app->molecule_locals.emplace_back(filled(0x63), groups::MoleculeLocal{.phase = 3});
  app->services->network_tables().rosters->set(filled(0x99), {filled(0x98)});  // stale: dropped

  ui::rebuild_sibling_device_table(*app);

  using Entry = network::status::GroupRosterRegistry::Entry;
  const std::vector<Entry> expected = {
      {types::molecule_token_key(filled(0x61)), {filled(0x91), filled(0x92), filled(0xF1), filled(0xF4)}},
      {types::molecule_token_key(filled(0x62)), {}},
  };
  EXPECT_EQ(app->services->network_tables().rosters->entries(), expected);
  EXPECT_TRUE(app->services->network_tables().rosters->lists(types::molecule_token_key(filled(0x61)), filled(0x92)));
  EXPECT_FALSE(app->services->network_tables().rosters->lists(types::molecule_token_key(filled(0x62)), filled(0x92)));
}

// The mend: a left group dropped out of the table at once, so the members'
// acknowledgements of our leave, from devices of no friend, were refused.
TEST_F(MemberRoutes, ALeftGroupStaysInTheTokenTableUntilItsChainsGo) {
  const types::Id32 folded = filled(0x77);
  app->folded_peers.push_back(ui::FoldedPeer{{filled(0x91)}, folded, filled(0x93), 1});
  group_of({folded});
  app->molecule_locals.emplace_back(filled(kGroup), groups::MoleculeLocal{.phase = 3});
  auto held = types::make_friendship_chains(filled(kGroup), {folded, ours}, {}, {}, {}, {}, {});
  held.group = true;
  app->friendships.emplace_back(filled(kGroup), std::move(held));
  const types::Id32 token = types::molecule_token_key(filled(kGroup));
  const auto rosters = app->services->network_tables().rosters;

  ui::sync::derive_member_device_tokens(*app);
  EXPECT_TRUE(rosters->lists(token, filled(0x91))) << "our leave is still owed";
  ui::delete_molecule_chains(*app, filled(kGroup));
  EXPECT_TRUE(rosters->entries().empty()) << "the chains went, and the group with them";
  EXPECT_FALSE(rosters->member(filled(0x91)));
}

TEST_F(MemberRoutes, AHistoryWalkGoesToTheOnlineFriendOrThroughTheSiblingRoute) {
  const ui::sync::SiblingRoute sibling{filled(0xE7), SocketAddr::v4({10, 0, 0, 2}, 4383), std::nullopt, {filled(0xE7)}};
  types::Contact& f = friend_contact();
  f.pubkey = filled(0xF1);
  f.friendship_id = filled(0x31);
  f.ip = kAt;
  auto chains = types::make_friendship_chains(filled(0x31), {ours, f.identity_key}, {}, {}, {}, {}, {});
  chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x4A)));
  const types::Id32 chain_token = chains.token;
  app->friendships.emplace_back(filled(0x31), std::move(chains));
  conversation::Conversation* conv = ui::materialize_conversation(*app, kFriend);
  ASSERT_NE(conv, nullptr);
  conv->history = conversation::HistoryState::armed();
  const types::Id32 ids[] = {ours, f.identity_key};
  const ui::sync::HistoryPeerRoute via_sibling{*sibling.addr, std::nullopt, kFriend, types::conversation_token(ids),
                                               filled(0xE7), {filled(0xE7)}, true};
  auto all = [&](std::optional<types::Id32> identity, std::optional<ui::sync::SiblingRoute> s) {
    ui::sync::HistoryPeerRoutes routes(*app, identity, std::move(s));
    std::vector<ui::sync::HistoryPeerRoute> out;
    while (auto r = routes.next()) out.push_back(*r);
    return out;
  };

  EXPECT_TRUE(all(std::nullopt, sibling).empty()) << "no identity key, nothing at all";
  f.online = true;
  const auto direct = all(ours, sibling);
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(direct[0].token, chain_token);
  EXPECT_EQ(direct[0].device_key, filled(0xF1));
  EXPECT_EQ(direct[0].primary, kAt);
  EXPECT_FALSE(direct[0].via_sibling);
  f.pubkey.reset();
  EXPECT_TRUE(all(ours, sibling).empty()) << "a direct route without a device key has no fallback";
  f.pubkey = filled(0xF1);
  f.online = false;
  EXPECT_EQ(all(ours, sibling), std::vector<ui::sync::HistoryPeerRoute>{via_sibling});
  EXPECT_TRUE(all(ours, std::nullopt).empty()) << "offline and no sibling: skipped";
  conv->history->hist_complete = true;
  EXPECT_TRUE(all(ours, sibling).empty()) << "a finished walk asks nobody";
}

}  // namespace
}  // namespace qorvat::testing
