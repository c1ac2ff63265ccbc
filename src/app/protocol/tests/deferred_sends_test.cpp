// The queued chat sends of the refold step through the application's tick:
// when they leave, what happens without a chain, a removed contact, the
// screens they wait on, and the event loop's wake while they are queued.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "group_roster_testing.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

// Each test drives the app by ticks and reads the outcome in two places: `record`, which gathers
// the sends, the pushes to siblings and the stores, and the log. A post is queued with the tick it
// was made on, so the number of ticks a test runs is part of what it checks.
class DeferredSends : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    // The queue moves on this screen, so a test that wants it to stand still has to leave it
    // first.
    app->screen = Screen::ready();
  }

  // Posts `text` to the friend on the current tick.
  void post(std::string_view text, std::size_t contact = kFriend) {
    // A fatal failure here returns from this helper only; the test that called it runs on.
    ASSERT_TRUE(post_message(*app, contact, text, false, 0, 0));
  }
  // Matches by body alone, so a text posted again in a loop needs `record` reset in between to
  // keep its count per round.
  std::size_t sends_of(std::string_view text) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(record.sends, [&](const auto& s) { return s.message.body == text; }));
  }
};

TEST_F(DeferredSends, APostLeavesOnTheSecondTickAfterItAndOnlyOnce) {
  tick();
  post("hello");
  // Read before the ticks, because the queue entry is gone once the send is accepted. The same
  // stamp must then turn up on the wire and in the row pushed to the siblings.
  const std::int64_t stamp = app->queued_sends.at(0).timestamp;
  // With the post made on tick N, this is N+1 and passes it by; the tick after it is N+2 and
  // sends.
  tick();
  EXPECT_EQ(sends_of("hello"), 0u) << "not on the next tick";
  tick();
  ASSERT_EQ(sends_of("hello"), 1u);
  EXPECT_EQ(record.sends[0].contact, kFriend);
  EXPECT_EQ(record.sends[0].stamp, stamp);
  EXPECT_TRUE(app->queued_sends.empty());
  // Accepted: the row as the conversation holds it goes to the siblings.
  ASSERT_EQ(record.pushes.size(), 1u);
  ASSERT_EQ(record.pushes[0].rows.size(), 1u);
  EXPECT_EQ(record.pushes[0].rows[0].timestamp, stamp);
  // Three more ticks are longer than the two-tick delay, so an entry left behind would have gone
  // out again by now.
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(sends_of("hello"), 1u);
}

TEST_F(DeferredSends, AContactRemovedBeforeTheWireHalfDropsTheSendWithOneLine) {
  post("gone");
  // Erasing moves any later contact down into this index. The empty `sends` below therefore also
  // shows that the message did not go to whoever stands there now.
  app->contacts.erase(app->contacts.begin() + kFriend);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(record.sends.empty());
  // One line over three ticks: the first attempt takes the entry off the queue, so there is no
  // retry to log it again.
  EXPECT_EQ(lines_starting("CHAT: queued send dropped").size(), 1u);
  EXPECT_TRUE(app->queued_sends.empty());
}

