// What an accepted frame does: the row (counted unread unless the user is
// looking), delete markers, control rows, bridge output from a sibling, and
// how frames that open but do not parse count towards a fork.

#include <expected>
#include <functional>

#include "base/testing/bytes.hpp"
#include "folded_member_testing.hpp"
#include "inbound_fixture.hpp"
#include "qorvat/platform/notification.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "logging/log.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

// The platform's "is the user looking" flags, restored after each test.
class InboundApply : public InboundTest {
 protected:
  // The two flags belong to the whole process, so a value left by one test would decide whether
  // rows are counted in the next. They are saved after the base fixture is up and put back before
  // it is torn down.
  void SetUp() override {
    InboundTest::SetUp();
    saved_ = {platform::window_visible.load(), platform::window_focused.load()};
  }
  void TearDown() override {
    platform::window_visible = saved_[0];
    platform::window_focused = saved_[1];
    InboundTest::TearDown();
  }

  // The package has no body, so what the frame does rests on the control value alone.
  conversation::ParsedPackage control_package(conversation::ControlValue control) {
    conversation::ParsedPackage p;
    p.control = control;
    return p;
  }
  // Tag 1 marks a deletion, and ts is the stamp of the row to delete, not the stamp of the frame
  // that carries it.
  conversation::ParsedPackage delete_package(std::int64_t target) {
    conversation::ControlValue c;
    c.tag = 1;
    c.ts = static_cast<std::uint64_t>(target);
    return control_package(c);
  }
  // The same time goes into the package and onto the frame, so the two stamps cannot disagree.
  void deliver_package(const conversation::ParsedPackage& p, std::int64_t time) { deliver(package_bytes(p, time), time); }

  // The friendship's chains become a group's in which the friend stands.
  void make_group() {
    // The flag alone would have the frames dropped, because a group frame needs a signer who is a
    // standing member. The hook says yes only for the first contact's identity, so the friend
    // stands and other parties do not.
    chains().group = true;
    app->inbound.standing_member = [](ui::AppState& a, const types::Id32&, const types::Id32& party) {
      return party == a.contacts[0].identity_key;
    };
  }
  conversation::ParsedPackage group_package(std::string body) {
    auto p = text_package(std::move(body));
    p.group = conversation::GroupBlock{};
    // The claimed sender has to be the party whose device signs the frame. The test of a frame
    // claiming another sender overwrites this field to break the match.
    p.group->sender = app->contacts[kFriend].identity_key;
    return p;
  }
  // The group's conversation is made by its first accepted frame, so this may be called only after
  // one has landed. The reference points into the list of conversations and should be fetched
  // again after anything that adds one.
  conversation::Conversation& group_conversation() {
    auto at = ui::find_conversation_by_token(app->conversations, filled(kInboundFriendship));
    EXPECT_TRUE(at);
    return app->conversations[*at];
  }

  std::array<bool, 2> saved_{};
};

TEST_F(InboundApply, APreFlagDayRowIsAcknowledgedAndNotShown) {
  // The length is given because the text starts with control bytes: 2 of them and the 11
  // characters of "qorvat-kind" make 13. The frame is acknowledged even though no row is shown, or
  // its sender would keep sending it.
  deliver_text(std::string("\x01\x02qorvat-kind", 13), kFrameTime);
  EXPECT_TRUE(friend_conversation().rows.empty());
  EXPECT_EQ(lines_starting("CHAT: pre-flag-day row").size(), 1u);
  EXPECT_EQ(acks_after_writes().size(), 1u);
}

