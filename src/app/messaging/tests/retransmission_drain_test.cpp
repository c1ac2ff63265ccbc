// The drain's care for messages that do not arrive: a friend that came online
// gets what it has not received at once, the timed retransmission notes what
// it gave up and which friendships had a message due, the given-up friend is
// pinged afresh, and a silent friend is rung through the doorbell. Frames
// leave only under chains that are on disk.

#include <gtest/gtest.h>

#include "group_roster_testing.hpp"

#include "base/testing/bytes.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/messaging/retransmit.hpp"
#include "qorvat/app/network_events/doorbell_step.hpp"
#include "qorvat/app/network_events/retransmissions.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "send_testing.hpp"

namespace qorvat::testing {
namespace {

// Puts pending rows straight into the friend's chains, runs the retransmission steps by hand and
// compares the recorded frames, the log lines and the attempt counts. A StatusCall links the
// steps: retransmit_due_messages notes rang_for and gave_up in it, ring_silent_friends reads the
// first and reset_given_up_pings the second. A row leaves only if its committed_change is no
// higher than the number chains_durable holds for its friendship. Time is read from the app's
// clock, which the tests advance themselves, so back-offs of seconds or hours take no real time.
constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;

class RetransmissionDrain : public SendTest {
 protected:
  void SetUp() override {
    SendTest::SetUp();
    chains().our_label = filled(0x0A);
    // Changes up to 4 count as on disk: rows pended with the default change 1 may leave, the one
    // pended with 9 has to wait.
    app->chains_durable[filled(kSendFriendship)] = 4;
  }
  // A pending message at `time`, due a second later, committed under `change`.
  void pend(std::int64_t time, std::uint64_t change = 1) {
    types::PendingRow row;
    row.orven_time = time;
    // The low byte of the time gives the rows different one-byte frames: 100, 200 and 300 become
    // 100, 200 and 44.
    row.ciphertext = {static_cast<std::uint8_t>(time & 0xFF)};
    row.next_attempt = time + kSecond;
    row.committed_change = change;
    chains().pending_rows.push_back(row);
  }
  // An absent tip becomes a false flag beside a 0, so that "nothing known" stays apart from a tip
  // that really is 0.
  ui::CameOnline came_online(std::optional<std::int64_t> tip) {
    return ui::CameOnline{"Eve",
                          network::SocketAddr::v4({203, 0, 113, 9}, 4383),
                          std::nullopt,
                          filled(kSendFriendship),
                          filled(kSendFriendDevice),
                          tip.has_value(),
                          tip.value_or(0)};
  }
  std::vector<std::uint64_t> sent_times() {
    std::vector<std::uint64_t> out;
    for (const SentChat& s : sent()) out.push_back(s.request.orven_time);
    return out;
  }
  std::int64_t now() { return qxd::OrvenTime::now(app->clock()); }
};

// The tip is the newest time the friend is known to have. With 100, the rows 200 and 300 are
// newer, which makes "2 of 3" in the line, yet just 200 is sent because 300 waits for change 9.
// The line therefore counts what the friend lacks, and the "Retransmitted msg" lines count what
// left.
TEST_F(RetransmissionDrain, AFriendThatCameOnlineGetsWhatItHasNotReceived) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> tip;
    bool network;
    std::vector<std::uint64_t> sent;
    const char* line;
  };
  // The network-down case last: the channel does not come back.
  const Case cases[] = {
      {"nothing known: all that is on disk", std::nullopt, true, {100, 200},
       "CHAT: Retransmitting 3 of 3 pending message(s) to Eve (came online, last_received=None)"},
      {"it has the first", 100, true, {200},
       "CHAT: Retransmitting 2 of 3 pending message(s) to Eve (came online, last_received=Some(100))"},
      {"it has them all", 300, true, {}, "CHAT: 3 pending messages but peer already has them (last_received=300)"},
      {"network down: the line, nothing sent", std::nullopt, false, {},
       "CHAT: Retransmitting 3 of 3 pending message(s) to Eve (came online, last_received=None)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    chains().pending_rows.clear();
    pend(100);
    pend(200);
    pend(300, 9);  // its chains write has not landed
    if (!c.network) app->network_requests.reset();
    ui::StatusCall call;
    call.came_online.push_back(came_online(c.tip));
    // Copied before the call, to show further down that this path leaves the attempts alone;
    // otherwise a friend that often comes and goes would use up the tries of the timed
    // retransmission.
    const auto before = chains().pending_rows;
    const std::size_t sent_before = sent().size();
    ui::retransmit_to_came_online(*app, call);

    const std::vector<std::uint64_t> all = sent_times();
    EXPECT_EQ(std::vector<std::uint64_t>(all.begin() + static_cast<std::ptrdiff_t>(sent_before), all.end()), c.sent);
    const auto lines = lines_starting("CHAT: ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines_starting("CHAT: Retransmitted msg").size(), c.sent.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(chains().pending_rows[i].attempts, before[i].attempts) << "a came-online send counted a try";
    }
  }
  for (const SentChat& s : sent()) {
    EXPECT_EQ(s.request.recipient_key, filled(kSendFriendDevice));
    EXPECT_EQ(s.request.tok, chains().token);
    EXPECT_EQ(s.request.lane, filled(0x0A));
  }
}

TEST_F(RetransmissionDrain, TheTimedRetransmissionNotesGiveUpsAndDueFriendships) {
  pend(now() - kSecond);
  ui::StatusCall call;
  // Seven tries, then the eighth gives up; none before its time.
  for (int attempt = 1; attempt <= 8; ++attempt) {
    SCOPED_TRACE(attempt);
    call = {};
    ui::retransmit_due_messages(*app, call);
    EXPECT_EQ(sent().size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(call.rang_for, std::vector<types::Id32>{filled(kSendFriendship)});
    EXPECT_EQ(call.gave_up.empty(), attempt < 8);
    // 30 s is the longest back-off between tries, so the row is due again on the next pass and
    // each pass makes exactly one try.
    clock.advance(std::chrono::seconds(30));
  }
  // The row stays in pending_rows after it is given up; the entry names it by friendship and time.
  EXPECT_EQ(call.gave_up, (std::vector<ui::GaveUp>{{filled(kSendFriendship), chains().pending_rows[0].orven_time}}));
  EXPECT_EQ(lines_starting("CHAT: retransmit GAVE UP").size(), 1u);
  call = {};
  clock.advance(std::chrono::hours(1));
  // An hour later the spent row is neither sent nor counted as due, so it no longer gives a reason
  // to ring the friend either.
  ui::retransmit_due_messages(*app, call);
  EXPECT_EQ(sent().size(), 8u) << "a ninth try";
  EXPECT_TRUE(call.rang_for.empty());

  // The given-up friend is pinged afresh by the next network tick.
  types::Contact& f = app->contacts[kFriend];
  f.last_ping_at = app->clock().monotonic_now();
  f.ping_backoff = 5;
  f.unanswered = 3;
  call.gave_up = {ui::GaveUp{filled(kSendFriendship), 1}};
  ui::reset_given_up_pings(*app, call);
  EXPECT_FALSE(f.last_ping_at.has_value());
  EXPECT_EQ(f.ping_backoff, 0);
  EXPECT_EQ(f.unanswered, 0);
}

TEST_F(RetransmissionDrain, AGroupMessageGoesAgainOnlyToTheMembersThatStillOweIt) {
  const types::Id32 group = filled(0x6B);
  // The group's chains are kept under its id, its frames carry its token.
  const types::Id32 group_chains_id = group;
  const types::Id32 token = types::molecule_token_key(group);
  const types::Id32 member = filled(kSendFriendDevice);
  // The friend stands in the group beside its founder, who is no contact.
  app->molecules.push_back(standing_roster(group, filled(0xF0), std::vector<types::Id32>{filled(0xB1)}));
  app->conversations.push_back(groups::new_group_conversation(group, {filled(0xB1), filled(0xF0)}));
  auto made = types::make_friendship_chains(group_chains_id, {filled(0xB1), filled(0xF0)}, {}, {}, {}, {}, {});
  made.token = token;
  made.group = true;
  made.our_label = filled(0x0C);
  app->friendships.emplace_back(group_chains_id, std::move(made));
  app->chains_durable[group_chains_id] = 1;
  // made was moved from, so rows go in through the stored chains; the reference is taken after the
  // last insertion, which could have moved the entries.
  types::FriendshipChains& group_chains = app->friendships.back().second;

  struct Case {
    const char* what;
    std::vector<types::Id32> acked;
    std::size_t sent;
    const char* owed;
  };
  const Case cases[] = {
      {"every member acknowledged: the try counts, nothing is sent", {member}, 0, "to 0 of 0 owed"},
      {"the member still owes it", {}, 1, "to 1 of 1 owed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    types::PendingRow row;
    row.orven_time = now() - 2 * kSecond;
    row.ciphertext = {0x6B};
    row.next_attempt = now() - kSecond;
    row.committed_change = 1;
    // What is owed is the targets without the acknowledged ones: one less one gives "0 of 0", one
    // less none gives "1 of 1".
    row.targets = {member};
    row.acked = c.acked;
    group_chains.pending_rows = {row};
    const std::size_t sent_before = sent().size();
    ui::StatusCall call;
    ui::retransmit_due_messages(*app, call);

    EXPECT_EQ(sent().size() - sent_before, c.sent);
    for (std::size_t i = sent_before; i < sent().size(); ++i) {
      EXPECT_EQ(sent()[i].request.recipient_key, member);
      EXPECT_EQ(sent()[i].request.tok, token);
    }
    EXPECT_EQ(lines_starting("MOLECULE: retransmit"),
              std::vector<std::string>{"MOLECULE: retransmit " + std::to_string(row.orven_time) +
                                       " in 6b6b6b6b (attempt 1) " + c.owed});
    // The try counts in both cases, so a row with nobody left to send to still moves along its
    // back-off towards the give-up.
    EXPECT_EQ(ui::retransmissions_of(group_chains.pending_rows[0]), 1);
  }
}

// A group we left here: our leave, given up on after its last try, ends the
// group as if every member held it; another row given up on, or our leave
// with tries left, keeps it.
TEST_F(RetransmissionDrain, OurLeaveGivenUpOnEndsTheLeftGroupHere) {
  const types::Id32 group = filled(0x6C);
  const types::Id32 ours = *types::party_id(app->identity, false);
  app->molecules.push_back(standing_roster(group, ours, std::vector<types::Id32>{filled(0xB1)}));
  app->molecule_locals.emplace_back(group, groups::MoleculeLocal{.phase = 3});
  app->chains_durable[group] = 1;
  struct Case {
    const char* what;
    bool carries_leave;
    // The stored count includes the first send, so a row with kRetransmitTries has one try left
    // and the next pass makes its last.
    std::uint8_t attempts;
    bool ended;
  };
  const Case cases[] = {
      {"our leave on its last try", true, ui::kRetransmitTries, true},
      {"our leave with tries left", true, 1, false},
      {"another row on its last try", false, ui::kRetransmitTries, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // Each case needs one fresh set of chains: the first case ends with them removed, the others
    // leave theirs behind.
    std::erase_if(app->friendships, [&](const auto& f) { return f.first == group; });
    auto made = types::make_friendship_chains(group, {filled(0xB1), ours}, {}, {}, {}, {}, {});
    made.token = types::molecule_token_key(group);
    made.group = true;
    made.our_label = filled(0x0C);
    types::PendingRow row;
    row.orven_time = now() - 2 * kSecond;
    row.ciphertext = {0x6C};
    row.next_attempt = now() - kSecond;
    row.committed_change = 1;
    row.targets = {filled(kSendFriendDevice)};
    row.attempts = c.attempts;
    groups::RosterRecords records;
    // The third case builds the same kind of frame with no leave in it, so it is the record inside
    // and not the frame kind that ends the group.
    if (c.carries_leave) records.insert_leave(groups::LeaveRecord{.l_party = ours, .l_osc = 90});
    conversation::ParsedPackage package;
    package.group = conversation::GroupBlock{};
    package.group->sender = ours;
    package.group->records = *groups::encode_molecule_roster(group, records);
    package.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records);
    // The frame itself is one byte here; that the row holds our leave can be told only from the
    // package kept in ident.
    row.ident = *conversation::build_message_package(package, {}, row.orven_time);
    made.pending_rows = {row};
    app->friendships.emplace_back(group, std::move(made));

    ui::StatusCall call;
    ui::retransmit_due_messages(*app, call);
    EXPECT_EQ(lines_starting("MOLECULE: retransmit " + std::to_string(row.orven_time)).size(), 1u);
    EXPECT_EQ(ui::chains_of_friendship(*app, group) == nullptr, c.ended);
    EXPECT_EQ(lines_starting("MOLECULE: leave of 6c6c6c6c given up on").size(), c.ended ? 1u : 0u);
  }
}

// The row has been due for a second, yet it keeps its first attempt and no friendship is noted:
// time without a network uses up no tries.
TEST_F(RetransmissionDrain, NothingIsSentOrCountedWithTheNetworkDown) {
  pend(now() - 2 * kSecond);
  app->network_requests.reset();
  ui::StatusCall call;
  ui::retransmit_due_messages(*app, call);
  EXPECT_EQ(chains().pending_rows[0].attempts, 1);
  EXPECT_TRUE(call.rang_for.empty());
}

TEST_F(RetransmissionDrain, TheDoorbellRingsASilentFriendAtMostEveryFiveMinutes) {
  std::vector<types::Id32> rung;
  app->ring_doorbell = [&rung](ui::AppState&, const ui::DrainKey& target) { rung.push_back(target); };
  types::Contact& f = app->contacts[kFriend];
  ui::StatusCall call;
  call.rang_for = {filled(kSendFriendship)};
  // Returns the total of rings so far, not those of this call. The last answer is set back from
  // the current clock, so the silence does not add up with the advances.
  const auto ring_after = [&](std::chrono::seconds silence) {
    f.last_pong = app->clock().monotonic_now() - silence;
    ui::ring_silent_friends(*app, call);
    return rung.size();
  };
  EXPECT_EQ(ring_after(std::chrono::seconds(60)), 0u) << "it answered a minute ago";
  EXPECT_EQ(ring_after(std::chrono::seconds(90)), 1u);
  EXPECT_EQ(rung[0], f.identity_hash);
  EXPECT_EQ(lines_starting("DOORBELL: "),
            std::vector<std::string>{"DOORBELL: deadbeef has undelivered traffic and 90s+ of silence \u2014 ringing"});
  EXPECT_EQ(ring_after(std::chrono::seconds(90)), 1u) << "rung again at once";
  // From here the silence is well over 90 s, so the gap since the last ring decides: 299 s is too
  // short, 300 s is enough.
  clock.advance(std::chrono::seconds(299));
  EXPECT_EQ(ring_after(std::chrono::seconds(400)), 1u) << "rung again within five minutes";
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(ring_after(std::chrono::seconds(400)), 2u);

  // A friend that never answered is silent; one without a due message is not rung.
  f.last_pong.reset();
  // Waits out the five minutes first, so that the missing ring comes from the empty rang_for; the
  // ring that follows at the same moment shows that the skipped call started no new wait.
  clock.advance(std::chrono::seconds(300));
  call.rang_for.clear();
  ui::ring_silent_friends(*app, call);
  EXPECT_EQ(rung.size(), 2u);
  call.rang_for = {filled(kSendFriendship)};
  ui::ring_silent_friends(*app, call);
  EXPECT_EQ(rung.size(), 3u);
}

}  // namespace
}  // namespace qorvat::testing
