// The sync records of a presence event against our chains and rows: implied
// delivery, re-arming and lane rotation, era adverts, the full resync and the
// rows served again, and records from a device outside the conversation.

#include <cstdio>

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/retransmit.hpp"
#include "qorvat/app/network_events/handlers/sync_records.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using network::status::SyncRecord;
using namespace std::chrono_literals;

// Ids are one byte repeated, which makes the expected log lines readable: kPeer appears as
// 71717171 and kLabel as 10101010.
const types::Id32 kChains = filled(0xF1);
const types::Id32 kOtherChains = filled(0xF3);
const types::Id32 kLabel = filled(0x10);
const DrainKey kPeer = filled(0x71);
const DrainKey kOtherFriend = filled(0x73);
const DrainKey kSiblingDevice = filled(0x75);

// attempts counts the first send as well, so pending(55, 8) has attempts 9, the value the tests
// set again when a row is to be given up once more.
types::PendingRow pending(std::int64_t time, std::uint8_t retransmissions) {
  types::PendingRow p;
  p.orven_time = time;
  p.attempts = static_cast<std::uint8_t>(retransmissions + 1);
  return p;
}

// The content is derived from the time, so a row served again can be traced to its source by its
// text.
conversation::MessageRow row(std::int64_t time, bool outgoing) {
  conversation::MessageRow r;
  r.timestamp = time;
  r.is_outgoing = outgoing;
  r.content = "row " + std::to_string(time);
  return r;
}

// The fixture holds one friend with a conversation and chains, a second friend whose chains carry
// another token, and a sibling device. apply wraps a record in an online event and runs
// apply_sync_records. Effects show in the chains and rows, in app's bookkeeping, which lasts from
// one record to the next, and in call, which gathers triggers, rotated chains and batches until a
// test empties it.
class SyncRecords : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // Must come before party_id below, whose result is dereferenced unchecked and which has no id
    // to give without the seed.
    app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
    types::Contact f;
    f.id = filled(0xA1);
    f.identity_key = filled(0xB1);
    f.identity_hash = filled(0xC1);
    f.pubkey = kPeer;
    f.friendship_id = kChains;
    f.clutch_state = types::ClutchState::Complete;
    // A copy of the first friend, so its clutch state is complete too; only the fields set below
    // differ.
    types::Contact other = f;
    other.id = filled(0xA3);
    other.identity_key = filled(0xB3);
    other.pubkey = kOtherFriend;
    other.friendship_id = kOtherChains;
    types::Contact sibling;
    sibling.id = filled(0xA5);
    sibling.identity_key = filled(0xB5);
    sibling.pubkey = kSiblingDevice;
    sibling.sibling = true;
    app->contacts = {f, other, sibling};

    const types::Id32 own = *types::party_id(app->identity, false);
    conversation::Conversation c = session::contact_conversation(app->contacts[0], own);
    c.hydrated = true;
    // Kept before the conversation is moved into the application, since records and chains are
    // matched by this token.
    token = c.token;
    app->conversations.push_back(std::move(c));

    types::FriendshipChains chains = types::make_friendship_chains(kChains, {own, f.identity_key}, {}, {}, {}, {}, {});
    chains.token = token;
    chains.our_label = kLabel;
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
    chains.era_index = 3;
    // Copied before chains is moved away below. Label and lane root stay the same, so the token is
    // what tells the two apart for a record.
    types::FriendshipChains other_chains = chains;
    other_chains.friendship_id = kOtherChains;
    other_chains.token = filled(0x9F);
    app->friendships = {{kChains, std::move(chains)}, {kOtherChains, std::move(other_chains)}};

    // A small rotation for the tests: it takes the next label, 0x20 first and then 0x21, reports
    // how many rows were pending and empties the list. The count is read before the clear, else it
    // would be 0. Without a label it refuses.
    app->presence_seams.rotate_own_lane = [this](AppState&, types::FriendshipChains& c) -> std::optional<LaneRotation> {
      if (!c.our_label) return std::nullopt;
      LaneRotation r{*c.our_label, filled(static_cast<std::uint8_t>(0x20 + rotations)), c.pending_rows.size()};
      c.pending_rows.clear();
      c.our_label = r.current;
      ++rotations;
      return r;
    };
  }

  types::FriendshipChains& chains() { return app->friendships[0].second; }
  conversation::Conversation& conv() { return app->conversations[0]; }

  SyncRecord record(std::int64_t tip) {
    SyncRecord r;
    r.tok = token;
    // The first head belongs to a foreign lane and must not be taken for our tip; only the one
    // under kLabel counts. Number, hash and era stay unset, so by default a record speaks only of
    // delivery.
    r.lane_heads = {{filled(0x44), 7}, {kLabel, static_cast<std::uint64_t>(tip)}};
    return r;
  }
  void apply(const SyncRecord& r, const DrainKey& device = kPeer) {
    network::status::Online u;
    u.device = device;
    u.online = true;
    // Exactly one record per event, so each effect a test sees comes from that record.
    u.tail.sync = {r};
    apply_sync_records(*app, call, u);
  }
  std::vector<std::int64_t> pending_times() {
    std::vector<std::int64_t> out;
    for (const auto& p : chains().pending_rows) out.push_back(p.orven_time);
    return out;
  }
  // Our conversation with `n` outgoing rows at 1000, 2000, ...
  void rows(std::size_t n) {
    conv().rows.clear();
    for (std::size_t i = 1; i <= n; ++i) conv().rows.push_back(row(static_cast<std::int64_t>(i) * 1000, true));
    // The rows were replaced directly, so a digest kept from earlier rows must go or the
    // comparison with the peer would use the old count.
    conv().row_digest.reset();
  }

  types::Id32 token{};
  StatusCall call;
  int rotations = 0;
};

