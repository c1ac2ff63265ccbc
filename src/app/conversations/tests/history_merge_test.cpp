// A history page taken into a conversation: the target and who may write
// there, the direction a friend's page is turned round to (and never takes
// its author or our rows' deletion from), the walk's progress, alerts held
// during a walk, a blob kept while another live row shows it, and storing.

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/conversations/history_merge.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

// Hands finished history pages to merge_history_page and checks the rows, the state of the walk,
// the calls and what was stored, pushed or sent. The sender's key decides how a page is read: a
// sibling's page shows the conversation from our side and is taken as it stands, while a friend's
// shows it from the other side and has its directions turned round. walking() leaves a request
// waiting under kPageRid, which a friend's page must answer; a sibling's page is taken without
// one. The table tests share one app among their cases, so their loops clear the state that a case
// could leave behind.
const Id32 kPageSibling = filled(0x5D);
const Id32 kPageFriend = filled(0x6F);
const Id32 kPageRid = filled(0x71);

// The direction is the page sender's view. page_row(20, true) is an outgoing row when a sibling
// sends it and an incoming one when the friend does.
MessageRow page_row(std::int64_t ts, bool out, std::string text = "text") {
  MessageRow r;
  r.timestamp = ts;
  r.is_outgoing = out;
  r.content = std::move(text);
  return r;
}

class HistoryMerge : public ConversationAppTest {
 protected:
  // The base set-up must run first, because the lines after it change the app and contacts it
  // provides.
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    // The merge tells a sibling's page from a friend's by these device keys, so the two must
    // differ.
    app->contacts[kSibling].pubkey = kPageSibling;
    app->contacts[kFriend].pubkey = kPageFriend;
    const Id32 ours = *types::party_id(app->identity, false);
    const Id32 parties[] = {ours, app->contacts[kFriend].identity_key};
    // The friendship id is computed from both parties' ids, and the chains are made for the same
    // id and parties. Their token is what a page carries to name its conversation.
    fid = types::compute_friendship_id(parties);
    app->friendships.emplace_back(fid,
                                  types::make_friendship_chains(fid, {parties[0], parties[1]}, {}, {}, {}, {}, {}));
    token = app->friendships.back().second.token;
  }

  // By default a page ends the walk, as more is false. Tests that need the walk to go on pass
  // true.
  void merge(std::vector<MessageRow> rows, const Id32& from, bool more = false, std::int64_t oldest = 1) {
    ui::merge_history_page(*app, ui::sync::HistoryPageResult{token, kPageRid, from, ui::sync::HistoryPage{oldest, more, std::move(rows)}});
  }
  // The friend's conversation with a walk waiting for our request.
  conversation::Conversation& walking(std::int64_t oldest = 1000) {
    conversation::Conversation& c = conversation_of(kFriend);
    // Starts from a fresh state, so completion, streaks and parking from an earlier walk do not
    // carry over.
    c.history = conversation::HistoryState{};
    c.history->hist_oldest = oldest;
    // Uses the same id that merge() puts into its pages, so the next page counts as the answer to
    // this request.
    c.history->pending_request = conversation::HistoryRequest{kPageRid, 1, oldest};
    return c;
  }
  // Gives the first row with this timestamp, or null. Look the row up again after a merge instead
  // of keeping the pointer, since a merge may add rows.
  MessageRow* row_at(std::int64_t ts) {
    for (MessageRow& r : conversation_of(kFriend).rows) {
      if (r.timestamp == ts) return &r;
    }
    return nullptr;
  }

  Id32 fid{}, token{};
};