TEST_F(InboundApply, ADeleteMarkerTombstonesOnlyTheFriendsOwnLiveRowAndDeletesItsBlobOnce) {
  add_row(kFriend, 100, true, "ours");
  // The reference is used to attach the file before the next row is added, since growing the list
  // could move the row.
  MessageRow& theirs = add_row(kFriend, 200, false, "theirs");
  base::Bytes bytes(600);
  primitives::random_bytes(bytes);
  // The blob is named by the hash of its own bytes, and the row points to it by that name.
  // Deleting the row must lead from the name to the stored blob.
  const conversation::Id32 blob = primitives::blake3(bytes);
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret, blob, bytes));
  theirs.file = conversation::RowFile{0, blob, 600, "a.bin", {}};

  // The marker finds a row at stamp 100, but an outgoing one. It is reported as no match, and the
  // marker itself is still kept and acknowledged.
  deliver_package(delete_package(100), kFrameTime);  // our own row is not theirs to delete
  EXPECT_FALSE(friend_conversation().rows[0].deleted);
  EXPECT_EQ(lines_starting("CHAT: friend delete marker for ts 100"),
            std::vector<std::string>{"CHAT: friend delete marker for ts 100 \u2014 no matching live row (already "
                                     "tombstoned or never held)"});

  deliver_package(delete_package(200), kFrameTime + 1);
  // The blob is removed by posted work, so the worker has to finish before the read below can tell
  // whether it is gone.
  drain_worker();
  auto& rows = friend_conversation().rows;
  // The row is found by its stamp because the markers were merged into the same list and its index
  // is not to be relied on.
  const auto row = std::find_if(rows.begin(), rows.end(), [](const MessageRow& r) { return r.timestamp == 200; });
  ASSERT_NE(row, rows.end());
  EXPECT_TRUE(row->deleted);
  EXPECT_FALSE(storage::read_whole_blob(*app->services, blob));
  EXPECT_EQ(lines_starting("CHAT: friend deleted a message (ts 200)").size(), 1u);

  // A second marker for the same row posts no second deletion.
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret, blob, bytes));
  // The blob was put back first, so a second deletion would show as a missing blob. The row is
  // already a tombstone, so the marker finds no live row and nothing is posted.
  deliver_package(delete_package(200), kFrameTime + 2);
  drain_worker();
  EXPECT_TRUE(storage::read_whole_blob(*app->services, blob));
  // Each marker was merged as a control row, and all three were acknowledged.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const MessageRow& r) { return r.control.has_value(); }), 3);
  EXPECT_EQ(acks_after_writes().size(), 3u);
}

// In a group, being an incoming row is not enough, since several members write incoming rows. The
// author of the row has to be the member who sent the marker.
TEST_F(InboundApply, InAGroupAMemberDeletesOnlyRowsItWrote) {
  make_group();
  deliver_package(group_package("first"), kFrameTime);  // makes the group's conversation
  auto& conv = group_conversation();
  MessageRow other;
  other.timestamp = 300;
  other.content = "another member's";
  other.author = filled(0xB3);
  conv.rows.push_back(other);
  // The copy differs only in its stamp and its author, so the different outcomes below come from
  // the author.
  MessageRow own = other;
  own.timestamp = 400;
  own.author = app->contacts[kFriend].identity_key;
  conv.rows.push_back(own);

  for (const auto& [target, deleted] : {std::pair{300, false}, std::pair{400, true}}) {
    SCOPED_TRACE(target);
    auto p = delete_package(target);
    p.group = conversation::GroupBlock{};
    p.group->sender = app->contacts[kFriend].identity_key;
    // Adding the target gives each marker its own rising stamp, kFrameTime + 300 and then
    // kFrameTime + 400, so the second is not taken for a repeat.
    deliver_package(p, kFrameTime + target);
    auto& rows = group_conversation().rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const MessageRow& r) {
      // Markers are kept as rows too, so control rows are skipped to be sure the one examined is
      // the message.
      return r.timestamp == target && !r.control;
    });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->deleted, deleted);
  }
}

TEST_F(InboundApply, AGroupFrameClaimingAnotherSenderIsDropped) {
  make_group();
  auto p = group_package("forged");
  // The frame is signed by the friend's device while its block names 0xB3. Accepting it would let
  // one member write in another's name. The second frame has no block at all, and neither one is
  // acknowledged.
  p.group->sender = filled(0xB3);
  deliver_package(p, kFrameTime);
  EXPECT_EQ(lines_starting("MOLECULE: attribution mismatch").size(), 1u);
  deliver_package(text_package("no block"), kFrameTime + 1);
  EXPECT_EQ(lines_starting("MOLECULE: frame without attribution").size(), 1u);
  EXPECT_TRUE(acks_after_writes().empty());
}

TEST_F(InboundApply, AMutedGroupsRowIsMergedButNeverCounted) {
  make_group();
  // The mute is kept beside the group under its id, not in the conversation. It holds back the
  // count and the alert, while the row is still stored with its author.
  app->molecule_locals.push_back({filled(kInboundFriendship), groups::MoleculeLocal{.muted = true}});
  deliver_package(group_package("quiet please"), kFrameTime);
  ASSERT_EQ(group_conversation().rows.size(), 1u);
  EXPECT_EQ(group_conversation().rows[0].author, app->contacts[kFriend].identity_key);
  EXPECT_EQ(group_conversation().unread, 0u);
  EXPECT_FALSE(group_conversation().rows[0].notified);
}

