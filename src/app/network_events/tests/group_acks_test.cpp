// The deferred group kinds: each standing member's acknowledgement counts once
// toward our group message, the first acknowledgement of our era wrap cuts the
// group over, rows every recipient has are delivered, and groups seen on an
// unknown era are marked stale here and stored.

#include "base/testing/bytes.hpp"
#include "group_roster_testing.hpp"
#include "inbound_fixture.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/departures.hpp"
#include "qorvat/app/network_events/chat_follow_ups.hpp"
#include "qorvat/app/network_events/group_acks.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

constexpr std::uint8_t kGroup = 0x5C;
constexpr std::uint8_t kThirdDevice = 0xE3;
constexpr std::uint8_t kFourthDevice = 0xE4;

class GroupAcks : public InboundTest {
 protected:
  void SetUp() override {
    InboundTest::SetUp();
    app->storage = h.vault;
    // Three friends with chains of their own: the group's standing members.
    for (const std::uint8_t tag : {std::uint8_t{0xB3}, std::uint8_t{0xB4}}) {
      types::Contact c;
      c.id = filled(static_cast<std::uint8_t>(tag - 0x10));
      c.identity_key = filled(tag);
      c.pubkey = filled(tag == 0xB3 ? kThirdDevice : kFourthDevice);
      c.friendship_id = filled(kInboundFriendship);
      app->contacts.push_back(c);
    }
    members = {app->contacts[kFriend].identity_key, filled(0xB3), filled(0xB4)};
    app->molecules.push_back(qorvat::testing::standing_roster(filled(kGroup), our_key, members));
    std::vector<types::Id32> parts = members;
    parts.push_back(our_key);
    add_group_chains(filled(kGroup), parts);
    app->conversations.push_back(conversation::Conversation::with_token(filled(kGroup), parts));
  }

  types::FriendshipChains& group_chains() { return app->friendships.back().second; }
  conversation::Conversation& group_conversation() { return app->conversations.back(); }

  void send_to_group(std::int64_t t, std::optional<conversation::ControlValue> control = std::nullopt) {
    types::PendingRow p;
    p.orven_time = t;
    // Owed to each member's device.
    p.targets = {filled(kFriendDevice), filled(kThirdDevice), filled(kFourthDevice)};
    std::ranges::sort(p.targets);
    group_chains().pending_rows.push_back(p);
    MessageRow r;
    r.timestamp = t;
    r.is_outgoing = true;
    r.content = "group " + std::to_string(t);
    r.control = control;
    group_conversation().rows.push_back(r);
  }
  // Our Records row at `t` carrying `records`, owed to every member.
  void send_records_to_group(std::int64_t t, const groups::RosterRecords& records) {
    send_to_group(t, conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records));
    conversation::ParsedPackage package;
    package.group = conversation::GroupBlock{};
    package.group->sender = our_key;
    package.group->records = *groups::encode_molecule_roster(filled(kGroup), records);
    package.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records);
    group_chains().pending_rows.back().ident = *conversation::build_message_package(package, {}, t);
  }
  groups::RosterRecords our_leave() const {
    groups::RosterRecords only;
    only.insert_leave(groups::LeaveRecord{.l_party = our_key, .l_osc = 90});
    return only;
  }
  ui::StatusCall acks(std::initializer_list<std::pair<std::uint8_t, std::int64_t>> from) {
    ui::StatusCall call;
    for (const auto& [device, t] : from) call.group_acks.push_back({filled(kGroup), filled(device), t});
    ui::apply_group_acks(*app, call);
    return call;
  }
  bool delivered(std::size_t row) { return group_conversation().rows.at(row).delivered; }

  std::vector<types::Id32> members;
};