TEST_F(SyncRecords, ATipDeliversWhatItCoversAndTheSecondStallAtTheSameTipRotatesTheLane) {
  // Tip 40 covers 10 and 40, the latter because the tip itself is included. Row 55 lies beyond it
  // and has used up its 8 retransmissions, so it is stalled.
  chains().pending_rows = {pending(10, 1), pending(40, 2), pending(55, 8)};
  apply(record(40));
  EXPECT_EQ(pending_times(), std::vector<std::int64_t>{55});
  EXPECT_EQ(retransmissions_of(chains().pending_rows[0]), 0) << "re-armed";
  // Due at once; the test clock has not moved since the record was applied.
  EXPECT_EQ(chains().pending_rows[0].next_attempt, qxd::OrvenTime::now(clock));
  EXPECT_EQ(testing::log_lines_starting("CHAT: 2 pending"),
            std::vector<std::string>{
                "CHAT: 2 pending(s) at/below peer lane tip 40 \u2014 implied-delivered by the sync record"});
  EXPECT_EQ(testing::log_lines_starting("CHAT: re-armed"),
            std::vector<std::string>{"CHAT: re-armed 1 given-up pending msg(s) past peer lane tip 40 (stall recovery)"});
  ASSERT_TRUE(app->stuck_lanes.contains(kChains));
  EXPECT_EQ(app->stuck_lanes[kChains].tip, 40);
  // The first stall at a tip is only noted and the row gets new attempts; the lane is not given up
  // yet.
  EXPECT_EQ(app->stuck_lanes[kChains].repeats, 1);
  EXPECT_EQ(rotations, 0);

  // Without this the re-armed row would still have attempts left, and the same tip would not count
  // as a second stall.
  chains().pending_rows[0].attempts = 9;  // given up again
  apply(record(40));
  EXPECT_EQ(rotations, 1);
  EXPECT_TRUE(chains().pending_rows.empty());
  EXPECT_EQ(chains().our_label, filled(0x20));
  // The rotated chains are handed on to the caller of the handler through call.
  EXPECT_EQ(call.era_cut_over_chains, std::vector<DrainKey>{kChains});
  // The count belonged to the old lane, so the new one starts without it.
  EXPECT_FALSE(app->stuck_lanes.contains(kChains));
  EXPECT_EQ(testing::log_lines_starting("LANE: peer's head").size(), 1u);
}

TEST_F(SyncRecords, AStallAtANewTipStartsTheCountAgain) {
  chains().pending_rows = {pending(55, 8)};
  apply(record(40));
  chains().pending_rows[0].attempts = 9;
  // Tip 41 still does not reach 55, but the peer has moved since the last record, so this is the
  // first stall at 41 and not the second at 40.
  apply(record(41));
  EXPECT_EQ(rotations, 0);
  EXPECT_EQ(app->stuck_lanes[kChains].tip, 41);
  EXPECT_EQ(app->stuck_lanes[kChains].repeats, 1);
}