// The member is known only through the group and is not added as a contact here. Its frames are
// signed by the second of its two devices, so the test can tell the device that signed from the
// rest of the fleet.
TEST_F(InboundApply, AFoldedMembersRowsLandInTheGroupAndAreAcknowledgedTowardItsFleet) {
  const types::Id32 group = filled(0x5C);
  const FoldedMember member{filled(0x7A), filled(0x7B), filled(0xD1)};
  const types::Id32 held = filled(0xD1), other = filled(0xD2);
  // The fixture's friendship stands at index 0, so the group's chains land at index 1, the index
  // passed to deliver and chains below.
  add_group_chains(group, {our_key, member.party});
  hold_group_with(*app, group, our_key, member, std::vector{held, other});

  auto text = text_package("from a member");
  text.group = conversation::GroupBlock{};
  text.group->sender = member.party;
  deliver(package_bytes(text, kFrameTime), kFrameTime, 1, 0xD2);
  // Its records row reaches the group's frame handling, which finds it unreadable.
  conversation::ParsedPackage records;
  records.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records);
  records.group = conversation::GroupBlock{};
  records.group->sender = member.party;
  // The two bytes are no valid records payload. The failed read is logged, yet the frame is still
  // merged as a control row and acknowledged, so a bad payload does not make the member send it
  // forever.
  records.group->records = base::Bytes{0x01, 0x02};
  deliver(package_bytes(records, kFrameTime + 10), kFrameTime + 10, 1, 0xD2);

  const auto at = ui::find_conversation_by_token(app->conversations, group);
  ASSERT_TRUE(at);
  const conversation::Conversation& conv = app->conversations[*at];
  ASSERT_EQ(conv.rows.size(), 2u);
  EXPECT_EQ(conv.rows[0].content, "from a member");
  EXPECT_EQ(conv.rows[0].author, member.party);
  EXPECT_TRUE(conv.rows[1].control);
  // Two rows landed but only the text counts as unread; the control row does not.
  EXPECT_EQ(conv.unread, 1u);
  EXPECT_EQ(lines_starting("MOLECULE: records payload from  failed verified read").size(), 1u);
  const std::vector<TakenAck> acks = acks_after_writes();
  ASSERT_EQ(acks.size(), 2u);
  for (const TakenAck& a : acks) {
    // The acknowledgement may be relayed through either device of the member, while its recipient
    // is the one that signed. Mixing up the two would miss the device that is waiting for it.
    EXPECT_EQ(a.request.relay_keys, (std::vector<types::Id32>{held, other}));
    EXPECT_EQ(a.request.recipient_key, other) << "the device that signed it";
    EXPECT_EQ(a.request.tok, chains(1).token);
  }
}

// counted says whether the row adds to the unread count, and target_set whether the notification
// target becomes this frame's hash. They are separate because a focused window that has been idle
// too long is counted without leaving a target.
struct LookingCase {
  std::chrono::seconds idle;
  bool focused;
  bool counted;
  bool target_set;
};

