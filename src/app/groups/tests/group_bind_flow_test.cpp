// A group's life across three applications: A founds and offers, B and C
// bind, rosters and eras stay equal whatever order, loss or repetition their
// rows and frames meet; C leaves and only the era owner mints; a Join or a
// wrap that comes again changes nothing.

#include <gtest/gtest.h>

#include "group_flow_fixture.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

class GroupBindFlow : public GroupFlowTest {
 protected:
  // A's group with B and C bound in; from-genesis history when asked.
  types::Id32 book_club(bool from_genesis) {
    if (from_genesis) {
      a.app->settings.emplace();
      a.app->settings->set(ui::settings_key::history_from_genesis, qxd::QxdType::u6(1), 1);
    }
    const auto g = found(a, "Book club");
    EXPECT_TRUE(g);
    bind(b, *g);
    bind(c, *g);
    return *g;
  }
  // A offers B the group and B binds; A's answer waits in what A sent.
  void b_binds_to_the_answer(const types::Id32& g) {
    ui::offer_molecule(*a.app, g, contact_in(a, b));
    deliver_sent(a);
    press_bind(b, g);
    deliver_sent(b);
    finish_all();
  }
  void expect_rosters_equal(const types::Id32& g) {
    expect_same_roster(a, b, g);
    expect_same_roster(a, c, g);
  }
  static std::vector<types::Id32> standing(FlowApp& p, const types::Id32& g) {
    return groups::chain_ids_matching(roster(p, g));
  }
};

TEST_F(GroupBindFlow, BAndCBindIntoAFromGenesisGroupAndAllThreeHoldOneRosterAndEra) {
  const types::Id32 g = book_club(true);
  std::vector<types::Id32> all{a.party, b.party, c.party};
  std::ranges::sort(all);
  for (FlowApp* p : {&a, &b, &c}) {
    EXPECT_EQ(standing(*p, g), all) << int(p->tag);
    const types::FriendshipChains* k = chains(*p, g);
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(k->lane_root);
    EXPECT_EQ(*k->lane_root, *chains(a, g)->lane_root) << "one era for all: " << int(p->tag);
    EXPECT_EQ(k->era_index, 0u);
    EXPECT_EQ(ui::molecule_local_of(*p->app, g).phase, 1);
  }
  expect_rosters_equal(g);
  EXPECT_EQ(lines_starting("MOLECULE: joined \"Book club\"").size(), 2u);
  EXPECT_TRUE(ui::molecule_local_of(*a.app, g).offered.empty()) << "each offer was used by its Join";
}

TEST_F(GroupBindFlow, AFromJoinGroupMintsForEachJoinerWhoGetsTheNextEraWhole) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  bind(b, *g);
  const types::FriendshipChains& ak = *chains(a, *g);
  ASSERT_TRUE(ak.pending);
  EXPECT_EQ(ak.pending->index, 1u);
  const types::FriendshipChains& bk = *chains(b, *g);
  EXPECT_EQ(bk.era_index, 1u);
  EXPECT_EQ(*bk.lane_root, ak.pending->root) << "the joiner holds the era A minted for it";
  expect_same_roster(a, b, *g);
}