TEST_F(HistoryMerge, TheEdgeCasesOfAPage) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<void()> check;
  };
  // Each case acts in run and asserts in check, so the loop below can reset the shared state
  // before every one.
  const std::vector<Case> cases = {
      {"a friend's page marks our sent row delivered",
       [&] {
         walking();
         add_row(kFriend, 10, true);
         // The friend's incoming row 10 is our outgoing row 10 once turned round. That the friend
         // holds it proves that it arrived.
         merge({page_row(10, false)}, kPageFriend);
       },
       [&] { EXPECT_TRUE(row_at(10)->delivered); }},
      {"a sibling's page keeps its own delivery mark",
       [&] {
         walking();
         add_row(kFriend, 10, true);
         // A sibling holding the row says nothing about the friend, so the mark stays clear.
         merge({page_row(10, true)}, kPageSibling);
       },
       [&] { EXPECT_FALSE(row_at(10)->delivered); }},
      {"a row we lack from a friend is recovered, turned round and alerted already",
       [&] {
         walking();
         merge({page_row(20, true)}, kPageFriend);
       },
       [&] {
         ASSERT_NE(row_at(20), nullptr);
         EXPECT_FALSE(row_at(20)->is_outgoing);
         EXPECT_TRUE(row_at(20)->recovered);
         // Marked as alerted from the start, so recovering an old message does not raise an alert
         // for it.
         EXPECT_TRUE(row_at(20)->notified);
       }},
      {"a page with more clear completes the walk though it brought nothing",
       [&] {
         walking();
         // More being false ends the walk even when the page is empty.
         merge({}, kPageFriend, false, 900);
       },
       [&] { EXPECT_TRUE(conversation_of(kFriend).history->hist_complete); }},
      {"a page with more set does not complete an ordinary walk",
       [&] {
         walking();
         merge({}, kPageFriend, true, 900);
       },
       [&] {
         const auto& h = *conversation_of(kFriend).history;
         EXPECT_FALSE(h.hist_complete);
         // The answered request is cleared and the oldest time goes from 1000 down to 900, so the
         // next request can continue from there.
         EXPECT_FALSE(h.pending_request);
         EXPECT_EQ(h.hist_oldest, 900);
       }},
      {"in a re-check walk a page with more set that changed nothing completes it",
       [&] {
         // A re-check walk goes over history that may already be here, so the first page that
         // changes nothing ends it although more is set.
         walking().history->resync = true;
         merge({}, kPageFriend, true, 900);
       },
       [&] { EXPECT_TRUE(conversation_of(kFriend).history->hist_complete); }},
      {"in a re-check walk a page that changed a row does not complete it",
       [&] {
         walking().history->resync = true;
         // Row 30 is new here. That counts as a change, so the re-check has to go on.
         merge({page_row(30, true)}, kPageFriend, true, 900);
       },
       [&] { EXPECT_FALSE(conversation_of(kFriend).history->hist_complete); }},
      {"hist_oldest never rises",
       [&] {
         // The walk already stands at 500 and the page reports 900; the lower value stays, or the
         // walk would ask again for rows it has passed.
         walking(500);
         merge({}, kPageFriend, true, 900);
       },
       [&] { EXPECT_EQ(conversation_of(kFriend).history->hist_oldest, 500); }},
      {"a retired control row is ignored",
       [&] {
         walking();
         // The length is given explicitly: two leading control bytes and eleven characters make
         // 13.
         merge({page_row(40, true, std::string("\x01\x02qorvat-ping", 13))}, kPageSibling);
       },
       [&] { EXPECT_EQ(row_at(40), nullptr); }},
      {"a call signal is taken from a sibling",
       [&] {
         walking();
         MessageRow r = page_row(41, true, "");
         // Tag 2 is a call signal. The next case sends the same row from the friend, so the sender
         // is the only difference.
         r.control = conversation::ControlValue{2, 0, 0, {}, {}, std::nullopt, 0, 0, 0};
         merge({r}, kPageSibling);
       },
       [&] { EXPECT_NE(row_at(41), nullptr); }},
      {"a call signal is never taken from a friend",
       [&] {
         walking();
         MessageRow r = page_row(41, true, "");
         r.control = conversation::ControlValue{2, 0, 0, {}, {}, std::nullopt, 0, 0, 0};
         merge({r}, kPageFriend);
       },
       [&] { EXPECT_EQ(row_at(41), nullptr); }},
      {"other control rows are never taken",
       [&] {
         walking();
         MessageRow r = page_row(42, true, "");
         // Sent by a sibling, the more trusted sender, so the refusal comes from the tag and not
         // from who sent it.
         r.control = conversation::ControlValue{3, 0, 0, {}, {}, std::nullopt, 0, 7, 0};
         merge({r}, kPageSibling);
       },
       [&] { EXPECT_EQ(row_at(42), nullptr); }},
      {"a 1,731-byte preview is refused and a 1,730-byte one taken",
       [&] {
         walking();
         MessageRow a = page_row(50, true, "a");
         // One byte over the limit. The preview is dropped but its row is still taken, as the
         // check reads row 50.
         a.attach_pv.assign(1731, 1);
         MessageRow b = page_row(51, true, "b");
         b.attach_pv.assign(1730, 1);
         merge({a, b}, kPageSibling);
       },
       [&] {
         EXPECT_TRUE(row_at(50)->attach_pv.empty());
         EXPECT_EQ(row_at(51)->attach_pv.size(), 1730u);
       }},
      {"an unasked sibling page makes the friend's conversation",
       [&] { merge({page_row(60, true)}, kPageSibling, true); },
       [&] {
         // This case does not call walking() and the loop has cleared the conversations, so the
         // merge itself must have made this one.
         ASSERT_NE(ui::conversation_for_contact(*app, kFriend), nullptr);
         ASSERT_NE(row_at(60), nullptr);
         EXPECT_TRUE(row_at(60)->is_outgoing) << "a sibling's view is ours";
       }},
      {"an unasked friend page is dropped",
       [&] { merge({page_row(60, true)}, kPageFriend, true); },
       [&] {
         EXPECT_EQ(ui::conversation_for_contact(*app, kFriend), nullptr);
         // The log names a device by the first four bytes of its key, here 0x6F four times.
         EXPECT_EQ(lines_starting("HISTORY: page from 6f6f6f6f DROPPED \u2014 rid unmatched").size(), 1u);
       }},
      {"a page from a device that is neither the friend's nor a sibling's is dropped",
       [&] {
         walking();
         // The request id matches, so this shows that a matching id is not enough: the sender must
         // also belong to the conversation.
         merge({page_row(61, false)}, filled(0x7E));
       },
       [&] {
         EXPECT_EQ(row_at(61), nullptr);
         const auto dropped = lines_starting("HISTORY: opened page from 7e7e7e7e DROPPED \u2014 token resolves");
         EXPECT_EQ(dropped.size(), 1u);
       }},
      {"a friend's rows marked as its own sent rows, or naming us, stay the friend's",
       [&] {
         walking();
         MessageRow r = page_row(70, true, "mine, says the friend");
         // The page claims our own id as author. The direction is still turned round to incoming
         // and the claimed author is dropped, so a friend cannot put words in our mouth.
         r.author = *types::party_id(app->identity, false);
         merge({r}, kPageFriend);
       },
       [&] {
         ASSERT_NE(row_at(70), nullptr);
         EXPECT_FALSE(row_at(70)->is_outgoing);
         EXPECT_FALSE(row_at(70)->author) << "a friend's page never names an author";
       }},
      {"a friend's page deleting a row this device wrote changes nothing",
       [&] {
         walking();
         add_row(kFriend, 80, true);
         // False in the friend's view is our own row 80. The page matches it, but its deletion
         // must not be applied.
         MessageRow r = page_row(80, false);
         r.deleted = true;
         merge({r}, kPageFriend);
       },
       [&] { EXPECT_FALSE(row_at(80)->deleted); }},
      {"a friend may delete a row the friend wrote",
       [&] {
         walking();
         add_row(kFriend, 81, false);
         // True in the friend's view is the incoming row 81, which the friend wrote, so here the
         // deletion counts.
         MessageRow r = page_row(81, true);
         r.deleted = true;
         merge({r}, kPageFriend);
       },
       [&] { EXPECT_TRUE(row_at(81)->deleted); }},
  };
  for (const Case& c : cases) {
    // Adds the case's name to each failure message, since all cases share the same assertions in
    // one loop.
    SCOPED_TRACE(c.name);
    // Without this, rows and walk state from one case would meet the same timestamps in the next.
    app->conversations.clear();
    app->hist_requests.clear();
    logging::clear_log();
    c.run();
    c.check();
  }
}