TEST_F(InboundApply, ARowIsSeenOnlyWhileTheOpenConversationIsFocusedAndUsedWithin120Seconds) {
  // With 100 seconds idle and focus, the row is seen. At 121 seconds it is past the 120 second
  // limit and counted despite the focus. At 100 seconds without focus it is counted as well, so
  // both conditions are needed.
  const LookingCase cases[] = {{std::chrono::seconds(100), true, false, false},
                               {std::chrono::seconds(121), true, true, false},  // the platform keeps no target while looked at
                               {std::chrono::seconds(100), false, true, true}};
  std::int64_t t = kFrameTime;
  for (const LookingCase& c : cases) {
    SCOPED_TRACE(c.idle.count());
    open_conversation_of(kFriend);
    app->screen = ui::Screen::conversation();
    platform::window_visible = true;
    platform::window_focused = c.focused;
    app->services->set_holds_ball(true);
    // The activity is set to the present and the clock then moved on, so the idle time is exactly
    // the case's value and nothing is carried over from the case before.
    app->last_activity = clock.monotonic_now();
    clock.advance(c.idle);
    friend_conversation().unread = 0;
    // The offset starts away from 0 so that the check below can see a new row move the view back.
    friend_conversation().scroll_offset = 9;
    platform::window_focused = false;  // the platform records a target only while nobody looks
    // The target is set to zeros before each case, or a hash left by an earlier one could pass for
    // this one's. The focus is taken away for that call and then set to the case's value.
    platform::desktop_notify_set_target(filled(0), true);
    platform::window_focused = c.focused;

    const auto sent = deliver_text("are you there?", ++t);
    const auto& rows = friend_conversation().rows;
    ASSERT_FALSE(rows.empty());
    // notified holds in all three cases, the seen one included, so it does not mean that the row
    // was counted.
    EXPECT_TRUE(rows.back().notified);
    EXPECT_EQ(friend_conversation().unread, c.counted ? 1u : 0u);
    EXPECT_EQ(friend_conversation().scroll_offset, 0.0f);
    EXPECT_EQ(platform::notification_target(), c.target_set ? sent.msg_hp : filled(0));
  }
}

// A conversation whose focus a live sibling of ours holds is alerted there,
// not here; any other holder, or another conversation's claim, leaves the
// alert here.
TEST_F(InboundApply, ARowIsAlertedOnlyWhereALiveSiblingDoesNotHoldItsFocus) {
  struct Case {
    const char* name;
    bool claim;
    bool same_conversation;
    bool sibling_online;
    bool sibling_locked_out;
    bool notified;
  };
  // The second case is the one where the alert goes elsewhere. Each of the others differs from it
  // in one condition, so each condition is shown to be needed on its own.
  const Case cases[] = {
      {"no claim", false, true, true, false, true},
      {"a live sibling holds it", true, true, true, false, false},
      {"the sibling is offline", true, true, false, false, true},
      {"the sibling is locked out", true, true, true, true, true},
      {"the claim is for another conversation", true, false, true, false, true},
  };
  platform::window_visible = false;
  platform::window_focused = false;
  std::int64_t t = kFrameTime;
  deliver_text("first", ++t);
  const types::Id32 token = friend_conversation().token;
  types::Contact sibling;
  sibling.sibling = true;
  sibling.id = filled(0x5C);
  sibling.pubkey = filled(0x5D);
  // The sibling goes to the end of the contacts, so the friend keeps its index and back() reaches
  // the sibling in the loop.
  app->contacts.push_back(sibling);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->contacts.back().online = c.sibling_online;
    app->contacts.back().locked_out = c.sibling_locked_out;
    app->held_focus_claim.reset();
    // The holder is named by the sibling's public key, 0x5D, not by its id 0x5C. A claim for
    // another conversation uses a token that no conversation here has.
    if (c.claim) app->held_focus_claim = ui::HeldFocusClaim{c.same_conversation ? token : filled(0x77), filled(0x5D), 1};
    deliver_text(c.name, ++t);
    ASSERT_FALSE(friend_conversation().rows.empty());
    EXPECT_EQ(friend_conversation().rows.back().notified, c.notified);
  }
}