// The mend: A answered C's Join while the era it minted for B was still
// pending and minted a second era of that number, so B and C held different
// keys. A moves to B's era first and mints the next one from it: B takes it
// as its next era, C holds it whole.
TEST_F(GroupBindFlow, TwoJoinersOfAFromJoinGroupBoundBackToBackGoOnInOneEraLine) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  bind(b, *g);
  ASSERT_TRUE(chains(a, *g)->pending) << "nothing has cut A over to B's era";
  const types::Key32 b_era = *chains(b, *g)->lane_root;
  bind(c, *g);
  const types::FriendshipChains& ak = *chains(a, *g);
  const types::FriendshipChains& bk = *chains(b, *g);
  const types::FriendshipChains& ck = *chains(c, *g);
  EXPECT_EQ(ak.era_index, 1u);
  EXPECT_EQ(*ak.lane_root, b_era) << "A went on in the era B holds";
  ASSERT_TRUE(ak.pending);
  EXPECT_EQ(ak.pending->index, 2u);
  EXPECT_EQ(ck.era_index, 2u);
  EXPECT_EQ(*ck.lane_root, ak.pending->root) << "C holds the era A goes to";
  EXPECT_EQ(bk.era_index, 1u);
  ASSERT_TRUE(bk.pending) << "B took its wrap of the next era";
  EXPECT_EQ(bk.pending->root, ak.pending->root);
  EXPECT_EQ(*bk.pending->history_key, *ak.pending->history_key);
  EXPECT_EQ(*ck.history_key, *ak.pending->history_key);
  expect_rosters_equal(*g);
}

// The joiner of a from-join group holds only the era minted for it: the group
// row spreading its vouch goes out under the era before and never opens
// there. Its wraps carry those records, so it stands in its own roster.
TEST_F(GroupBindFlow, AJoinerStandsInItsOwnRosterWithoutTheGroupRowOfItsVouch) {
  const auto g = found(a, "Book club");
  b_binds_to_the_answer(*g);
  deliver_sent(a);
  (void)take_rows(a);  // the delta row, lost to B
  ASSERT_TRUE(holds_roster(b, *g));
  EXPECT_TRUE(groups::is_standing(roster(b, *g), b.party));
  EXPECT_TRUE(groups::is_standing(roster(b, *g), a.party));
}

TEST_F(GroupBindFlow, CLeavesTheEraOwnerAloneMintsAndTheOtherInstallsItsEra) {
  const types::Id32 g = book_club(true);
  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  EXPECT_EQ(ui::molecule_local_of(*c.app, g).phase, 3);
  EXPECT_NE(chains(c, g), nullptr) << "the record stays until the leave is acknowledged";
  post_rows(c);
  const auto [owner, other] = owner_of(a, b);
  for (FlowApp* p : {&a, &b}) EXPECT_FALSE(groups::is_standing(roster(*p, g), c.party));
  finish_all();
  EXPECT_TRUE(other->app->queued_group_sends.empty()) << "only the era owner mints";
  ASSERT_EQ(owner->app->queued_group_sends.size(), 1u) << "one wrap: to the other remaining device";
  post_rows(*owner);
  ASSERT_TRUE(chains(a, g)->pending);
  ASSERT_TRUE(chains(b, g)->pending);
  EXPECT_EQ(chains(a, g)->pending->index, 1u);
  EXPECT_EQ(chains(a, g)->pending->root, chains(b, g)->pending->root);
  expect_same_roster(a, b, g);
  EXPECT_EQ(lines_starting("MOLECULE: " + base::to_hex(base::ByteView(c.party).first(4)) + " left").size(), 2u);
}

// The mend: every member that applied the row minted its own era of one
// number; members cut over to different keys.
TEST_F(GroupBindFlow, ADepartureMintsOnTheEraOwnerOnly) {
  const types::Id32 g = book_club(true);
  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  post_rows(c);
  finish_all();
  std::size_t wraps = 0;
  for (FlowApp* p : {&a, &b}) wraps += p->app->queued_group_sends.size();
  EXPECT_EQ(wraps, 1u);
  EXPECT_EQ(lines_starting("MOLECULE: minted era 1").size(), 1u);
}