TEST_F(GroupAcks, EachMembersAcknowledgementCountsOnceAndTheLastDeliversTheRow) {
  send_to_group(100);
  acks({{kFriendDevice, 100}});
  EXPECT_EQ(lines_starting("MOLECULE: ACK from b1b1b1b1 for 100 in 5c5c5c5c \u2014 1 of 3").size(), 1u);
  acks({{kFriendDevice, 100}});  // the same member again
  EXPECT_EQ(lines_starting("MOLECULE: ACK from b1b1b1b1 for 100 in 5c5c5c5c \u2014 1 of 3").size(), 2u);
  const ui::StatusCall second = acks({{kThirdDevice, 100}});
  EXPECT_EQ(lines_starting("MOLECULE: ACK from b3b3b3b3 for 100 in 5c5c5c5c \u2014 2 of 3").size(), 1u);
  EXPECT_FALSE(delivered(0));
  EXPECT_FALSE(second.changed);

  const ui::StatusCall third = acks({{kFourthDevice, 100}});
  EXPECT_EQ(lines_starting("MOLECULE: ACK from b4b4b4b4 for 100 in 5c5c5c5c \u2014 complete").size(), 1u);
  EXPECT_TRUE(delivered(0));
  EXPECT_TRUE(third.changed);
  EXPECT_TRUE(group_chains().pending_rows.empty());
}

TEST_F(GroupAcks, AnAcknowledgementCoversEarlierMessagesAndOneForNoPendingChangesNothing) {
  send_to_group(100);
  send_to_group(200);
  acks({{kFriendDevice, 200}, {kThirdDevice, 200}, {kFourthDevice, 150}});
  EXPECT_EQ(lines_starting("MOLECULE: ACK from b4b4b4b4 for 150 in 5c5c5c5c \u2014 complete").size(), 1u);
  EXPECT_FALSE(delivered(0));
  acks({{kFourthDevice, 200}});
  EXPECT_TRUE(delivered(0));
  EXPECT_TRUE(delivered(1));
}

TEST_F(GroupAcks, ADeviceNoStandingMemberHoldsIsIgnored) {
  send_to_group(100);
  app->contacts[kSibling].pubkey = filled(0xE9);
  for (const std::uint8_t device : {std::uint8_t{0xE9}, std::uint8_t{0x0D}}) {
    SCOPED_TRACE(static_cast<int>(device));
    logging::clear_log();
    acks({{device, 100}});
    EXPECT_EQ(lines_starting("MOLECULE: ACK for 5c5c5c5c from device").size(), 1u);
    EXPECT_TRUE(group_chains().pending_rows[0].acked.empty());
  }
}