// A row that alerts here shows that nobody is looking, so a focus claim of ours on that
// conversation is out of date. It is dropped and the siblings are told, or they would go on
// holding back alerts in favour of this device.
TEST_F(InboundApply, AnAlertingRowDropsAFocusThisDeviceStillHoldsAndRetractsItAtTheSiblings) {
  struct Retraction {
    types::Id32 token;
    std::int64_t osc;
    bool act;
  };
  std::vector<Retraction> built;
  std::vector<base::Bytes> broadcast;
  // The hook records its arguments and returns a fixed byte, so the broadcast can be matched to
  // the frame built without decoding it.
  app->attention_seams.build_focus_frame = [&](const std::array<std::uint8_t, 32>& token, std::int64_t osc,
                                               bool act) -> std::expected<base::Bytes, std::string> {
    built.push_back({token, osc, act});
    return base::Bytes{0xF0};
  };
  app->attention_seams.broadcast_to_siblings = [&](const base::Bytes& frame) { broadcast.push_back(frame); };
  platform::window_visible = false;
  platform::window_focused = false;
  std::int64_t t = kFrameTime;
  deliver_text("first", ++t);
  const types::Id32 token = friend_conversation().token;
  const types::Id32 ours = app->services->device_keys()->ed25519_public_key();
  // The test clock is not advanced in the loop, so the retraction can be compared with this value
  // exactly.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  struct Case {
    const char* name;
    std::optional<ui::HeldFocusClaim> claim;
    std::uint8_t ref_kind;
    bool dropped;
    std::int64_t osc;  // of the retraction
  };
  // The retraction has to be later than the claim it withdraws. A claim at 5 is older than the
  // clock, so the clock's time serves; a claim at now + 50 is ahead of it, so the retraction takes
  // now + 51. The other cases leave the claim untouched.
  const Case cases[] = {
      {"ours, claimed long ago", ui::HeldFocusClaim{token, ours, 5}, 0, true, now},
      {"ours, claimed ahead of our clock", ui::HeldFocusClaim{token, ours, now + 50}, 0, true, now + 51},
      {"ours, but the row is a reaction", ui::HeldFocusClaim{token, ours, 5}, 2, false, 0},
      {"a sibling's", ui::HeldFocusClaim{token, filled(0x5D), 5}, 0, false, 0},
      {"ours, on another conversation", ui::HeldFocusClaim{filled(0x77), ours, 5}, 0, false, 0},
      {"none", std::nullopt, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    built.clear();
    broadcast.clear();
    logging::clear_log();
    app->held_focus_claim = c.claim;
    auto p = text_package(c.name);
    p.ref_kind = c.ref_kind;
    // The reaction points at the first text, which was delivered at kFrameTime + 1. Being a
    // reaction, it does not alert and so leaves the claim alone.
    p.ref_ts = c.ref_kind != 0 ? kFrameTime + 1 : 0;
    deliver_package(p, ++t);
    EXPECT_EQ(lines_starting("FOCUS: stale holder \u2014 dropping the ball at the message edge").size(),
              c.dropped ? 1u : 0u);
    if (!c.dropped) {
      // Where nothing is dropped the claim must be unchanged and neither hook called, since a
      // retraction sent for a sibling's claim would take away a focus that is still good.
      EXPECT_EQ(app->held_focus_claim, c.claim);
      EXPECT_TRUE(built.empty());
      EXPECT_TRUE(broadcast.empty());
      continue;
    }
    EXPECT_FALSE(app->held_focus_claim);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].token, token);
    EXPECT_EQ(built[0].osc, c.osc);
    EXPECT_FALSE(built[0].act);
    EXPECT_EQ(broadcast, std::vector<base::Bytes>{base::Bytes{0xF0}});
  }
}

TEST_F(InboundApply, TheSameTextAtTheSameStampIsNotCountedAgainAndKeepsTheScroll) {
  // The row is put in place directly and was not received through the lane, so the lane has no
  // memory of its stamp. The merge has to recognise the row by its text and stamp.
  add_row(kFriend, kFrameTime, false, "twice");
  // A new row would move the view to 0, so keeping 7 shows that the repeat was not treated as new.
  friend_conversation().scroll_offset = 7;
  deliver_text("twice", kFrameTime);
  EXPECT_EQ(friend_conversation().rows.size(), 1u);
  EXPECT_EQ(friend_conversation().unread, 0u);
  EXPECT_EQ(friend_conversation().scroll_offset, 7.0f);
}

TEST_F(InboundApply, AProbeIsAControlRowThatWeavesTheChainWithoutStoringRows) {
  // Weaving needs proof in both directions. This half is set beforehand, and the probe supplies
  // the other by being heard.
  app->contacts[kFriend].weave_probe.receive_proven = true;
  conversation::ControlValue probe;
  probe.tag = 0;
  deliver_package(control_package(probe), kFrameTime);
  EXPECT_TRUE(app->contacts[kFriend].chain_woven);
  ASSERT_EQ(friend_conversation().rows.size(), 1u);
  EXPECT_TRUE(friend_conversation().rows[0].control);
  // The chain becomes woven and a control row is merged, but no persist is requested for it.
  EXPECT_TRUE(record.persists.empty());
  EXPECT_EQ(lines_starting("CHAIN-PROBE: received peer's chain-weave probe").size(), 1u);
  EXPECT_NE(lines_starting("CHAT: Decrypted message from").at(0).find("(chain-weave probe, 1"), std::string::npos);
  // Woven: the contact's held rows were flushed, once by the verdict and once after it.
  EXPECT_EQ(flushed, (std::vector<std::size_t>{kFriend, kFriend}));
  EXPECT_EQ(acks_after_writes().size(), 1u);
}