TEST_F(HistoryMerge, ASiblingsDeletionRemovesTheBlobOnlyWhenNoLiveRowShowsIt) {
  walking();
  const conversation::Id32 alone = stored_blob(), shared = stored_blob();
  for (const auto& [ts, blob] : {std::pair{90, alone}, std::pair{91, shared}}) {
    MessageRow& r = add_row(kFriend, ts, true, "");
    r.file = conversation::RowFile{0, blob, 600, "f.bin", std::nullopt};
  }
  // A live row in a different conversation shows the same blob, so the check for remaining users
  // must look beyond the conversation that the page belongs to.
  MessageRow& elsewhere = add_row(kSibling, 5, true, "");
  elsewhere.file = conversation::RowFile{0, shared, 600, "f.bin", std::nullopt};

  std::vector<MessageRow> page;
  for (std::int64_t ts : {90, 91}) {
    // Copies the stored row, file included, so that the deletion is the only difference the merge
    // finds.
    MessageRow r = *row_at(ts);
    r.deleted = true;
    page.push_back(r);
  }
  merge(page, kPageSibling);
  // The purge may still be queued on the worker, so both blobs are looked up only after it has
  // run.
  drain_worker();
  EXPECT_TRUE(row_at(90)->deleted);
  EXPECT_TRUE(row_at(91)->deleted);
  EXPECT_FALSE(storage::read_whole_blob(*app->services, alone)) << "no row shows it any more";
  EXPECT_TRUE(storage::read_whole_blob(*app->services, shared)) << "the sibling conversation's row still shows it";
}