TEST_F(SyncRecords, APeerAtOurAnchorWithAGivenUpFirstPendingRotatesAtOnce) {
  chains().pending_rows = {pending(30, 8), pending(50, 8)};
  SyncRecord r = record(0);
  // Other heads are listed but none for our label, which means the peer has nothing of our lane.
  r.lane_heads = {{filled(0x44), 7}};  // no head for our lane: tip 0
  apply(r);
  EXPECT_EQ(rotations, 1);
  EXPECT_TRUE(chains().pending_rows.empty());
  // At tip 0 the rotation does not wait for a second stall, and sending the same rows again on the
  // old lane is skipped.
  EXPECT_TRUE(testing::log_lines_starting("CHAT: re-armed").empty());
  EXPECT_EQ(testing::log_lines_starting("LANE: peer at the ANCHOR"),
            std::vector<std::string>{"LANE: peer at the ANCHOR of 10101010... with 2 unlinkable exhausted pending(s) "
                                     "\u2014 rotated to 20202020..., re-serving undelivered rows on the fresh lane"});
}

TEST_F(SyncRecords, WithoutLaneHeadsTheLastReceivedTimeIsTheTip) {
  chains().pending_rows = {pending(10, 0), pending(90, 0)};
  SyncRecord r = record(0);
  r.lane_heads.clear();
  // With no heads at all the record's time stands in for the tip: 50 covers the row at 10 and
  // leaves 90. If heads are present but ours is missing, the tip is 0 instead.
  r.time = 50;
  apply(r);
  EXPECT_EQ(pending_times(), std::vector<std::int64_t>{90});
}

TEST_F(SyncRecords, AnEraAdvertIsNotedOnceAndOurOwnEraNever) {
  const std::uint32_t ours = *types::era_tag(chains());
  // Eight hex digits and the terminating zero.
  char ours_hex[9];
  std::snprintf(ours_hex, sizeof ours_hex, "%08x", ours);
  SyncRecord r = record(0);
  r.era_tag = 0xABCD0123;
  r.era = 4;
  apply(r);
  apply(r);
  SyncRecord same = record(0);
  // Our own tag with our own index: such an advert raises no trigger, however often it comes.
  same.era_tag = ours;
  same.era = 3;
  apply(same, kPeer);
  // Three records gave one trigger: the repeated advert and the one for our era added none.
  ASSERT_EQ(call.era_triggers.size(), 1u);
  EXPECT_EQ(std::get<types::StaleEraObserved>(call.era_triggers[0].trigger),
            (types::StaleEraObserved{4, 0xABCD0123}));
  EXPECT_EQ(testing::log_lines_starting("ERA:"),
            std::vector<std::string>{std::string("ERA: 71717171 advertises era#abcd0123 (index 4) for a friendship we hold at era#") +
                                     ours_hex + " (index 3)"});
  // Only the index changes while the tag stays, and that is enough to make it a new advert.
  r.era = 5;
  apply(r);
  EXPECT_EQ(call.era_triggers.size(), 2u) << "a changed advert counts again";
}

TEST_F(SyncRecords, APeerOnOurEraRetiresThePriorOneOnceACurrentFrameLanded) {
  const std::uint32_t ours = *types::era_tag(chains());
  chains().retired = types::RetiredEra{types::Key32(std::span<const std::uint8_t, 32>(filled(0x52))), 2, 0x1234, 64};
  SyncRecord r = record(0);
  r.era_tag = ours;
  r.era = 3;
  apply(r);
  EXPECT_TRUE(chains().retired) << "no frame landed on the current era yet";
  // The record is the same as before; this counter is the only thing that moved, so it alone
  // decides whether the prior era may go. Dropping it earlier could strand frames still under way
  // on the old keys.
  chains().rows_since_ratchet = 1;
  apply(r);
  EXPECT_FALSE(chains().retired);
  EXPECT_EQ(testing::log_lines_starting("ERA: retired").size(), 1u);
}