// Nothing is set beforehand here, in contrast to the probe test. An ordinary text gives both
// halves of the proof at once.
TEST_F(InboundApply, ATextFromAFriendWhoseCeremonyIsCompleteProvesItDecryptsOurs) {
  deliver_text("hi", kFrameTime);
  EXPECT_TRUE(app->contacts[kFriend].weave_probe.receive_proven);
  EXPECT_TRUE(app->contacts[kFriend].weave_probe.heard);
}

// The sibling's conversation and chains, for bridge output and its forks.
class SiblingInbound : public InboundApply {
 protected:
  // The friend's chains are already at index 0, so these land at index 1. Our side is named by a
  // party id derived from our device key, because two devices of one user cannot be told apart by
  // their shared identity.
  void SetUp() override {
    InboundApply::SetUp();
    const types::Id32 ours = types::sibling_party_id(app->services->device_keys()->ed25519_public_key());
    app->friendships.emplace_back(filled(kSiblingFriendship),
                                  two_lane_chains(filled(kSiblingFriendship), {ours, app->contacts[kSibling].identity_key}));
  }
  void from_sibling(const conversation::ParsedPackage& p, std::int64_t time) {
    deliver(package_bytes(p, time), time, 1, kSiblingDevice);
  }
  // ref_ts 900 names the command the output belongs to, so pieces with the same value grow one
  // row. seq orders the pieces, delta marks text to be appended, and exit is present only on a
  // piece that reports the end.
  conversation::ParsedPackage output(std::string text, std::optional<std::uint64_t> seq, bool delta,
                                     std::optional<std::int64_t> exit = {}) {
    auto p = text_package(std::move(text));
    p.ref_kind = 4;
    p.ref_ts = 900;
    p.shell = conversation::ShellBlock{};
    p.shell->seq = seq;
    p.shell->delta = delta;
    p.shell->exit = exit;
    p.shell->host = "box";
    return p;
  }
  // The rows are returned as copies, so the tests call this again after each delivery to see the
  // new state.
  std::vector<MessageRow> bridge_rows() {
    std::vector<MessageRow> out;
    for (const auto& r : conversation_of(kSibling).rows) {
      if (r.ref_kind == 4) out.push_back(r);
    }
    return out;
  }
};

TEST_F(SiblingInbound, BridgeOutputGrowsOneRowAndAStaleSequenceOrASetExitChangesNothing) {
  // The command in flight has the same stamp that output() refers to, so an exit for that stamp
  // may clear it.
  app->bridge_command_in_flight = 900;
  from_sibling(output("a", 1, true), kFrameTime);
  from_sibling(output("b", 2, true), kFrameTime + 1);
  ASSERT_EQ(bridge_rows().size(), 1u);
  EXPECT_EQ(bridge_rows()[0].content, "ab");
  EXPECT_EQ(bridge_rows()[0].stream_seq, 2u);
  EXPECT_EQ(app->bridge_host, "box");

  // Its sequence 2 is not above the 2 already stored, so the text is ignored although the frame
  // itself is new and its stamp later.
  from_sibling(output("stale", 2, true), kFrameTime + 2);
  EXPECT_EQ(bridge_rows()[0].content, "ab");

  from_sibling(output("c", 3, true, 0), kFrameTime + 3);  // exit 0 ends the command
  EXPECT_EQ(bridge_rows()[0].content, "abc");
  // An exit of 0 is a value and not an absence. Code that tested it as a number would take a
  // command that succeeded for one still running.
  EXPECT_EQ(bridge_rows()[0].stream_end, 0u);
  EXPECT_FALSE(app->bridge_command_in_flight);

  from_sibling(output("late", std::nullopt, false, 7), kFrameTime + 4);  // no sequence and an exit already set
  EXPECT_EQ(bridge_rows()[0].content, "abc");
  from_sibling(output("d", 4, true, 9), kFrameTime + 5);  // an exit once set is never replaced
  // Sequence 4 is above 3, so the text is still appended after the end, while the exit stays 0 and
  // the 9 is ignored. The two are decided separately.
  EXPECT_EQ(bridge_rows()[0].content, "abcd");
  EXPECT_EQ(bridge_rows()[0].stream_end, 0u);
  EXPECT_EQ(conversation_of(kSibling).unread, 0u);
}