TEST_F(GroupAcks, TheFirstAcknowledgementOfOurEraWrapCutsTheGroupOverOnce) {
  const std::uint32_t staged = stage_pending_era(group_chains(), 0x53);
  send_to_group(100, conversation::ControlValue{.tag = 4, .sub_kind = 2});

  acks({{kFriendDevice, 100}, {kThirdDevice, 100}});

  EXPECT_FALSE(group_chains().pending);
  EXPECT_EQ(*types::era_tag(group_chains()), staged);
  EXPECT_EQ(lines_starting("MOLECULE: era cut over").size(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: ACK from").size(), 2u);
}

// The mend: an acknowledgement of an earlier era's wrap, repeated or late,
// cut the group over to the era pending now, whose wrap the member had not
// yet got; it then read nothing we sent.
TEST_F(GroupAcks, ARepeatedAcknowledgementOfAnEarlierErasWrapCutsNothingOver) {
  stage_pending_era(group_chains(), 0x53);
  send_to_group(100, conversation::ControlValue{.tag = 4, .sub_kind = 2});
  acks({{kFriendDevice, 100}});
  ASSERT_EQ(lines_starting("MOLECULE: era cut over").size(), 1u);
  const std::uint32_t second = stage_pending_era(group_chains(), 0x54);

  acks({{kFriendDevice, 100}, {kThirdDevice, 100}});

  ASSERT_TRUE(group_chains().pending);
  EXPECT_EQ(group_chains().pending->tag, second);
  EXPECT_EQ(lines_starting("MOLECULE: era cut over").size(), 1u);
  send_to_group(120, conversation::ControlValue{.tag = 4, .sub_kind = 2});
  acks({{kThirdDevice, 120}});
  EXPECT_FALSE(group_chains().pending) << "the pending era's own wrap still cuts over";
  EXPECT_EQ(*types::era_tag(group_chains()), second);
}

// Our Records row the wrap's acknowledgement leaves unacknowledged by the
// others was owed under the era that ended: it goes out again, under its own
// time, on the fresh era; our message row is left to the unsent-row queue.
TEST_F(GroupAcks, TheCutOverQueuesOurUnacknowledgedRecordsRowAgainOnce) {
  groups::RosterRecords ours;
  ours.insert_member(groups::MemberRecord{.m_party = our_key, .m_osc = 80});
  const base::Bytes document = *groups::encode_molecule_roster(filled(kGroup), ours);
  stage_pending_era(group_chains(), 0x53);
  send_records_to_group(90, ours);
  send_to_group(95);
  send_to_group(100, conversation::ControlValue{.tag = 4, .sub_kind = 2});

  acks({{kFriendDevice, 100}});

  ASSERT_EQ(lines_starting("MOLECULE: era cut over").size(), 1u);
  EXPECT_TRUE(group_chains().pending_rows.empty()) << "the ended era's rows are gone from the sweep";
  std::vector<const ui::QueuedGroupSend*> records;
  for (const ui::QueuedGroupSend& s : app->queued_group_sends) {
    if (s.message.group && s.message.group->records) records.push_back(&s);
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->message.timestamp, 90);
  const auto again_read = groups::decode_molecule_roster(*records[0]->message.group->records);
  ASSERT_TRUE(again_read);
  EXPECT_EQ(again_read->molecule_id, filled(kGroup));
  EXPECT_EQ(again_read->records, ours) << "the roster document it carried";
  EXPECT_FALSE(records[0]->create_row) << "the row it was sent from stays the one row";
  ASSERT_TRUE(records[0]->message.control);
  EXPECT_EQ(conversation::molecule_frame_kind(*records[0]->message.control), conversation::MoleculeFrameKind::Records);
  EXPECT_EQ(records[0]->group_token, filled(kGroup));
  EXPECT_EQ(lines_starting("MOLECULE: 1 records row(s) of 5c5c5c5c dropped with the era cut over from").size(), 1u);

  // The same dropped row handed again is not queued twice.
  types::PendingRow again;
  again.orven_time = 90;
  again.ident = *conversation::build_message_package(
      conversation::ParsedPackage{.group = conversation::GroupBlock{.sender = our_key, .records = document},
                                  .control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records)},
      {}, 90);
  ui::requeue_dropped_records(*app, filled(kGroup), std::span(&again, 1));
  EXPECT_EQ(std::ranges::count_if(app->queued_group_sends,
                                  [](const ui::QueuedGroupSend& s) { return s.message.group && s.message.group->records; }),
            1);
}

// The mend: the first acknowledgement of our leave ended the group here, so a
// member that lost the leave was never sent it again and kept us standing.
TEST_F(GroupAcks, OurLeaveEndsTheGroupOnceEveryMemberAcknowledgedIt) {
  app->molecule_locals.emplace_back(filled(kGroup), groups::MoleculeLocal{.phase = 3});
  send_records_to_group(100, our_leave());
  for (const std::uint8_t device : {kThirdDevice, kFriendDevice}) {
    acks({{device, 100}});
    EXPECT_NE(ui::chains_of_friendship(*app, filled(kGroup)), nullptr) << "a member still owes it";
  }
  EXPECT_TRUE(lines_starting("MOLECULE: leave of").empty());
  EXPECT_EQ(lines_starting("MOLECULE: ACK from b1b1b1b1 for 100 in 5c5c5c5c \u2014 2 of 3").size(), 1u);
  acks({{kFourthDevice, 100}});
  EXPECT_EQ(lines_starting("MOLECULE: leave of 5c5c5c5c acknowledged by b4b4b4b4").size(), 1u);
  EXPECT_EQ(ui::chains_of_friendship(*app, filled(kGroup)), nullptr);
}

// An acknowledgement of a later row of ours covers the leave before it: the
// last member's ends the group as one of the leave would.
TEST_F(GroupAcks, TheLastMembersAcknowledgementOfALaterRowEndsTheLeftGroupToo) {
  app->molecule_locals.emplace_back(filled(kGroup), groups::MoleculeLocal{.phase = 3});
  groups::RosterRecords bundle;
  bundle.insert_bundle(groups::BundleRecord{.b_party = our_key, .b_device = filled(0x77), .b_osc = 110});
  send_records_to_group(100, our_leave());
  send_records_to_group(110, bundle);
  acks({{kFriendDevice, 110}, {kThirdDevice, 110}});
  EXPECT_NE(ui::chains_of_friendship(*app, filled(kGroup)), nullptr) << "a member still owes both";
  acks({{kFourthDevice, 110}});
  EXPECT_EQ(lines_starting("MOLECULE: leave of 5c5c5c5c acknowledged by b4b4b4b4").size(), 1u);
  EXPECT_EQ(ui::chains_of_friendship(*app, filled(kGroup)), nullptr);
}

// The mend: a cut-over on a member's first frame under the pending era stored
// the chains alone, so our message it dropped waited for some later save.
TEST_F(GroupAcks, AGroupCutOverOnAMembersFrameQueuesOurUnsentRowAgain) {
  send_to_group(100);
  group_chains().pending_rows.clear();  // as the cut-over drops them
  ui::StatusCall call;
  call.era_cut_over_chains = {filled(kGroup)};
  ui::persist_cut_over_chains(*app, call);
  ASSERT_EQ(app->queued_group_sends.size(), 1u);
  EXPECT_EQ(app->queued_group_sends[0].message.timestamp, 100);
  EXPECT_EQ(app->queued_group_sends[0].message.body, "group 100");
  EXPECT_EQ(lines_starting("MOLECULE: 1 held row(s) re-queued for 5c5c5c5c").size(), 1u);
  ui::persist_cut_over_chains(*app, call);
  EXPECT_EQ(app->queued_group_sends.size(), 1u) << "queued once";
}

// The mend: a member leaving while it alone still owed our leave released the
// leave's row without ending the group, so this device kept the group's keys.
TEST_F(GroupAcks, AMemberLeavingWhenItAloneOwesOurLeaveEndsTheGroupHere) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> acked_by;
    bool ends;
  };
  const std::vector<Case> cases = {
      {"every member still standing holds our leave", {kThirdDevice, kFriendDevice}, true},
      {"a member still standing owes it", {kFriendDevice}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    groups::RosterRecords& held = app->molecules.back().records;
    held.members[app->contacts[kFriend].identity_key].m_signer = filled(kFriendDevice);
    held.members[filled(0xB3)].m_signer = filled(kThirdDevice);
    held.members[filled(0xB4)].m_signer = filled(kFourthDevice);
    app->molecule_locals.emplace_back(filled(kGroup), groups::MoleculeLocal{.phase = 3});
    send_records_to_group(100, our_leave());
    for (const std::uint8_t device : c.acked_by) acks({{device, 100}});
    ASSERT_NE(ui::chains_of_friendship(*app, filled(kGroup)), nullptr);
    const std::vector<types::Id32> before = ui::standing_in_held(*app, filled(kGroup));
    held.insert_leave(groups::LeaveRecord{.l_party = filled(0xB4), .l_osc = 95});
    ui::after_molecule_departures(*app, filled(kGroup), before);
    EXPECT_EQ(lines_starting("MOLECULE: leave of 5c5c5c5c held by every member still standing").size(), c.ends ? 1u : 0u);
    EXPECT_EQ(ui::chains_of_friendship(*app, filled(kGroup)) == nullptr, c.ends);
  }
}