TEST_F(GroupBindFlow, ALeaveRecordIsDatedByTheProgramTimeAfterOurMemberRecord) {
  const types::Id32 g = book_club(true);
  // The device's wall clock (the manual one) is far behind the program time peers judge by.
  const std::int64_t m_osc = roster(c, g).members.at(c.party).m_osc;
  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  const groups::LeaveRecord& leave = roster(c, g).leaves.at(c.party);
  EXPECT_GT(leave.l_osc, m_osc);
  EXPECT_GE(leave.l_osc, network::process_time_base().now_ticks() - 426'122'347'800);
  post_rows(c);
  EXPECT_FALSE(groups::is_standing(roster(a, g), c.party)) << "the leave was not newer than the member record";
}

TEST_F(GroupBindFlow, RowsLostRepeatedOrReorderedLeaveTheRostersEqual) {
  const types::Id32 g = book_club(true);
  ui::rename_molecule(*a.app, g, "Readers");
  clock.advance(std::chrono::milliseconds(5));
  ui::rename_molecule(*b.app, g, "Book people");
  std::vector<PostedRow> from_a = take_rows(a), from_b = take_rows(b);
  ASSERT_EQ(from_a.size(), 1u);
  ASSERT_EQ(from_b.size(), 1u);
  // C gets A's then B's; B gets A's twice; A gets B's after one loss.
  land(from_a[0], c);
  land(from_b[0], c);
  land(from_a[0], b);
  land(from_a[0], b);
  land(from_b[0], a);
  expect_rosters_equal(g);
  EXPECT_EQ(groups::held_title(roster(a, g)), groups::held_title(roster(c, g)));

  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  std::vector<PostedRow> leave = take_rows(c);
  land(leave[0], b);  // A's copy is lost once, then comes
  land(leave[0], a);
  land(leave[0], b);
  settle();
  expect_same_roster(a, b, g);
  EXPECT_EQ(chains(a, g)->pending->root, chains(b, g)->pending->root);
}

// A offers C before B's first Records row (its member record re-signed with
// its sponsor, its bundle) reaches A: C's snapshot lacks them, and B's row
// went to A alone. B, on C's first row of the group, sends its records again.
TEST_F(GroupBindFlow, AJoinerOfferedBeforeTheSponsorHeldAnEarlierJoinersRecordsGetsThem) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  b_binds_to_the_answer(*g);
  deliver_sent(a);  // B's wrap: B holds the group
  const std::vector<PostedRow> b_joined = take_rows(b);
  ASSERT_FALSE(b_joined.empty());
  ASSERT_NE(roster(a, *g).members.at(b.party), roster(b, *g).members.at(b.party)) << "the snapshot for C lacks B's row";
  bind(c, *g);
  for (const PostedRow& r : b_joined) land(r, a);  // sent while only A stood beside B
  settle();
  expect_rosters_equal(*g);
  EXPECT_EQ(roster(c, *g).members.at(b.party), roster(b, *g).members.at(b.party));
}

// A offers C, then B joins, and only then does C bind: C's snapshot has no B,
// and B's rows go to the members B knows. A, which vouched for C, sends its
// whole roster on C's first row, so C holds B and B holds C as C re-signed it.
TEST_F(GroupBindFlow, AJoinerWhoseSnapshotPredatesAWholeMembersJoinGetsThatMember) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  ui::offer_molecule(*a.app, *g, contact_in(a, c));
  deliver_sent(a);
  bind(b, *g);
  press_bind(c, *g);
  deliver_sent(c);
  finish_all();
  deliver_sent(a);  // C's wrap: C holds the group, from a snapshot without B
  ASSERT_FALSE(roster(c, *g).members.contains(b.party));
  settle();
  EXPECT_FALSE(lines_starting("MOLECULE: a member joined " + base::to_hex(base::ByteView(*g).first(4)) + " through us").empty());
  expect_rosters_equal(*g);
  EXPECT_TRUE(groups::is_standing(roster(c, *g), b.party));
}