TEST_F(HistoryMerge, SiblingRowsAreAlertedOnceTheWalkCompletesInOneSortedBatch) {
  walking();
  // The later row comes in the first page and the earlier row in the second, as a walk goes back
  // in time. Alerting page by page would announce them in the wrong order.
  MessageRow late = page_row(120, false, "later"), early = page_row(110, false, "earlier");
  merge({late}, kPageSibling, true);
  EXPECT_FALSE(row_at(120)->notified) << "held while the walk runs";
  // The first page used up the request, so the walk's next one is put in place by hand.
  conversation_of(kFriend).history->pending_request = conversation::HistoryRequest{kPageRid, 1, 100};
  // More is false here, which completes the walk and releases the row held from the first page
  // together with this one.
  merge({early}, kPageSibling, false);
  EXPECT_TRUE(conversation_of(kFriend).history->hist_complete);
  EXPECT_TRUE(row_at(110)->notified);
  EXPECT_TRUE(row_at(120)->notified);
}

TEST_F(HistoryMerge, AChangedPageIsStoredAndPushedAndAnUndeliveredSiblingRowIsSentHere) {
  walking();
  app->contacts[kFriend].friendship_id = fid;
  // This test expects the row to go out on the local chain, so the contact is tied to the
  // friendship and the chains get a lane root before the merge.
  app->friendships.back().second.lane_root = base::Secret<32>(filled(0x10));
  merge({page_row(130, true, "sent on the sibling")}, kPageSibling);
  ASSERT_EQ(record.persists.size(), 1u);
  EXPECT_EQ(record.persists[0].rows.size(), 1u);
  ASSERT_EQ(record.pushes.size(), 1u);
  EXPECT_EQ(record.pushes[0].leave_out, kPageSibling) << "the page's sender holds its rows already";
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].message.body, "sent on the sibling");
  // The row keeps its original time when it is sent from here, so it remains the same message and
  // not a new one.
  EXPECT_EQ(record.sends[0].message.timestamp, 130);
  EXPECT_EQ(lines_starting("CHAT: fleet-forwarded row transmitted on the local chain").size(), 1u);

  // The same page again. Its request is already used up, but a sibling's page needs none, so it is
  // merged and found to change nothing.
  merge({page_row(130, true, "sent on the sibling")}, kPageSibling);
  EXPECT_EQ(record.persists.size(), 1u) << "a page that changed nothing stores no rows";
}

