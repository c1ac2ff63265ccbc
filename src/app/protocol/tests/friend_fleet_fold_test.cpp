// The fold rules for a friend's fleet: which devices may speak for the friend,
// the genesis pin, a chain gone or re-founded, stale reports, revoked devices,
// and who re-arms a running ceremony when the fleet grew; and the rule for a
// group member that is not a friend.

#include <gtest/gtest.h>

#include <functional>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "group_roster_testing.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/protocol/succession_flow.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// The log names a friend by the first four bytes of this proof, hence the 50505050 in the expected
// lines.
constexpr std::uint8_t kProof = 0x50;  // the friend's handle proof
const Key kGenesis = filled(0x0A);

// Reports go straight into apply_fold_reports without any network. The tests then look at the
// contact, the log and the vault, where `saved` tells whether the rule under test stored its
// change.
class FriendFleetFold : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
    app->live_session = test_roots();
  }
  // The reference points into `app->contacts` and may be lost as soon as another contact is added.
  types::Contact& friend_contact() {
    types::Contact c;
    c.identity_hash = filled(kProof);
    c.identity_key = filled(0x51);
    c.id = filled(0x52);
    app->contacts.push_back(std::move(c));
    return app->contacts.back();
  }
  // The defaults describe a chain that exists and has the pinned genesis, so a case spells out
  // only what departs from that. A chain that is gone is given as no members, tip 0, an empty
  // genesis and false.
  static ui::FoldReport report(std::vector<Key> members, std::int64_t tip, Key genesis = kGenesis,
                               bool present = true) {
    return ui::FoldReport{std::move(members), filled(kProof), tip, genesis, present};
  }
  bool saved(const types::Contact& c) {
    // The outer value() is the read itself, which must succeed; has_value() then tells whether
    // there is an entry.
    return vault.vault->get(storage::entry_key(storage::entry_names::state, c.identity_key)).value().has_value();
  }
  yelb::MemoryVaultHandle vault;
};