TEST_F(SyncRecords, AFullerPeerStartsOneResyncPerTwoMinutes) {
  rows(118);
  // The tip covers all 118 of our rows, so nothing is left to send and only the difference in
  // count and digest matters.
  SyncRecord r = record(118'000);
  r.number = 120;
  r.hash = filled(0x66);
  apply(r);
  ASSERT_TRUE(conv().history);
  EXPECT_TRUE(conv().history->resync);
  EXPECT_TRUE(conv().history_behind);
  conv().history->hist_complete = true;  // that walk ended
  clock.advance(120s);
  // The record comes at 0, 120 and 121 seconds but only two walks start, so the last two cannot
  // both begin one.
  apply(r);
  clock.advance(1s);
  apply(r);
  EXPECT_EQ(testing::log_lines_starting("HISTORY:"),
            std::vector<std::string>(2, "HISTORY: digest mismatch with c1c1c1c1 (ours 118 rows, theirs 120) \u2014 "
                                        "full resync walk"));
  // The peer has more rows than we do, so we ask for history and serve nothing.
  EXPECT_TRUE(call.reserve_batches.empty());
}

TEST_F(SyncRecords, APeerBehindGetsAtMostEightRowsItLacksOldestFirst) {
  rows(118);  // one deleted below: 117 count
  // Index i holds the time (i + 1) * 1000, so this is the row at 111000.
  conv().rows[110].recovered = true;           // 111000
  conv().rows[111].deleted = true;             // 112000
  conv().rows[112].is_outgoing = false;        // 113000
  // Above the tip, so the record does not deliver it; a row still pending is sent by the
  // retransmissions and must not be served a second time here.
  chains().pending_rows = {pending(114'000, 0)};
  // Already served once on these chains, so it is left out.
  app->reserved_rows.insert(ReservedRow{kChains, 115'000});
  SyncRecord r = record(109'000);
  r.number = 100;
  r.hash = filled(0x66);
  apply(r);
  ASSERT_EQ(call.reserve_batches.size(), 1u);
  const ReserveBatch& b = call.reserve_batches[0];
  EXPECT_EQ(b.chains_id, kChains);
  EXPECT_EQ(b.device_key, kPeer);
  EXPECT_EQ(b.contact_index, 0u);
  std::vector<std::uint64_t> times;
  for (const ReserveRow& row : b.rows) times.push_back(row.orven_time);
  // Nine rows lie past tip 109000, from 110000 to 118000. The recovered, deleted, incoming,
  // pending and already served ones, 111000 to 115000, fall away and four remain.
  EXPECT_EQ(times, (std::vector<std::uint64_t>{110'000, 116'000, 117'000, 118'000}));
  EXPECT_EQ(b.rows[0].text, "row 110000");
  // 118 rows less the deleted one make 117, against the peer's 100: 17 behind, though only four
  // can be served.
  EXPECT_EQ(testing::log_lines_starting("CHAT: peer device"),
            std::vector<std::string>{"CHAT: peer device 71717171 17 row(s) behind with our lane tip 109000 \u2014 "
                                     "re-serving 4 row(s) from the durable store (the pending list called them "
                                     "delivered)"});

  // Batches pile up in call, so it is emptied before the next record.
  call = {};
  apply(record(0));  // a new testimony: tip 0
  EXPECT_TRUE(call.reserve_batches.empty()) << "no digest, no count: nothing compared";
  SyncRecord zero = record(0);
  zero.number = 100;
  zero.hash = filled(0x67);
  apply(zero);
  ASSERT_EQ(call.reserve_batches.size(), 1u);
  // From tip 0 far more rows qualify than fit, so the batch stops at its limit and begins with the
  // oldest.
  EXPECT_EQ(call.reserve_batches[0].rows.size(), kReserveBatchRows);
  EXPECT_EQ(call.reserve_batches[0].rows[0].orven_time, 1000u);
  EXPECT_EQ(testing::log_lines_starting("CHAT: tip 0"),
            std::vector<std::string>{"CHAT: tip 0 from 71717171 \u2014 our label 10101010 vs their 2 lane head(s) "
                                     "[44444444@7 10101010@0] (record last_received_osc 0, 100 rows)"});
}

TEST_F(SyncRecords, TheServeCapIsLoggedOnceUntilTheTestimonyMoves) {
  rows(118);
  SyncRecord r = record(109'000);
  r.number = 100;
  r.hash = filled(0x66);
  apply(r);
  // The first record must have created this entry, or at() throws. Setting the count to the cap
  // spares the test from serving that many batches.
  ReserveTestimony& t = app->reserve_testimony.at(ChainsDevice{kChains, kPeer});
  t.serve_count = kReserveServeCap;
  call = {};
  apply(r);
  apply(r);
  EXPECT_TRUE(call.reserve_batches.empty());
  // Two records met the spent cap, but one line is logged, so a peer that keeps repeating itself
  // does not fill the log.
  EXPECT_EQ(testing::log_lines_starting("CHAT: re-serve cap"),
            std::vector<std::string>{"CHAT: re-serve cap spent at tip 109000 with peer testimony unchanged (theirs 100 "
                                     "rows vs ours 118) \u2014 parked until their sync record moves"});
  // One more row on the peer's side makes this a new testimony, which lifts the cap.
  r.number = 101;
  apply(r);
  EXPECT_EQ(call.reserve_batches.size(), 1u) << "a moved testimony is served again";
  // The count starts over with the new testimony and is still 0 after its first batch.
  EXPECT_EQ(app->reserve_testimony.at(ChainsDevice{kChains, kPeer}).serve_count, 0);
}

TEST_F(SyncRecords, EveryCandidateServedBeforeIsACountingDivergence) {
  rows(3);
  // All three rows lie past tip 0 and the peer counts only one, so each would be a candidate had
  // it not been served before.
  for (std::int64_t t : {1000, 2000, 3000}) app->reserved_rows.insert(ReservedRow{kChains, t});
  SyncRecord r = record(0);
  r.number = 1;
  r.hash = filled(0x66);
  apply(r);
  EXPECT_TRUE(call.reserve_batches.empty());
  // With nothing left to serve the lasting difference is logged instead of sending the same rows
  // round again.
  EXPECT_EQ(testing::log_lines_starting("CHAT: peer device 71717171 still").size(), 1u);
}

TEST_F(SyncRecords, ASiblingWithOurDigestMarksOurRowsHeldByTheFleet) {
  rows(3);
  // An incoming row, to show that only outgoing ones are marked.
  conv().rows.push_back(row(4000, false));
  // Taken after the last row was added, so the record matches our digest exactly.
  const conversation::RowDigest ours = conversation::conversation_row_digest(conv());
  SyncRecord r = record(0);
  r.number = ours.count;
  r.hash = ours.digest;
  // The friend's device comes first, since once the sibling has marked the rows this check could
  // no longer tell who did it.
  apply(r, kPeer);
  EXPECT_FALSE(conv().rows[0].fleet_held) << "the friend's own copy says nothing of our fleet";
  apply(r, kSiblingDevice);
  for (const auto& row : conv().rows) EXPECT_EQ(row.fleet_held, row.is_outgoing) << row.timestamp;
}

// Another friend's device names the conversation with this friend: its record
// must not deliver, re-arm or rotate anything there.
TEST_F(SyncRecords, ARecordFromADeviceOutsideTheConversationChangesNothing) {
  rows(118);
  // Both rows lie below the time 100 sent further down, so a record that was let through would
  // deliver them.
  chains().pending_rows = {pending(10, 0), pending(55, 8)};
  SyncRecord r = record(0);
  r.lane_heads.clear();
  r.time = 100;
  r.number = 100;
  r.hash = filled(0x66);
  // A foreign tag, and the lower count set above, would raise an era trigger and a batch if the
  // device were not checked first.
  r.era_tag = 0x77;
  // One device belongs to a known friend, the other to no contact; being known is not enough to
  // speak for this conversation.
  for (const DrainKey& device : {kOtherFriend, filled(0x99)}) apply(r, device);
  EXPECT_EQ(pending_times(), (std::vector<std::int64_t>{10, 55}));
  EXPECT_EQ(retransmissions_of(chains().pending_rows[1]), 8);
  EXPECT_EQ(rotations, 0);
  EXPECT_TRUE(call.era_triggers.empty());
  EXPECT_TRUE(call.reserve_batches.empty());
  // The advert must not be remembered either, or the same one from the real peer would later pass
  // for a repeat.
  EXPECT_TRUE(app->era_adverts.empty());
  EXPECT_EQ(testing::log_lines_starting("PRESENCE: sync record"),
            (std::vector<std::string>{
                "PRESENCE: sync record for " + base::to_hex(base::ByteView(token).first(4)) +
                    " from device 73737373 outside that conversation \u2014 skipped",
                "PRESENCE: sync record for " + base::to_hex(base::ByteView(token).first(4)) +
                    " from device 99999999 outside that conversation \u2014 skipped"}));
}

TEST_F(SyncRecords, ARecordOfNoChainsIsSkippedSilently) {
  SyncRecord r = record(40);
  // A token that neither of the two chains holds. Unlike a device outside the conversation, this
  // leaves no line in the log.
  r.tok = filled(0x55);
  apply(r);
  EXPECT_TRUE(testing::log_lines_starting("CHAT:").empty());
  EXPECT_TRUE(testing::log_lines_starting("PRESENCE:").empty());
}

}  // namespace
}  // namespace qorvat::ui