// The mend: a replayed Join re-vouched and re-keyed a member; now only a
// friend this device offered the group to is answered, once.
TEST_F(GroupBindFlow, AReplayedJoinIsIgnoredAndSendsNoKeys) {
  const auto g = found(a, "Book club");
  ui::offer_molecule(*a.app, *g, contact_in(a, b));
  deliver_sent(a);
  press_bind(b, *g);
  const std::vector<std::pair<std::size_t, ui::ChatMessage>> join = b.sent;
  deliver_sent(b);
  finish_all();
  deliver_sent(a);
  settle();
  const groups::RosterRecords before = roster(a, *g);
  hand_friend_frame(b, a, join[0].second);
  finish_all();
  EXPECT_TRUE(a.sent.empty()) << "keys sent again";
  EXPECT_TRUE(a.app->queued_group_sends.empty());
  EXPECT_EQ(roster(a, *g), before);
  EXPECT_EQ(lines_starting("MOLECULE: join from").back(),
            "MOLECULE: join from " + base::to_hex(base::ByteView(contact_of(b).id).first(4)) + " for " +
                base::to_hex(base::ByteView(*g).first(4)) + " \u2014 not offered from this device; ignored");
}

TEST_F(GroupBindFlow, AJoinOfAMemberWhoLeftIsNotAnsweredEvenWhenOfferedAgain) {
  const types::Id32 g = book_club(true);
  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  post_rows(c);
  settle();
  // A stale Join of C's, its member record older than the leave, on a fresh offer.
  ui::note_molecule_offer(*a.app, g, c.party, 9);
  groups::RosterRecords stale;
  stale.insert_member(roster(a, g).members.at(c.party));
  for (const auto& [key, bundle] : roster(a, g).bundles) {
    if (key.first == c.party) stale.insert_bundle(bundle);
  }
  ui::ChatMessage m;
  m.group = conversation::GroupBlock{c.party, {}, *groups::encode_molecule_roster(g, stale), std::nullopt};
  m.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Join);
  hand_friend_frame(c, a, m);
  finish_all();
  EXPECT_TRUE(a.sent.empty());
  EXPECT_FALSE(groups::is_standing(roster(a, g), c.party));
  EXPECT_EQ(lines_starting("MOLECULE: join from").back().ends_with("the joiner does not stand after the merge; no keys sent"),
            true);
}

// The mend: a wrap that opened always installed, so a replayed or late wrap
// rolled a joined group back to its join era.
TEST_F(GroupBindFlow, AReplayedJoinWrapLeavesTheJoinedGroupWhereItIs) {
  const auto g = found(a, "Book club");
  b_binds_to_the_answer(*g);
  const std::vector<std::pair<std::size_t, ui::ChatMessage>> wrap = a.sent;
  ASSERT_EQ(wrap.size(), 1u);
  deliver_sent(a);
  settle();
  ASSERT_EQ(chains(b, *g)->era_index, 1u);
  // B moves on to era 2 (as a cut-over leaves it); then the old wrap comes again.
  types::FriendshipChains& k = *chains(b, *g);
  k.era_index = 2;
  const types::Key32 root = *k.lane_root;
  hand_friend_frame(a, b, wrap[0].second);
  EXPECT_EQ(chains(b, *g)->era_index, 2u);
  EXPECT_EQ(*chains(b, *g)->lane_root, root);
  EXPECT_EQ(lines_starting("MOLECULE: join wrap for").back(),
            "MOLECULE: join wrap for " + base::to_hex(base::ByteView(*g).first(4)) + " while already joined \u2014 ignored");
}