TEST_F(FriendFleetFold, TheRulesOfTheFriendsFold) {
  const Key d1 = filled(0xD1), d2 = filled(0xD2), owner = filled(0x0B);
  // An adopted friend: folded once at tip 4 with device d1, pinned to kGenesis.
  auto adopted = [&](types::Contact& c) {
    c.fleet_members = {d1};
    c.fleet_members_ts = 4;
    c.fleet_folded_once = true;
    c.pin_genesis = kGenesis;
    c.clutch_state = types::ClutchState::Complete;
  };
  // A sibling of ours owning the friend's running ceremony.
  auto owned_by_sibling = [&](bool online, bool heard) {
    // Captures by copy, because the returned function runs after `online` and `heard` have gone
    // out of scope.
    return [=, this](types::Contact& c) {
      adopted(c);
      // Overrides the Complete set by `adopted`: only a ceremony still running can be re-armed.
      c.clutch_state = types::ClutchState::Pending;
      c.round.offer_sent = true;
      c.ceremony_owner = owner;
      // Adding a contact may move the others in memory, so everything written to `c` has to come
      // before this.
      types::Contact& s = app->contacts.emplace_back();
      s.sibling = true;
      // The owner of the ceremony is found among the siblings by this key.
      s.pubkey = owner;
      s.online = online;
      s.presence_heard = heard;
    };
  };
  struct Case {
    const char* name;
    std::function<void(types::Contact&)> prepare;
    std::vector<ui::FoldReport> reports;
    std::function<void(const types::Contact&)> check;
    // The list must be complete: the loop also counts all FLEET and CLUTCH lines and compares the
    // two numbers.
    std::vector<const char*> lines;  // the log lines' beginnings, each once
  };
  const std::vector<Case> cases = {
      {"a first report pins the genesis, adopts, saves and re-arms the running ceremony",
       [](types::Contact& c) { c.round.offer_sent = true; },
       {report({d1, d2}, 2)},
       [&](const types::Contact& c) {
         EXPECT_EQ(c.pin_genesis, kGenesis);
         EXPECT_EQ(c.fleet_members, (std::vector<Key>{d1, d2}));
         EXPECT_TRUE(c.fleet_folded_once);
         EXPECT_TRUE(saved(c));
         // Clearing the mark is the re-arming: the offer counts as unsent and can go out again to
         // the larger fleet.
         EXPECT_FALSE(c.round.offer_sent);
       },
       {"CLUTCH: 50505050 fleet grew mid-ceremony"}},
      {"the same members at the same tip change nothing", adopted, {report({d1}, 4)},
       [&](const types::Contact& c) {
         EXPECT_EQ(c.fleet_members_ts, 4);
         // An unchanged report writes nothing to the vault.
         EXPECT_FALSE(saved(c));
       },
       {}},
      {"the same members at a higher tip move the tip and save", adopted, {report({d1}, 7)},
       [&](const types::Contact& c) {
         // The tip moves from 4 to 7 even though the members are the same, so that a later report
         // at 5 or 6 counts as stale.
         EXPECT_EQ(c.fleet_members_ts, 7);
         EXPECT_TRUE(saved(c));
       },
       {}},
      {"an ended friend's older report un-ends it and is then stale",
       [&](types::Contact& c) {
         adopted(c);
         c.identity_ended = true;
       },
       {report({d1, d2}, 3)},
       [&](const types::Contact& c) {
         // The order matters: the chain being there clears the ended mark first, and only then is
         // tip 3 found older than 4, which leaves the members at d1.
         EXPECT_FALSE(c.identity_ended);
         EXPECT_EQ(c.fleet_members, std::vector<Key>{d1});
       },
       {"FLEET: 50505050's chain is back (same genesis)", "FLEET: ignoring stale fold for 50505050 (tip 3 < adopted 4)"}},
      {"a foreign genesis twice: one line, two succession checks asked", adopted,
       {report({d2}, 9, filled(0x0F)), report({d2}, 9, filled(0x0F))},
       [&](const types::Contact& c) {
         // The mark keeps the second report from logging again, but both reports queue a check;
         // run_succession_checks is where the duplicates are merged. The foreign members are not
         // adopted although tip 9 is newer.
         EXPECT_TRUE(c.identity_superseded);
         EXPECT_EQ(c.fleet_members, std::vector<Key>{d1});
         EXPECT_EQ(app->succession_queue,
                   (std::vector<ui::SuccessionAsk>{{filled(kProof), kGenesis}, {filled(kProof), kGenesis}}));
       },
       {"FLEET: 50505050's chain has a DIFFERENT genesis"}},
      {"a gone chain of a friend never folded changes nothing", [](types::Contact&) {},
       {report({}, 0, {}, false)},
       [&](const types::Contact& c) {
         // This friend has no earlier fold, so a missing chain takes nothing away and is not even
         // logged.
         EXPECT_FALSE(c.identity_ended);
         EXPECT_FALSE(saved(c));
       },
       {}},
      {"a gone chain of a folded friend freezes it", adopted, {report({}, 0, {}, false)},
       [&](const types::Contact& c) {
         // The same report as in the case before, but here a fleet had been adopted, so its
         // absence counts as an end and is stored.
         EXPECT_TRUE(c.identity_ended);
         EXPECT_TRUE(saved(c));
       },
       {"FLEET: 50505050's chain is GONE"}},
      {"a revoked device drops out of the answerable set",
       [&](types::Contact& c) {
         adopted(c);
         c.fleet_members = {d1, d2};
         c.devices.resize(2);
         c.devices[0].device_key = d1;
         c.devices[1].device_key = d2;
       },
       {report({d2}, 5)},
       [&](const types::Contact& c) {
         // d1 must leave both lists, the fleet members and the per-device records; d2 keeps its
         // record.
         EXPECT_EQ(c.fleet_members, std::vector<Key>{d2});
         ASSERT_EQ(c.devices.size(), 1u);
         EXPECT_EQ(c.devices[0].device_key, d2);
       },
       {"FLEET: device revoked from 50505050's fleet"}},
      {"the owner is a sibling offline now and online before: we re-arm", owned_by_sibling(false, true),
       {report({d1, d2}, 5)}, [](const types::Contact& c) { EXPECT_FALSE(c.round.offer_sent); },
       {"CLUTCH: 50505050 fleet grew mid-ceremony"}},
      {"the owner is a sibling never seen online: parked", owned_by_sibling(false, false), {report({d1, d2}, 5)},
       [](const types::Contact& c) { EXPECT_TRUE(c.round.offer_sent); },
       {"CLUTCH: 50505050 fleet grew but ceremony is parked"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->contacts.clear();
    app->succession_queue.clear();
    logging::clear_log();
    // A new vault for each case, since all of them store under the same identity key and an old
    // entry would make `saved` true.
    vault = attach_memory_vault();
    c.prepare(friend_contact());
    ui::apply_fold_reports(*app, c.reports);
    // Looked up again by index rather than through the reference given to `prepare`, which the
    // sibling cases may have invalidated.
    c.check(app->contacts[0]);
    for (const char* line : c.lines) EXPECT_EQ(lines_starting(line).size(), 1u) << line;
    // Catches a line that no case listed, such as a stale notice where the report should have
    // passed in silence.
    const std::size_t fleet_lines = lines_starting("FLEET:").size() + lines_starting("CLUTCH:").size();
    EXPECT_EQ(fleet_lines, c.lines.size()) << "no other fold line";
  }
}

// Here the proof belongs to a group member and no contact carries it, so the same reports take the
// other path and end up in `folded_peers`.
class GroupPeerFold : public FriendFleetFold {
 protected:
  void SetUp() override {
    FriendFleetFold::SetUp();
    groups::MoleculeRoster roster{filled(0x6A), {}, {}};
    groups::MemberRecord member;
    member.m_party = filled(0x61);
    member.m_proof = filled(kProof);
    // Members are keyed by party, but a report names only the proof, so the fold has to find the
    // member by its `m_proof`.
    roster.records.members[member.m_party] = member;
    app->molecules.push_back(std::move(roster));
  }
};

TEST_F(GroupPeerFold, AMemberThatIsNoFriendKeepsItsNewestFleetUntilItsChainIsGone) {
  const Key d1 = filled(0xD1), d2 = filled(0xD2);
  ui::apply_fold_reports(*app, {report({d1}, 3)});
  ASSERT_EQ(app->folded_peers.size(), 1u);
  EXPECT_EQ(app->folded_peers[0], (ui::FoldedPeer{{d1}, filled(0x61), filled(kProof), 3}));
  EXPECT_EQ(lines_starting("MOLECULE: peer 50505050 folded for the first time \u2014 1 device(s)").size(), 1u);

  logging::clear_log();
  // Tip 2 is below the adopted 3, so the second device is not taken up. A friend's stale report
  // logs a line; this one is dropped without a MOLECULE line.
  ui::apply_fold_reports(*app, {report({d1, d2}, 2)});
  EXPECT_EQ(app->folded_peers[0].members, std::vector<Key>{d1}) << "an older report is ignored";
  EXPECT_TRUE(lines_starting("MOLECULE:").empty());

  ui::apply_fold_reports(*app, {report({d1, d2}, 5)});
  EXPECT_EQ(app->folded_peers[0].members, (std::vector<Key>{d1, d2}));
  EXPECT_EQ(lines_starting("MOLECULE: peer 50505050 folded \u2014 2 device(s)").size(), 1u);

  // Tip 0 is lower than the adopted 5 and still takes effect: a missing chain is not measured by
  // its tip.
  ui::apply_fold_reports(*app, {report({}, 0, {}, false)});
  // The entry stays in the list with no devices instead of being removed.
  EXPECT_TRUE(app->folded_peers[0].members.empty());
  EXPECT_EQ(lines_starting("MOLECULE: peer 50505050's chain is GONE").size(), 1u);
}

TEST_F(GroupPeerFold, TheReceiversTakeAMembersFramesByItsFleetAsLastFolded) {
  const Key group = filled(0x6B), member = filled(0x61), d1 = filled(0xD1), d2 = filled(0xD2);
  groups::MoleculeRoster roster = standing_roster(group, filled(0x62), std::span(&member, 1));
  roster.records.members.at(member).m_proof = filled(kProof);
  app->molecules = {std::move(roster)};
  const Key token = types::molecule_token_key(group);
  // Taken once, before any report, so the folds have to show through this same table and not only
  // in one built later.
  const auto& listed = *app->services->network_tables().rosters;
  struct Step {
    const char* what;
    ui::FoldReport report;
    std::vector<Key> taken, refused;
  };
  // The steps build on each other. Tip 3 lists d1, tip 4 replaces it by d2, tip 2 is older and
  // must not bring d1 back, and the missing chain leaves neither.
  const Step steps[] = {
      {"the first fold", report({d1}, 3), {d1}, {d2}},
      {"a device joined and the first left", report({d2}, 4), {d2}, {d1}},
      {"an older report", report({d1}, 2), {d2}, {d1}},
      {"the chain gone", report({}, 0, {}, false), {}, {d1, d2}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ui::apply_fold_reports(*app, {s.report});
    for (const Key& d : s.taken) EXPECT_TRUE(listed.lists(token, d));
    for (const Key& d : s.refused) EXPECT_FALSE(listed.lists(token, d));
  }
}

TEST_F(GroupPeerFold, AnIdentityInNoGroupAndNoFriendFoldsNothing) {
  // With the group gone, the proof matches neither a contact nor a member.
  app->molecules.clear();
  ui::apply_fold_reports(*app, {report({filled(0xD1)}, 3)});
  EXPECT_TRUE(app->folded_peers.empty());
}

// The succession checks a foreign genesis asks for: one check per identity at
// a time, against the in-process service; a verified successor moves the pin.
class SuccessionChecks : public FleetAppTest {};

TEST_F(SuccessionChecks, TwoAsksForOneIdentityStartOneCheckWhoseMissOnlyEndsIt) {
  app->succession_queue = {{filled(0x50), filled(0x0A)}, {filled(0x50), filled(0x0A)}};
  ui::run_succession_checks(*app);
  // `held` keeps the started jobs until run_held, so its size is the number of checks begun: two
  // equal asks, one job.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(app->succession_in_flight, std::vector<Key>{filled(0x50)});
  // The duplicate is used up as well, not kept for a later round.
  EXPECT_TRUE(app->succession_queue.empty());

  app->succession_queue = {{filled(0x50), filled(0x0A)}};
  ui::run_succession_checks(*app);
  EXPECT_EQ(held.size(), 1u) << "no second check while one runs";

  run_held();  // the service holds no succession record for the identity
  // A miss changes no contact, hence false, but it must still free the identity or no later ask
  // could start a check.
  EXPECT_FALSE(ui::run_succession_checks(*app));
  EXPECT_TRUE(app->succession_in_flight.empty());
}

TEST_F(SuccessionChecks, AVerifiedSuccessorMovesThePinOfItsFriendOnly) {
  auto memory = attach_memory_vault();
  types::Contact& c = app->contacts.emplace_back();
  c.identity_hash = filled(0x50);
  c.identity_key = filled(0x51);
  c.pin_genesis = filled(0x0A);
  c.identity_superseded = true;
  std::vector<Key> refreshed;
  // Collects the identities whose fleet is asked for again, so the test can see that a moved pin
  // leads to a new fold.
  app->fleet_refresh = [&](std::vector<Key> hashes) { refreshed.insert(refreshed.end(), hashes.begin(), hashes.end()); };
  auto [tx, rx] = base::channel<zemk::SuccessionVerdict>();
  // Puts the test's own channel in place of the app's, so verdicts arrive without a check having
  // run.
  app->succession_rx = std::move(rx);
  app->succession_in_flight = {filled(0x50), filled(0x60)};
  // Sent first, so the verdict without a contact must be passed over without stopping the one
  // behind it.
  ASSERT_TRUE(tx.send({filled(0x60), true, filled(0x0C)}));  // no contact holds it
  ASSERT_TRUE(tx.send({filled(0x50), true, filled(0x0B)}));

  EXPECT_TRUE(ui::run_succession_checks(*app));
  EXPECT_EQ(app->contacts[0].pin_genesis, filled(0x0B));
  EXPECT_FALSE(app->contacts[0].identity_superseded);
  // Only the friend's identity is refreshed; the verdict for 0x60 asks for nothing.
  EXPECT_EQ(refreshed, std::vector<Key>{filled(0x50)});
  // Both identities are freed, including the one that no contact holds.
  EXPECT_TRUE(app->succession_in_flight.empty());
  // The new pin is stored at once, under the friend's identity key, so it does not depend on a
  // later save.
  EXPECT_TRUE(memory.vault->get(storage::entry_key(storage::entry_names::state, filled(0x51))).value());
  EXPECT_EQ(lines_starting("SUCCESSION: 50505050 re-founded and verified against the pin").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