TEST_F(DeferredSends, WithoutAChainTheRowIsHeldOrForwardedThroughTheFleet) {
  struct Case {
    const char* what;
    bool keep_sibling;
    std::size_t target;  // in the contact list as it stands after the arrangement
    bool forwarded;
  };
  for (const Case c : {Case{"friend, no sibling: held", false, kFriend, false},
                       Case{"friend with a sibling: forwarded", true, kFriend, true},
                       Case{"a sibling itself: held", true, kSibling, false}}) {
    // The first case erases the sibling that the next two rely on, so each case begins with this
    // call before it arranges anything.
    open_vault();
    app->screen = Screen::ready();
    logging::clear_log();
    record = {};
    // Set after the reset above, which would undo it. The attempt is still recorded when it is
    // refused, which is why one send is expected in every case.
    record.send_ok = false;
    // Comes before the rows and the post, since `target` indexes the list that is left after this
    // erase.
    if (!c.keep_sibling) app->contacts.erase(app->contacts.begin() + kSibling);
    // Two rows of ours wait already; the post makes three.
    add_row(c.target, 10);
    add_row(c.target, 20);
    post("wait", c.target);
    tick();
    tick();
    // The second tick makes the attempt; this third one shows that the queue does not try again by
    // itself.
    tick();
    EXPECT_EQ(sends_of("wait"), 1u) << c.what;
    const auto forwarded = lines_starting("CHAT: no local chain \u2014 fleet-forwarded");
    const auto held = lines_starting("CHAT: no chain yet for this contact");
    // The two outcomes exclude each other. A forwarded row is pushed to the siblings and logs no
    // hold, while a held row pushes nothing and names the number waiting.
    if (c.forwarded) {
      EXPECT_EQ(forwarded.size(), 1u) << c.what;
      EXPECT_TRUE(held.empty()) << c.what;
      ASSERT_EQ(record.pushes.size(), 1u) << c.what;
      EXPECT_EQ(record.pushes[0].rows.at(0).content, "wait") << c.what;
    } else {
      EXPECT_TRUE(forwarded.empty()) << c.what;
      ASSERT_EQ(held.size(), 1u) << c.what;
      // The number covers the rows already in the conversation as well as the new one: stamps 10
      // and 20 plus the post make 3.
      EXPECT_NE(held[0].find("(3 queued)"), std::string::npos) << held[0];
      EXPECT_TRUE(record.pushes.empty()) << c.what;
      // The post's store and the hold's.
      EXPECT_EQ(record.persists.size(), 2u) << c.what;
    }
    // Held or forwarded, the attempt uses up the queue entry.
    EXPECT_TRUE(app->queued_sends.empty()) << c.what;
  }
}

TEST_F(DeferredSends, TheQueueWaitsOnThePanelsAndMovesOnTheNextRefoldScreen) {
  for (const Screen& away : {Screen::contact_panel(0), Screen::molecule_panel(0), Screen::add_device()}) {
    // The same text is posted in each round, so the sends of the round before must not be counted.
    record = {};
    app->screen = Screen::ready();
    post("later");
    // The screen changes before any tick has run, so the message is queued on a screen that sends
    // and comes due on one that does not.
    app->screen = away;
    // Twice the ticks a post needs, so only the screen can be holding it back.
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_EQ(sends_of("later"), 0u);
    EXPECT_EQ(app->queued_sends.size(), 1u);
    app->screen = Screen::settings(0);
    // One tick is enough here: the entry grew old enough while the panel was up, and the delay
    // does not start over when the screen changes.
    tick();
    EXPECT_EQ(sends_of("later"), 1u);
    EXPECT_TRUE(app->queued_sends.empty());
  }
}

TEST_F(DeferredSends, TheLoopWakesAtOnceWhileChatSendsWaitOnARefoldScreen) {
  app->screen = Screen::conversation();
  // Lets the work of entering the screen settle, so that the wake read next is the idle one.
  for (int i = 0; i < 2; ++i) tick();
  const auto now = clock.monotonic_now();
  const auto idle = app->next_wake();
  // An empty wake means that none is planned. Without this baseline the equality after the post
  // could come from some other timer.
  ASSERT_TRUE(!idle || *idle > now) << "nothing else wakes the loop at once here";

  post("soon");
  EXPECT_EQ(app->next_wake(), now);
  app->screen = Screen::contact_panel(0);
  // An immediate wake here would make the loop spin without the queue getting any shorter.
  EXPECT_NE(app->next_wake(), now) << "the queue cannot move on the panel";
  app->screen = Screen::conversation();
  tick();
  tick();
  // No tick ran while the panel was up, so the post leaves on the second of these three; the last
  // one only shows that it is not sent twice.
  tick();
  ASSERT_EQ(sends_of("soon"), 1u);
  EXPECT_NE(app->next_wake(), now);
}