// The mend: the era a sponsor sent a joiner whole could give way to a lower
// minter's of its number, and the joiner kept it for good, reading nothing
// more. The sponsor serves the kept era whole again; the joiner takes it while
// it is still on the era it joined at, never from a wrap stamped earlier.
TEST_F(GroupBindFlow, AJoinEraServedAgainByTheSponsorReplacesTheOneGivenUp) {
  struct Case {
    const char* name;
    bool cut_over_since;  // B moved on from its join era first
    bool served_first;    // the serve comes before the wrap B would join by
    bool same_root;       // the era served is the one B holds
    bool taken;
  };
  const std::vector<Case> cases = {
      {"served again after the join", false, false, false, true},
      {"served again once B has cut over since", true, false, false, false},
      {"the era B holds, served again", false, false, true, false},
      {"the serve first: the first wrap, stamped before it, comes late", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const auto g = found(a, "Book club");
    b_binds_to_the_answer(*g);
    const std::vector<std::pair<std::size_t, ui::ChatMessage>> first = std::move(a.sent);
    a.sent.clear();
    ASSERT_EQ(first.size(), 1u);
    // A cuts over to the era it sent B; that era gives way to another of its
    // number, and A serves the one kept to B whole.
    types::FriendshipChains& ak = *chains(a, *g);
    ASSERT_TRUE(ak.pending);
    ASSERT_TRUE(types::rotate_era(ak, network::process_time_base(), clock));
    const types::Key32 joined_root = *ak.lane_root;
    if (!c.same_root) {
      ak.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0xD1)));
      ak.history_key = types::Key32(std::span<const std::uint8_t, 32>(filled(0xD2)));
    }
    groups::RosterRecords joiner;
    for (const auto& [key, bundle] : roster(a, *g).bundles) {
      if (key.first == b.party) joiner.insert_bundle(bundle);
    }
    std::vector<groups::BundleRecord> bundles;
    for (const auto& [key, bundle] : joiner.bundles) bundles.push_back(bundle);
    ASSERT_FALSE(bundles.empty());
    ui::serve_molecule_era(*a.app, *g, ui::MintJoiner{contact_in(a, b), {bundles.front()}, std::nullopt});
    EXPECT_TRUE(a.sent.empty()) << "the wrap leaves once it is sealed";
    finish_jobs(*a.app);
    const std::vector<std::pair<std::size_t, ui::ChatMessage>> again = std::move(a.sent);
    a.sent.clear();
    ASSERT_EQ(again.size(), 1u);
    ASSERT_GT(again[0].second.timestamp, first[0].second.timestamp);

    const types::Key32 served = *ak.lane_root;
    types::Key32 expected = c.served_first ? served : joined_root;
    if (c.served_first) {
      hand_friend_frame(a, b, again[0].second);
      hand_friend_frame(a, b, first[0].second);
    } else {
      hand_friend_frame(a, b, first[0].second);
      ASSERT_EQ(*chains(b, *g)->lane_root, joined_root);
      if (c.cut_over_since) {
        types::FriendshipChains& bk = *chains(b, *g);
        types::PendingEra next;
        next.index = bk.era_index + 1;
        next.root = types::Key32(std::span<const std::uint8_t, 32>(filled(0xD3)));
        next.tag = types::era_tag_of_key(next.root.span());
        bk.pending = next;
        ASSERT_TRUE(types::rotate_era(bk, network::process_time_base(), clock));
        expected = next.root;
      }
      hand_friend_frame(a, b, again[0].second);
      if (c.taken) expected = served;
    }
    const types::FriendshipChains& bk = *chains(b, *g);
    EXPECT_EQ(*bk.lane_root, expected);
    EXPECT_EQ(lines_starting("MOLECULE: " + base::to_hex(base::ByteView(*g).first(4)) + " served again").size(),
              c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(bk.history_key, ak.history_key);
      EXPECT_EQ(bk.era_index, ak.era_index);
      ASSERT_TRUE(bk.retired);
      EXPECT_EQ(bk.retired->root, joined_root) << "the era given up reads the sponsor's stragglers";
      // The serve once more, as a replay: nothing moves.
      hand_friend_frame(a, b, again[0].second);
      EXPECT_EQ(*chains(b, *g)->lane_root, served);
    }
  }
}