// The mend: the acknowledgement of any Records row of ours ended the group
// once we had left, so a late one for our bundle dropped the chains before
// the leave went out, and the leave stayed queued with no root to send it.
TEST_F(GroupAcks, OnlyTheAcknowledgementOfTheRowCarryingOurLeaveEndsTheGroup) {
  groups::RosterRecords bundle;
  bundle.insert_bundle(groups::BundleRecord{.b_party = our_key, .b_device = filled(0x77), .b_osc = 80});
  groups::RosterRecords someone_elses_leave;
  someone_elses_leave.insert_leave(groups::LeaveRecord{.l_party = filled(0xB3), .l_osc = 85});
  send_records_to_group(80, bundle);
  send_records_to_group(85, someone_elses_leave);
  send_to_group(95, conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records));  // nothing readable
  app->molecule_locals.emplace_back(filled(kGroup), groups::MoleculeLocal{.phase = 3});
  for (const std::int64_t t : {80, 85, 95}) {
    SCOPED_TRACE(t);
    acks({{kThirdDevice, t}});
    EXPECT_NE(ui::chains_of_friendship(*app, filled(kGroup)), nullptr);
  }
  EXPECT_TRUE(lines_starting("MOLECULE: leave of").empty());
  send_records_to_group(100, our_leave());
  acks({{kFriendDevice, 100}, {kThirdDevice, 100}, {kFourthDevice, 100}});
  EXPECT_EQ(lines_starting("MOLECULE: leave of 5c5c5c5c acknowledged by b4b4b4b4").size(), 1u);
  EXPECT_EQ(ui::chains_of_friendship(*app, filled(kGroup)), nullptr);
}