class DeferredGroupSends : public DeferredSends {
 protected:
  void SetUp() override {
    DeferredSends::SetUp();
    // The group records wait for a live session, so without this the other tests would never get
    // as far as a refusal.
    sign_in();
    app->molecules.push_back(groups::MoleculeRoster{.molecule_id = kGroup});
    app->conversations.push_back(groups::new_group_conversation(kGroup, {testing::filled(0xB1), testing::filled(0xF0)}));
  }

 public:
  // Replaces the whole list. It is public because the case table's lambdas call it through a
  // DeferredGroupSends&, and a test class derived from this one may not reach protected members
  // through a reference to its base.
  void phase(std::uint8_t p) { app->molecule_locals = {{kGroup, groups::MoleculeLocal{.phase = p}}}; }
  void hold_root() {
    // The group record, under the group id with the group's own token, as loading leaves it.
    auto chains = types::make_friendship_chains(kGroup, {testing::filled(0xB1)}, {}, {}, {}, {}, {});
    chains.token = types::molecule_token_key(kGroup);
    chains.group = true;
    // With this record held, a send gets past the "no root held" refusal and on to finding a route
    // to the members.
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(testing::filled(0x51)));
    app->friendships.emplace_back(kGroup, std::move(chains));
  }
  // Holds the root first, so that the refusal that follows is about the members and not about the
  // root.
  void unreachable_members() {
    hold_root();
    app->contacts[kFriend].pubkey.reset();
  }

 protected:
  // The body "x" is there to be seen disappearing: making the control row empties it. The current
  // tick as `queued_tick` makes the record due two ticks on.
  void queue_control(std::uint8_t kind) {
    app->queued_group_sends.push_back(QueuedGroupSend{
        .message = ChatMessage{.body = "x"}, .group_token = kGroup, .create_row = true, .control_kind = kind,
        .queued_tick = app->tick_count});
  }
  // Needs the kGroup conversation that SetUp adds, as the result of the search is used without
  // comparing it with the end.
  std::size_t control_rows() {
    auto it = std::ranges::find(app->conversations, kGroup, &conversation::Conversation::token);
    return static_cast<std::size_t>(std::ranges::count_if(it->rows, [](const MessageRow& r) { return r.control.has_value(); }));
  }
  // Every byte is 0x6B, and the log shows the first four in hex, hence the 6b6b6b6b in the
  // expected lines.
  static constexpr types::Id32 kGroup = [] {
    types::Id32 t{};
    t.fill(0x6B);
    return t;
  }();
};