// The mend: the first parked offer of the sponsor was taken, so a second
// group from one sponsor never opened.
TEST_F(GroupBindFlow, TwoGroupsFromOneSponsorEachOpenWithTheirOwnWrap) {
  const auto one = found(a, "One");
  const auto two = found(a, "Two");
  for (const types::Id32& g : {*one, *two}) {
    ui::offer_molecule(*a.app, g, contact_in(a, b));
    deliver_sent(a);
  }
  press_bind(b, *one);
  press_bind(b, *two);
  deliver_sent(b);
  finish_all();
  std::vector<std::pair<std::size_t, ui::ChatMessage>> wraps = std::move(a.sent);
  a.sent.clear();
  ASSERT_EQ(wraps.size(), 2u);
  std::ranges::reverse(wraps);  // the second group's wrap first
  for (const auto& [contact, m] : wraps) hand_friend_frame(a, b, m);
  for (const types::Id32& g : {*one, *two}) {
    ASSERT_NE(chains(b, g), nullptr);
    EXPECT_TRUE(chains(b, g)->lane_root) << base::to_hex(g);
    EXPECT_EQ(ui::molecule_local_of(*b.app, g).phase, 1);
  }
}

// The mend: the snapshot was installed unverified; a record of the sponsor's
// party under a key none of its devices holds is not taken.
TEST_F(GroupBindFlow, TheJoinedSnapshotTakesTheSponsorsRecordsOnlyUnderItsDevices) {
  const auto g = found(a, "Book club");
  ui::offer_molecule(*a.app, *g, contact_in(a, b));
  deliver_sent(a);
  // The parked snapshot gains a title of A's party signed by another key.
  groups::BondOffer& parked = b.app->bond_offers.front();
  parked.snapshot.title = groups::testing::title(a.party, 0x99, 5, "Forged");
  press_bind(b, *g);
  deliver_sent(b);
  finish_all();
  deliver_sent(a);
  ASSERT_TRUE(holds_roster(b, *g));
  EXPECT_FALSE(roster(b, *g).title) << "a record of the sponsor under a foreign key";
  EXPECT_TRUE(groups::is_standing(roster(b, *g), a.party));
}

TEST_F(GroupBindFlow, AJoinWrapWhoseSponsorDoesNotStandInTheVerifiedSnapshotIsIgnored) {
  const auto g = found(a, "Book club");
  ui::offer_molecule(*a.app, *g, contact_in(a, b));
  deliver_sent(a);
  // Every record of the parked snapshot re-signed by a key A never had: nothing of A's holds.
  groups::BondOffer& parked = b.app->bond_offers.front();
  groups::GenesisRecord& gen = *parked.snapshot.genesis;
  gen.gen_signer = groups::testing::device_id(0x98);
  gen.gen_sig = groups::sign_record_message(groups::testing::device_key(0x98), groups::genesis_record_message(gen));
  parked.snapshot.vouches.clear();
  press_bind(b, *g);
  deliver_sent(b);
  finish_all();
  deliver_sent(a);
  EXPECT_FALSE(holds_roster(b, *g));
  EXPECT_FALSE(chains(b, *g)->lane_root);
  EXPECT_EQ(lines_starting("MOLECULE: join wrap for").back().ends_with(
                "the sponsor does not stand in its verified snapshot; ignored"),
            true);
}

// The mend: an Offer for a held group merged whenever its sender stood in its
// own snapshot, even when it stands nowhere in ours.
TEST_F(GroupBindFlow, AnOfferForAHeldGroupMergesOnlyFromAMemberStandingHere) {
  const types::Id32 g = book_club(true);
  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  post_rows(c);
  settle();
  // C (no longer standing for A) offers A a snapshot where it stands, with a new title.
  groups::RosterRecords snapshot = roster(c, g);
  snapshot.leaves.clear();
  ui::rename_molecule(*c.app, g, "Taken over");
  snapshot.title = roster(c, g).title;
  ui::ChatMessage m;
  m.group = conversation::GroupBlock{c.party, {}, *groups::encode_molecule_roster(g, snapshot), std::nullopt};
  m.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Offer);
  const groups::RosterRecords before = roster(a, g);
  hand_friend_frame(c, a, m);
  EXPECT_EQ(roster(a, g), before);
  EXPECT_EQ(lines_starting("MOLECULE: offer for held group").back().ends_with(
                "the sender is not standing here; ignored"),
            true);
}

}  // namespace
}  // namespace qorvat::testing