TEST(BridgeOutput, TheCapCutsTheOldestBytesAtACharacterBoundary) {
  // The content is one byte below the cap and the added character takes two, which makes cap + 1.
  // One leading x goes and the size is exactly the cap.
  std::string content(ui::kBridgeOutputCap - 1, 'x');
  ui::append_bridge_output(content, "\xC3\xA9");  // one byte over: the cut would split "x" only
  EXPECT_EQ(content.size(), ui::kBridgeOutputCap);
  // The content fills the cap exactly, so one more byte asks for a cut of 1, between the two bytes
  // of the first character. Moving on to 2 drops it whole and leaves one byte less than the cap,
  // but no broken character.
  std::string two = "\xC3\xA9" + std::string(ui::kBridgeOutputCap - 2, 'y');
  ui::append_bridge_output(two, "z");  // the cut lands inside "é": it moves past it
  EXPECT_EQ(two, std::string(ui::kBridgeOutputCap - 2, 'y') + "z");
}

// The command is not run. The sibling gets an answer in words, so its user is not left waiting for
// output.
TEST_F(SiblingInbound, ATypedBridgeCommandIsRefusedWithAReply) {
  auto p = text_package("ls");
  p.ref_kind = 6;
  from_sibling(p, kFrameTime);
  EXPECT_EQ(lines_starting("BRIDGE: typed command received").size(), 1u);
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].contact, kSibling);
  EXPECT_EQ(record.sends[0].message.body,
            "(no shell on this device \u2014 this platform can't host the bridge yet)");
}

// Garbage: bytes that open under the lane key and are no message package.
base::Bytes garbage(std::uint8_t v) { return base::Bytes(48, v); }

// A sibling's chains are reset at the second garbage frame in a row, where a friend's need a
// third. The nonce is collected at each call to show that every reset gets its own.
TEST_F(SiblingInbound, TwoGarbageFramesFromASiblingResetItsChainsOnceWithin30Seconds) {
  std::vector<types::Id32> resets;
  app->inbound.chain_reset = [&](ui::AppState&, std::size_t contact, const types::Id32& nonce) {
    EXPECT_EQ(contact, kSibling);
    resets.push_back(nonce);
  };
  deliver(garbage(1), kFrameTime, 1, kSiblingDevice);
  EXPECT_TRUE(resets.empty());
  deliver(garbage(2), kFrameTime + 1, 1, kSiblingDevice);
  ASSERT_EQ(resets.size(), 1u);
  clock.advance(std::chrono::seconds(29));
  // This frame comes 29 seconds after the reset and is held back. The next comes at 31 seconds and
  // is let through.
  deliver(garbage(3), kFrameTime + 2, 1, kSiblingDevice);
  EXPECT_EQ(resets.size(), 1u);
  clock.advance(std::chrono::seconds(2));
  deliver(garbage(4), kFrameTime + 3, 1, kSiblingDevice);
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_NE(resets[0], resets[1]);
  // The second, third and fourth frames each log the suspicion, including the one that led to no
  // reset. The time limit holds back the action, not the line, and the streak goes on after a
  // reset.
  EXPECT_EQ(lines_starting("CHAIN FORK SUSPECTED:").size(), 3u);
}

// setup prepares the one condition that sets a case apart, and line is the start of the log line
// expected at the third garbage frame.
struct ForkCase {
  std::string name;
  std::function<void(ui::QorvatApp&)> setup;
  bool rekey;
  std::string line;
};