// The mend: only an era cut-over ended the catching-up phase, so a member
// that once met a straggler of an era it never held stayed "catching up…".
TEST_F(GroupAcks, AMembersAcknowledgementBringsACatchingUpGroupBackToPhaseOne) {
  app->molecule_locals.emplace_back(filled(kGroup), groups::MoleculeLocal{.phase = 2});
  send_to_group(100);
  acks({{kThirdDevice, 100}});
  EXPECT_EQ(ui::molecule_local_of(*app, filled(kGroup)).phase, 1);
  const auto stored = groups::load_molecule_local(filled(kGroup), *h.vault);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->phase, 1);
}

TEST_F(GroupAcks, GroupsOnAStaleEraMoveToPhaseTwoOnceAndAreStored) {
  app->molecule_locals.emplace_back(filled(0x71), groups::MoleculeLocal{.phase = 3});
  app->molecule_locals.emplace_back(filled(0x72), groups::MoleculeLocal{.phase = 1});
  ui::StatusCall call;
  call.stale_era_groups = {filled(0x72), filled(0x73), filled(0x72), filled(0x71)};
  ui::mark_stale_era_groups(*app, call);

  EXPECT_TRUE(call.changed);
  const auto phase = [&](std::uint8_t g) {
    return std::ranges::find(app->molecule_locals, filled(g), &std::pair<types::Id32, groups::MoleculeLocal>::first)
        ->second.phase;
  };
  EXPECT_EQ(phase(0x71), 3);
  EXPECT_EQ(phase(0x72), 2);
  EXPECT_EQ(phase(0x73), 2);  // made in phase 1, then moved
  EXPECT_EQ(app->molecule_locals.size(), 3u);
  EXPECT_EQ(groups::load_molecule_local(filled(0x73), *h.vault)->phase, 2);
  EXPECT_EQ(groups::load_molecule_local(filled(0x72), *h.vault)->phase, 2);
  EXPECT_EQ(groups::load_molecule_local(filled(0x71), *h.vault)->phase, 1);  // untouched: nothing stored
}

}  // namespace
}  // namespace qorvat::testing