// A sibling's call rows: an offer rejected there stops the same offer ringing
// here, recordings this device keeps and hinted ones are fetched, call signals
// go to the call code; a friend's page does none of it.
TEST_F(HistoryMerge, ASiblingsCallRowsStopTheRingFetchRecordingsAndPassSignalsOn) {
  std::vector<std::pair<std::size_t, Id32>> fetched;
  // Records the contact and blob instead of fetching, so a case can check exactly what was asked
  // for.
  app->attachment_requester = [&](ui::AppState&, std::size_t contact, const ui::AttachRequest& r) {
    fetched.emplace_back(contact, r.blob);
  };
  struct Signal {
    std::size_t contact;
    std::int64_t time;
    std::uint8_t tag;
    bool outgoing;
    bool sibling;
  };
  std::vector<Signal> signals;
  // Stands in for the call code and keeps what each signal carried, in the order of arrival.
  app->inbound.handle_wave_signal = [&](ui::AppState&, std::size_t contact, const conversation::ControlValue& ctl,
                                        const ui::WaveSignalSource& from) {
    EXPECT_FALSE(from.lane_key.has_value()) << "a history row carries no lane key";
    signals.push_back({contact, from.time, ctl.tag, from.from_our_side, from.from_history});
  };
  // Sets up an incoming call that rings and is not yet answered, with its offer also noted in
  // rung_offers.
  const auto ringing = [&](std::int64_t offer) {
    wave::WaveState call;
    call.phase = wave::WavePhase::Ringing;
    call.outgoing = false;
    call.offer_time = offer;
    call.call_id.fill(0xC4);
    app->call = call;
    app->call_answered = false;
    app->rung_offers = {offer};
  };
  // In these cases the rejected offer's time is one less than the row's: row 100 stops offer 99,
  // and row 50 forgets offer 49.
  const auto rejected = [](std::int64_t ts) {
    MessageRow r = page_row(ts, true, "");
    r.wave_out = 6;
    return r;
  };
  const auto recording = [](std::int64_t ts, std::uint8_t tag) {
    MessageRow r = page_row(ts, true, "");
    r.file = conversation::RowFile{1, filled(tag), 10, "wave.opus", std::nullopt};
    return r;
  };
  const auto signal = [](std::int64_t ts, bool out) {
    MessageRow r = page_row(ts, out, "");
    r.control = conversation::ControlValue{2, 0, 0, {}, {}, std::nullopt, 0, 0, 0};
    return r;
  };
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"a rejection of the ringing offer stops the ring",
       [&] {
         ringing(99);
         merge({rejected(100)}, kPageSibling, true);
       },
       [&] {
         EXPECT_FALSE(app->call);
         EXPECT_TRUE(app->rung_offers.empty());
         EXPECT_EQ(lines_starting("WAVE: sibling rejected c4c4c4c4 \u2014 ring stops here").size(), 1u);
       }},
      {"a rejection of another offer forgets it and the ring goes on",
       [&] {
         ringing(99);
         // A second, older offer. Its rejection must remove 49 from the set and leave the ringing
         // 99 alone.
         app->rung_offers.insert(49);
         merge({rejected(50)}, kPageSibling, true);
       },
       [&] {
         EXPECT_TRUE(app->call);
         EXPECT_EQ(app->rung_offers, std::set<std::int64_t>{99});
       }},
      {"a rejection does not end a call already answered here",
       [&] {
         ringing(99);
         // Once the call is answered here, a sibling's rejection of the same offer comes too late
         // to end it.
         app->call_answered = true;
         merge({rejected(100)}, kPageSibling, true);
       },
       [&] { EXPECT_TRUE(app->call); }},
      {"a friend's rejection row stops nothing",
       [&] {
         // Without a waiting request the friend's page would be dropped as unasked, and the check
         // would pass without testing the rejection.
         walking();
         ringing(99);
         merge({rejected(100)}, kPageFriend);
       },
       [&] { EXPECT_TRUE(app->call); }},
      {"a sibling's recording is fetched while recordings are held",
       [&] { merge({recording(200, 0xA1)}, kPageSibling, true); },
       [&] {
         ASSERT_EQ(fetched.size(), 1u);
         EXPECT_EQ(fetched[0], std::make_pair(kFriend, filled(0xA1)));
         EXPECT_EQ(lines_starting("WAVE: sibling's recording a1a1a1a1\u2026 \u2014 fetching").size(), 1u);
       }},
      {"not while they are not held",
       [&] {
         // Recordings are not kept on this device now, so the same row that was fetched in the
         // case before must start nothing.
         app->waves_hold = false;
         merge({recording(200, 0xA1)}, kPageSibling, true);
       },
       [&] { EXPECT_TRUE(fetched.empty()); }},
      {"nor a deleted one, nor from a friend",
       [&] {
         MessageRow gone = recording(201, 0xA2);
         gone.deleted = true;
         merge({gone}, kPageSibling, true);
         // Again needed so that the friend's page is really merged and the missing fetch is due to
         // the sender.
         walking();
         merge({recording(202, 0xA3)}, kPageFriend);
       },
       [&] { EXPECT_TRUE(fetched.empty()); }},
      {"a fetch hint names a held row's recording",
       [&] {
         add_row(kFriend, 300, true).file = conversation::RowFile{1, filled(0xB1), 10, "wave.opus", std::nullopt};
         MessageRow hint = page_row(301, true, "hint");
         hint.ref_kind = 9;
         // The hint names its row by time: ref_ts 300 leads to the row added above, and the blob
         // to fetch comes from that row's file.
         hint.ref_ts = 300;
         // Off on purpose: a hint asks for one recording, which is fetched even though recordings
         // are not held in general.
         app->waves_hold = false;
         merge({hint}, kPageSibling, true);
       },
       [&] {
         ASSERT_EQ(fetched.size(), 1u);
         EXPECT_EQ(fetched[0].second, filled(0xB1));
         EXPECT_EQ(lines_starting("WAVE: fetch hint from a sibling \u2014 fetching recording b1b1b1b1").size(), 1u);
       }},
      {"call signals go to the call code in page order, marked as a sibling's",
       [&] { merge({signal(400, true), page_row(401, true), signal(402, false)}, kPageSibling, true); },
       [&] {
         // Three rows went in. The ordinary one at 401 gives no signal, and the other two keep
         // their order and their directions.
         ASSERT_EQ(signals.size(), 2u);
         EXPECT_EQ(signals[0].time, 400);
         EXPECT_TRUE(signals[0].outgoing);
         EXPECT_EQ(signals[1].time, 402);
         EXPECT_FALSE(signals[1].outgoing);
         for (const Signal& s : signals) {
           EXPECT_EQ(s.contact, kFriend);
           EXPECT_EQ(s.tag, 2);
           EXPECT_TRUE(s.sibling);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->conversations.clear();
    app->hist_requests.clear();
    app->call.reset();
    app->rung_offers.clear();
    // One case switches this off and others leave a call or collected entries behind, so
    // everything the checks read is set again here.
    app->waves_hold = true;
    fetched.clear();
    signals.clear();
    logging::clear_log();
    c.run();
    c.check();
  }
}

// The rows a sibling showed as ours there are marked so (working state, no
// change); a friend's never are.
TEST_F(HistoryMerge, RowsASiblingShowsAsOursAreMarkedSo) {
  walking();
  add_row(kFriend, 10, true);
  add_row(kFriend, 11, false);
  // Rows 10 and 11 are already here and 12 and 13 are new, so the page has one known and one new
  // row for each direction.
  merge({page_row(10, true), page_row(11, false), page_row(12, true), page_row(13, false)}, kPageSibling);
  EXPECT_TRUE(row_at(10)->sibling_outgoing);
  EXPECT_FALSE(row_at(11)->sibling_outgoing);
  EXPECT_TRUE(row_at(12)->sibling_outgoing);
  EXPECT_FALSE(row_at(13)->sibling_outgoing);
  EXPECT_EQ(lines_starting("HISTORY: merged page (2 new of 4 rows").size(), 1u) << "the mark is no change";
  app->conversations.clear();
  walking();
  // The friend's incoming row becomes our outgoing one. That alone must not set the mark, which
  // stands for what a sibling showed.
  merge({page_row(20, false)}, kPageFriend);
  EXPECT_TRUE(row_at(20)->is_outgoing);
  EXPECT_FALSE(row_at(20)->sibling_outgoing);
}

TEST_F(HistoryMerge, FourPagesInARowThatDoNotOpenParkTheWalkUnderTheirKey) {
  walking();
  add_row(kFriend, 10, true);
  const auto unopened = [&] {
    // An empty optional in place of the page means that it did not open; the last value is the tag
    // of the key it was tried under.
    ui::merge_history_page(*app, ui::sync::HistoryPageResult{token, kPageRid, kPageFriend, std::nullopt, 0xA1B2C3D4});
  };
  for (std::uint32_t n = 1; n <= 3; ++n) {
    // Each page uses up the request, so a new one is put in place for every round.
    conversation_of(kFriend).history->pending_request = conversation::HistoryRequest{kPageRid, 1, 1000};
    // Starts above zero to show that a page which arrives resets the count of expired requests
    // even when it cannot be opened.
    conversation_of(kFriend).history->expiry_streak = 2;
    unopened();
    const conversation::HistoryState& h = *conversation_of(kFriend).history;
    EXPECT_FALSE(h.pending_request);
    EXPECT_EQ(h.expiry_streak, 0u);
    EXPECT_EQ(h.undecryptable_streak, n);
    // Three failures in a row are still tolerated; the fourth, below, parks the walk.
    EXPECT_FALSE(h.parked);
  }
  unopened();
  const conversation::HistoryState& h = *conversation_of(kFriend).history;
  EXPECT_TRUE(h.parked);
  // The tag is kept with the parked walk, which is to resume once the key is a different one.
  EXPECT_EQ(h.parked_key_tag, 0xA1B2C3D4u);
  // A fifth failure must not log the parking again.
  unopened();
  // The log prints the tag with its lowest byte first, so 0xA1B2C3D4 appears as d4c3b2a1.
  EXPECT_EQ(lines_starting("HISTORY: walk PARKED"),
            std::vector<std::string>{"HISTORY: walk PARKED for 6f6f6f6f \u2014 4 consecutive pages undecryptable under "
                                     "key#d4c3b2a1; resumes when the key changes"});
  EXPECT_EQ(conversation_of(kFriend).rows.size(), 1u);
  EXPECT_FALSE(conversation_of(kFriend).history->hist_complete) << "a page that did not open ends nothing";
  EXPECT_TRUE(record.persists.empty());
  EXPECT_TRUE(record.pushes.empty());
}

}  // namespace
}  // namespace qorvat::testing