TEST_F(InboundApply, AFriendsThirdGarbageFrameReKeysUnlessTheChainIsFreshOrOwnedElsewhere) {
  const ForkCase cases[] = {
      {"fresh chain",
       [](ui::QorvatApp& a) {
         // A birth this close to the present makes the chain fresh. Garbage may then be frames
         // still under way from the chain before it, so no re-key follows.
         a.friendships[0].second.genesis_osc = network::process_time_base().now_ticks() - 1'000'000;
       },
       false, "CHAIN FORK: garbage streak on a freshly-woven chain"},
      {"owned elsewhere", [](ui::QorvatApp& a) { a.contacts[0].ceremony_owner = filled(0x0E); }, false,
       "CHAIN FORK: garbage streak but this device does not own the ceremony"},
      {"ours to re-key", [](ui::QorvatApp&) {}, true, "CHAIN FORK SUSPECTED: deadbeef \u2014 3 consecutive"},
  };
  std::int64_t t = kFrameTime;
  for (const ForkCase& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // Each case starts from an old, woven chain with no owner and no streak. The setup has to run
    // after these lines, or they would wipe out what it prepared.
    chains().genesis_osc = 0;
    app->contacts[kFriend].ceremony_owner.reset();
    app->contacts[kFriend].inbound = {};
    app->contacts[kFriend].chain_woven = true;
    c.setup(*app);
    deliver(garbage(1), ++t);
    deliver(garbage(2), ++t);
    // Two garbage frames are one short of the friend's limit: the streak is counted, but nothing
    // is logged about a fork yet.
    EXPECT_EQ(app->contacts[kFriend].inbound.garbage_streak, 2);
    EXPECT_TRUE(lines_starting("CHAIN FORK").empty());
    deliver(garbage(3), ++t);
    EXPECT_EQ(lines_starting(c.line).size(), 1u);
    EXPECT_EQ(lines_starting("CHAIN-REKEY:").size(), c.rekey ? 1u : 0u);
    // The streak starts again at 0 whether or not a re-key followed, so three more garbage frames
    // are needed before the question is raised again.
    EXPECT_EQ(app->contacts[kFriend].inbound.garbage_streak, 0);
    // A re-key takes the woven state away, since the chain has to be proven anew. The two refused
    // cases leave the chain as it was.
    EXPECT_EQ(app->contacts[kFriend].chain_woven, !c.rekey);
    if (c.rekey) {
      // The device that starts the re-key takes the ceremony, so the owner that was empty before
      // is now its own key.
      EXPECT_EQ(app->contacts[kFriend].ceremony_owner, app->services->device_keys()->ed25519_public_key());
    }
    // This line is written for each garbage frame, three in all, while the suspicion of a fork is
    // raised once per streak.
    EXPECT_EQ(lines_starting("LANE FORK (single-writer!)").size(), 3u);
  }
  EXPECT_TRUE(acks_after_writes().empty());
}

TEST_F(InboundApply, FriendReKeysActOncePer60Seconds) {
  // Six frames make two full streaks, 0 to 2 and 3 to 5. Both log the suspicion, but only the
  // first re-keys, since no time has passed. After 61 seconds the streak 6 to 8 may re-key again.
  for (int i = 0; i < 3; ++i) deliver(garbage(static_cast<std::uint8_t>(i)), kFrameTime + i);
  EXPECT_EQ(lines_starting("CHAIN-REKEY:").size(), 1u);
  for (int i = 3; i < 6; ++i) deliver(garbage(static_cast<std::uint8_t>(i)), kFrameTime + i);
  EXPECT_EQ(lines_starting("CHAIN FORK SUSPECTED:").size(), 2u);
  EXPECT_EQ(lines_starting("CHAIN-REKEY:").size(), 1u);
  clock.advance(std::chrono::seconds(61));
  for (int i = 6; i < 9; ++i) deliver(garbage(static_cast<std::uint8_t>(i)), kFrameTime + i);
  EXPECT_EQ(lines_starting("CHAIN-REKEY:").size(), 2u);
}

TEST_F(InboundApply, AParsedFrameResetsTheStreakAndGarbageOnALeftLaneIsAStraggler) {
  deliver(garbage(1), kFrameTime);
  deliver(garbage(2), kFrameTime + 1);
  // The text comes when the streak stands at 2. If it did not clear the streak, one more garbage
  // frame would set off a re-key although the lane had just worked. It also notes the lane this
  // device writes now.
  deliver_text("fine", kFrameTime + 2);
  EXPECT_EQ(app->contacts[kFriend].inbound.garbage_streak, 0);

  // The signer writes lane 0x66 now; garbage on its older lane does not count.
  ASSERT_TRUE(types::open_lane(chains(), filled(0x68), types::kCurrentEra));
  // The older lane is open, so the frame decrypts and is seen to be garbage. The device has since
  // been heard on another lane, so this is a late frame and no sign of a fork, and the streak
  // stays at 0.
  deliver(garbage(3), kFrameTime + 3, 0, kFriendDevice, 0x68);
  EXPECT_EQ(app->contacts[kFriend].inbound.garbage_streak, 0);
  EXPECT_EQ(lines_starting("LANE: garbage on lane 68686868 from a signer that has moved").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