TEST_F(DeferredGroupSends, ARefusedSendIsTriedEverySecondTickWithItsControlRowMadeOnce) {
  phase(3);
  queue_control(2);
  tick();
  EXPECT_EQ(control_rows(), 0u) << "not due on the next tick";
  tick();
  // The row is made when the record first comes due, although the same tick then refuses the send.
  EXPECT_EQ(control_rows(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: cannot send in 6b6b6b6b \u2014 phase 3").size(), 1u);
  ASSERT_EQ(app->queued_group_sends.size(), 1u);
  // Valid only until the next tick, which may rebuild the queue; the checks further down look the
  // record up again.
  const QueuedGroupSend& again = app->queued_group_sends[0];
  // These three fields are what keep a retry from making a second row: the row is marked as made,
  // the request for it is dropped and the body has moved out.
  EXPECT_TRUE(again.row_created);
  EXPECT_FALSE(again.create_row);
  EXPECT_TRUE(again.message.body.empty());
  // The refusal on tick 2 starts the delay again, so tick 3 is silent and tick 4 tries once more.
  tick();
  EXPECT_EQ(lines_starting("MOLECULE: cannot send in").size(), 1u);
  tick();
  EXPECT_EQ(lines_starting("MOLECULE: cannot send in 6b6b6b6b \u2014 phase 3").size(), 2u);
  EXPECT_EQ(control_rows(), 1u) << "made once";
  auto it = std::ranges::find(app->conversations, kGroup, &conversation::Conversation::token);
  const MessageRow& row = *std::ranges::find_if(it->rows, [](const MessageRow& r) { return r.control.has_value(); });
  // The 2 that was queued as the control kind has to come out as the Wrap control.
  EXPECT_EQ(row.control, conversation::molecule_frame_control(conversation::MoleculeFrameKind::Wrap));
  EXPECT_EQ(row.timestamp, app->queued_group_sends.at(0).message.timestamp);
  EXPECT_TRUE(row.is_outgoing);
}

TEST_F(DeferredGroupSends, EachRefusalSaysWhyAndKeepsTheRecord) {
  struct Case {
    const char* what;
    std::function<void(DeferredGroupSends&)> arrange;
    const char* line;
  };
  // Phases 0 and 3 are refused as such, while phase 2 passes and fails on the missing root. The
  // last case sets no phase and still reaches the members. It also clears the friend's key, which
  // the loop does not restore, so it has to stay last.
  const std::vector<Case> cases = {
      {"left the group", [](DeferredGroupSends& t) { t.phase(3); }, "MOLECULE: cannot send in 6b6b6b6b \u2014 phase 3"},
      {"binding", [](DeferredGroupSends& t) { t.phase(0); }, "MOLECULE: cannot send in 6b6b6b6b \u2014 phase 0"},
      {"no root", [](DeferredGroupSends& t) { t.phase(2); }, "MOLECULE: cannot send in 6b6b6b6b \u2014 no root held"},
      {"nobody reachable", [](DeferredGroupSends& t) { t.unreachable_members(); },
       "MOLECULE: 6b6b6b6b has no reachable member right now"},
  };
  for (const Case& c : cases) {
    // Each case arranges only what it needs, so the phase, the root and the queue of the case
    // before must go first.
    app->molecule_locals.clear();
    app->friendships.clear();
    app->queued_group_sends.clear();
    logging::clear_log();
    c.arrange(*this);
    app->queued_group_sends.push_back(
        QueuedGroupSend{.message = ChatMessage{.body = "hi", .timestamp = 5}, .group_token = kGroup,
                        .queued_tick = app->tick_count});
    tick();
    tick();
    EXPECT_EQ(lines_starting(c.line).size(), 1u) << c.what;
    ASSERT_EQ(app->queued_group_sends.size(), 1u) << c.what;
    EXPECT_EQ(app->queued_group_sends[0].message.body, "hi") << c.what;
    // The refusal stamps the record with its own tick. Queued on tick T and refused on T+2, it is
    // next tried on T+4.
    EXPECT_EQ(app->queued_group_sends[0].queued_tick, app->tick_count) << c.what;
  }
}

// A device that left still posts its leave; its other rows stay refused.
TEST_F(DeferredGroupSends, ALeftDevicePostsItsLeaveRecordsRow) {
  // This phase refuses the other kinds of send, as the tests above show.
  phase(3);
  unreachable_members();
  QueuedGroupSend leave{.group_token = kGroup, .create_row = true,
                        .control_kind = static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Records),
                        .queued_tick = app->tick_count};
  leave.message.group.emplace().records = base::Bytes{0x01};
  app->queued_group_sends.push_back(std::move(leave));
  tick();
  tick();
  EXPECT_TRUE(lines_starting("MOLECULE: cannot send in").empty());
  // The refusal comes from the step after the phase check, which proves that the leave was let
  // through.
  EXPECT_EQ(lines_starting("MOLECULE: 6b6b6b6b has no reachable member right now").size(), 1u) << "past the phase";
}

// A member who is no friend has no route until its fleet folds: a row sent
// before reaches its device only once the fold is in, so it waits a while.
TEST_F(DeferredGroupSends, ARowWaitsForTheFleetOfAMemberBeingFetched) {
  // The party and the proof differ on purpose: the fetch in flight is listed by proof, so a lookup
  // by party would find nothing.
  const types::Id32 member = testing::filled(0x7A), proof = testing::filled(0x7B);
  using Since = std::chrono::seconds;
  struct Case {
    const char* what;
    std::optional<Since> asked;  // how long ago its fleet was asked for; none: never
    bool folded;
    bool waits;
  };
  // The wait ends at exactly 30 s: 29 still waits and 30 does not. In the last case the fetch is
  // still listed as just begun, yet the finished fold decides, even though it brought no devices.
  const Case cases[] = {
      {"asked just now", Since(0), false, true},
      {"asked 29 s ago", Since(29), false, true},
      {"asked 30 s ago", Since(30), false, false},
      {"never asked", std::nullopt, false, false},
      {"folded, with no devices", Since(0), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    groups::MoleculeRoster roster = testing::standing_roster(kGroup, *types::party_id(app->identity, false),
                                                             std::span(&member, 1));
    roster.records.members.at(member).m_proof = proof;
    app->molecules = {std::move(roster)};
    app->friendships.clear();
    app->queued_group_sends.clear();
    app->folds_in_flight.clear();
    app->folded_peers.clear();
    logging::clear_log();
    phase(1);
    hold_root();
    // Written as a start time, so 29 s ago becomes the present reading of the clock minus 29 s.
    if (c.asked) app->folds_in_flight.emplace_back(proof, app->clock().monotonic_now() - *c.asked);
    if (c.folded) app->folded_peers.push_back(FoldedPeer{{}, member, proof, 1});
    app->queued_group_sends.push_back(QueuedGroupSend{.message = ChatMessage{.body = "hi", .timestamp = 5},
                                                      .group_token = kGroup, .queued_tick = app->tick_count});
    tick();
    tick();
    // No line means that the row is waiting; the line means that it was tried and found no route.
    // It stays queued both ways.
    EXPECT_EQ(lines_starting("MOLECULE: 6b6b6b6b has no reachable member right now").size(), c.waits ? 0u : 1u);
    EXPECT_EQ(app->queued_group_sends.size(), 1u);
    if (!c.waits) continue;
    // The fetch ended without a fold: the row goes on to what routes there are.
    app->folds_in_flight.clear();
    // Two ticks bring the waiting row due again, and with no fetch left to wait for it is tried.
    tick();
    tick();
    EXPECT_EQ(lines_starting("MOLECULE: 6b6b6b6b has no reachable member right now").size(), 1u);
  }
}

TEST_F(DeferredGroupSends, WithoutALiveSessionTheRecordsWait) {
  app->live_session.reset();
  // A phase that would log a refusal if the record got that far, so the silent log below shows
  // that it stops earlier.
  phase(3);
  queue_control(1);
  for (int i = 0; i < 4; ++i) tick();
  // The row waits as well, not just the send.
  EXPECT_EQ(control_rows(), 0u);
  EXPECT_EQ(app->queued_group_sends.size(), 1u);
  EXPECT_TRUE(lines_starting("MOLECULE:").empty());
}

TEST_F(DeferredGroupSends, AQuitPostsWhatWasQueuedThisTickAndItsRowIsOnDisk) {
  phase(1);
  unreachable_members();
  queue_control(3);  // a leave's records, queued on the tick of the quit
  app->quit_requested = true;
  // No tick has run since the record was queued, so the close itself has to send it without the
  // usual two-tick delay.
  EXPECT_FALSE(app->on_close());
  EXPECT_EQ(lines_starting("MOLECULE: 6b6b6b6b has no reachable member right now").size(), 1u);
  // Starts without rows, so whatever it holds after loading came from the vault and not from the
  // app's memory.
  conversation::Conversation stored = groups::new_group_conversation(kGroup, {});
  ASSERT_TRUE(storage::load_conversation_rows(stored, h.vault));
  ASSERT_EQ(stored.rows.size(), 1u);
  EXPECT_EQ(stored.rows[0].control, conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records));
}

}  // namespace
}  // namespace qorvat::ui
