// The Conversation screen's presses: marking rows, the chips, the quick
// reactions, links, the dozenal keys and the row filter, saves.

#include <filesystem>
#include <fstream>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "dispatch_fixture.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/reaction_memory.hpp"
#include "qorvat/ui/qorvat_app/driver/row_marks.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "qxd/section.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using base::testing::filled;
using Hash = std::array<std::uint8_t, 32>;

// The table runs tap_row on a pair of marks: the marked row first, then the newest row whose strip
// was closed by a tap. The newest row shows its strip without a mark, so its first tap closes the
// strip and the second marks it; an older row is marked by its first tap.
TEST(RowMarking, ATapMovesTheMarkByTheTable) {
  // A row is known by its conversation token, its time and whether it is outgoing, so marks
  // compare by value and hold no pointer into the rows.
  const RowRef a{{}, 20, true}, b{{}, 10, false};  // a is the newest shown row
  struct Case {
    const char* name;
    RowMarks before;
    RowRef tapped;
    RowMarks after;
    // What tap_row returns: the row that lost its mark in this tap, or nothing if none was marked.
    std::optional<RowRef> unmarked;
  };
  const Case cases[] = {
      {"the newest row closes its strip", {}, a, {std::nullopt, a}, std::nullopt},
      {"a second tap marks it", {std::nullopt, a}, a, {a, std::nullopt}, std::nullopt},
      {"a marked row closes", {a, std::nullopt}, a, {std::nullopt, a}, a},
      {"another row takes the mark", {a, std::nullopt}, b, {b, std::nullopt}, a},
      {"an older row is marked at once", {std::nullopt, a}, b, {b, std::nullopt}, std::nullopt},
      {"the newest row under another mark is marked", {b, std::nullopt}, a, {a, std::nullopt}, b},
  };
  for (const Case& c : cases) {
    RowMarks marks = c.before;
    // tap_row changes the marks in place, and its third argument names the newest row; the same
    // tap on a different newest row may give another result.
    EXPECT_EQ(tap_row(marks, c.tapped, a), c.unmarked) << c.name;
    EXPECT_EQ(marks, c.after) << c.name;
  }
}

// A repeated use moves the entry to the front with its new tick instead of adding a second one:
// "a" at 5, "b" at 7, then "a" at 9 leaves a:9, b:7.
TEST(RecentReactions, UseRenewsOrAddsNewestFirstAndKeepsTwentyFour) {
  RecentReactions list = with_reaction_used({}, "a", 5);
  list = with_reaction_used(list, "b", 7);
  list = with_reaction_used(list, "a", 9);
  EXPECT_EQ(list, (RecentReactions{{"a", 9}, {"b", 7}}));
  // Thirty new entries overflow the list. The newest 24 are r29 down to r6, so "a", "b" and r0 to
  // r5 drop off the end.
  for (std::uint64_t i = 0; i < 30; ++i) list = with_reaction_used(list, "r" + std::to_string(i), 100 + i);
  ASSERT_EQ(list.size(), kRecentReactions);
  EXPECT_EQ(list.front(), (std::pair<std::string, std::uint64_t>{"r29", 129}));
  EXPECT_EQ(list.back().first, "r6");
}

TEST(RecentReactions, TheStoredFieldReadsBackEveryPair) {
  // Reactions are emoji: the text must survive as Unicode.
  const RecentReactions list{{"\u2764", 3}, {"\U0001F44D", 2}, {"z", 1}};
  const base::Bytes bytes = encode_recent_reactions(list);
  EXPECT_EQ(parse_recent_reactions(bytes), list);
  std::size_t pos = 0;
  const auto field = qxd::QxdField::parse(bytes, pos);
  ASSERT_TRUE(field);
  // Pairs are stored flat, text then tick, so three pairs give six values and values[1] is the
  // tick of the first pair.
  ASSERT_EQ(field->values.size(), 6u);
  EXPECT_NE(field->values[1].kind(), qxd::Kind::e) << "the ticks are an unsigned integer, not a time";
  EXPECT_EQ(field->values[1].as_u64(), 3u);
}

// Sets up an open conversation with the friend and replaces the two outside effects of
// attachments: whether a blob is here is answered from held, and a request to fetch one is only
// noted in fetched.
class ConversationActions : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    open_conversation_of(kFriend);
    app->screen = Screen::conversation();
    // The lambda looks in held at each call, so a test can add a hash after set-up and the next
    // press sees it as present (1) instead of absent (0).
    view().seams.blob_state = [this](const Hash& h) -> std::uint8_t { return held.contains(h) ? 1 : 0; };
    app->attachment_requester = [this](AppState&, std::size_t, const AttachRequest& r) { fetched.push_back(r.blob); };
  }

  ConversationScreen& view() { return app->conversation_screen; }
  std::vector<MessageRow>& rows() { return conversation_of(kFriend).rows; }
  // The row slots the render fills: every row, newest first.
  void fill_slots() {
    // The slots are a snapshot, so call this after the last row is added. With rows at 10 and 20,
    // slot 0 is the row at 20 and slot 1 the row at 10.
    view().row_slots.clear();
    for (auto r = rows().rbegin(); r != rows().rend(); ++r) view().row_slots.push_back({r->timestamp, r->is_outgoing});
  }
  // The position goes into the context before the press, because one row id covers the row's links
  // and quote as well and the handler tells them apart by the pointer.
  host::HostRequest press_at(host::HitId hit, float x, float y) {
    ctx.pointer_x = x;
    ctx.pointer_y = y;
    return press(hit);
  }
  // The default point (5, 5) lies outside the quote band used below but inside the first link
  // rectangle, so a test with links must choose its point.
  void press_row(std::size_t slot, float x = 5, float y = 5) { (void)press_at(app->blocks.row_hit_base + slot, x, y); }
  // The index picks the action: 0 reply, 1 edit, 2 resend, 3 delete, 4 file, 7 export chooser, 8
  // replicate, 10 keep, 12 loft, 13 bind and 15 an export format. A chip press names no row; the
  // action applies to the active one.
  void press_chip(std::size_t i) { (void)press(app->blocks.row_action_hit_base + i); }
  // The active row is the marked one, or else the newest row unless it was dismissed; with
  // neither, the result is empty.
  std::optional<std::int64_t> active_time() {
    const auto a = current_active_row(*app);
    return a ? std::optional(a->key.time) : std::nullopt;
  }
  // Adds an incoming row without text that refers to a blob. The tests pass role 1 for a call's
  // recording and leave it at 0 for a plain file. Finish with the returned reference before adding
  // another row, since a growing vector may move its elements.
  MessageRow& file_row(std::int64_t ts, const Hash& hash, std::string name, std::uint8_t role = 0) {
    MessageRow& r = add_row(kFriend, ts, false, "");
    r.file = conversation::RowFile{role, hash, 600, std::move(name), std::nullopt};
    return r;
  }

  std::set<Hash> held;
  std::vector<Hash> fetched;
};

TEST_F(ConversationActions, TappingTheNewestRowClosesItsStripAndASecondTapMarksIt) {
  add_row(kFriend, 10);
  add_row(kFriend, 20);
  fill_slots();
  // Nothing is marked yet; the newest row is active by default.
  EXPECT_EQ(active_time(), 20);
  press_row(0);
  EXPECT_EQ(active_time(), std::nullopt) << "the strip closed";
  press_row(0);
  EXPECT_EQ(active_time(), 20);
  // The active time is 20 both by default and by mark, so the mark itself is checked too.
  EXPECT_TRUE(view().marked_row);
  press_row(1);
  EXPECT_EQ(active_time(), 10) << "the mark moved";
}

// The recording is not in the call's row but in a row of its own, which points back by ref_kind
// and the call's time. When the mark leaves row 10, the handler has to follow that link to see
// that the playing blob belongs to it.
TEST_F(ConversationActions, UnmarkingAPlayingCallRowStopsItsRecording) {
  const Hash rec = filled(0x71);
  held.insert(rec);
  MessageRow& call = add_row(kFriend, 10);
  call.wave_out = 1;
  MessageRow& kept = file_row(11, rec, "", 1);
  kept.ref_kind = kRecordingRow;
  kept.ref_ts = 10;
  add_row(kFriend, 20);
  fill_slots();
  int stops = 0;
  // The stub only counts, so the cleared playing_recording checked at the end is the handler's
  // work.
  app->dispatch_seams.stop_recording_playback = [&](QorvatApp&) { ++stops; };
  app->playing_recording = rec;
  view().marked_row = RowRef{conversation_of(kFriend).token, 10, true};
  // Slot 0 is the row at 20. It is the newest, but with row 10 marked its first tap takes the mark
  // and does not dismiss it.
  press_row(0);  // another row takes the mark
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(app->playing_recording);
}

// An edit is a row of its own that refers to the time of the row it changes. Edit therefore fills
// the box with the text of the latest such row, "third", while edit_of keeps the time of the
// original, 10 and not 12.
TEST_F(ConversationActions, ReplyAndEditFillTheComposerAndEditTakesTheNewestEdit) {
  add_row(kFriend, 10, true, "first");
  MessageRow& e1 = add_row(kFriend, 11, true, "second");
  e1.ref_kind = kEditRow;
  e1.ref_ts = 10;
  MessageRow& e2 = add_row(kFriend, 12, true, "third");
  e2.ref_kind = kEditRow;
  e2.ref_ts = 10;
  view().marked_row = RowRef{conversation_of(kFriend).token, 10, true};
  press_chip(0);
  EXPECT_EQ(app->compose_refs.reply_to, 10u);
  EXPECT_EQ(app->focus, app->compose_box->hit_id());
  EXPECT_FALSE(view().marked_row);
  // Reply took the mark off, so it is set again for Edit to act on row 10.
  view().marked_row = RowRef{conversation_of(kFriend).token, 10, true};
  press_chip(1);
  EXPECT_EQ(app->compose_box->text(), "third");
  EXPECT_EQ(app->compose_refs.edit_of, 10u);
  // Starting an edit drops the waiting reply, so the composer holds one of the two aims at a time.
  EXPECT_FALSE(app->compose_refs.reply_to);
}

// Each case has one row, which is active as the newest, and counts where Resend takes it. A
// contact's row is tried on the chain and goes to the fleet if that refuses; a sibling's row is
// only persisted; delivered or incoming rows cause nothing.
TEST_F(ConversationActions, ResendGoesAgainOnlyForOurUndeliveredRowByItsRoute) {
  struct Case {
    const char* name;
    std::size_t contact;
    bool mine, delivered, chain_takes;
    // sends counts tries, refused ones included: in the second case it is 1 although the chain
    // does not take the message, and the push follows.
    std::size_t sends, persists, pushes;
    std::optional<int> notice;  // the ui key shown
  };
  const Case cases[] = {
      {"on the chain", kFriend, true, false, true, 1, 0, 0, 562},
      {"no chain here: through the fleet", kFriend, true, false, false, 1, 0, 1, 563},
      {"a sibling's conversation is written again", kSibling, true, false, true, 0, 1, 0, 561},
      {"a delivered row stays", kFriend, true, true, true, 0, 0, 0, std::nullopt},
      {"a friend's row is not ours to send", kFriend, false, false, true, 0, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both conversations are emptied so that no row from an earlier case can be the active one.
    conversation_of(kFriend).rows.clear();
    conversation_of(kSibling).rows.clear();
    open_conversation_of(c.contact);
    record = {};
    record.send_ok = c.chain_takes;
    install_recorders();
    // Without this reset, a notice from an earlier case would remain and break the cases that
    // expect none.
    app->status_notice.reset();
    MessageRow& r = add_row(c.contact, 10, c.mine, "again");
    r.delivered = c.delivered;
    press_chip(2);
    EXPECT_EQ(record.sends.size(), c.sends) << c.name;
    EXPECT_EQ(record.persists.size(), c.persists) << c.name;
    EXPECT_EQ(record.pushes.size(), c.pushes) << c.name;
    if (!record.sends.empty()) {
      EXPECT_EQ(record.sends[0].message.body, "again") << c.name;
    }
    // ui_key takes its number as a template argument, which a value from the table cannot be, so
    // the switch maps each one. Any other number falls to 563; a case with a new key needs its own
    // branch.
    const auto shown = [](int key) -> std::string {
      switch (key) {
        case 561: return text::ui_text(text::ui_key<561>()).to_string();
        case 562: return text::ui_text(text::ui_key<562>()).to_string();
        default: return text::ui_text(text::ui_key<563>()).to_string();
      }
    };
    EXPECT_EQ(app->status_notice, c.notice ? std::optional(shown(*c.notice)) : std::nullopt) << c.name;
  }
}

// The chip removes nothing yet. It notes the row in pending_delete and arms a request with the
// row's time and direction, 0 for an incoming row.
TEST_F(ConversationActions, DeleteArmsTheDeleteOfTheActiveRow) {
  add_row(kFriend, 10, false);
  press_chip(3);
  ASSERT_TRUE(view().pending_delete);
  EXPECT_EQ(view().pending_delete->time, 10);
  EXPECT_EQ(app->delete_request.target_ts, 10);
  EXPECT_EQ(app->delete_request.target_outgoing, 0);
  EXPECT_TRUE(app->delete_request.armed);
}

// One chip, chosen by state: a blob that is not here is requested, a held recording is played or
// stopped, and a held plain file is saved, as the AttachmentSaves tests show.
TEST_F(ConversationActions, TheFileChipFetchesPlaysOrSavesByTheBlobsState) {
  const Hash far = filled(0x31), rec = filled(0x32);
  file_row(10, far, "far.txt");
  press_chip(4);
  EXPECT_EQ(fetched, std::vector<Hash>{far});
  EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<564>()).to_string());

  // The new row is the newest, so the chip now acts on it without a mark.
  file_row(20, rec, "", 1);
  held.insert(rec);
  std::vector<std::uint64_t> plays;
  app->dispatch_seams.play_recording = [&](QorvatApp&, const Hash&, std::uint64_t at) {
    plays.push_back(at);
    return true;
  };
  int stops = 0;
  app->dispatch_seams.stop_recording_playback = [&](QorvatApp&) { ++stops; };
  press_chip(4);
  // Playback starts at position 0.
  EXPECT_EQ(plays, std::vector<std::uint64_t>{0});
  EXPECT_EQ(app->playing_recording, rec);
  press_chip(4);
  EXPECT_EQ(stops, 1) << "a press while it plays stops it";
  // The press before stopped the playback, so the next one tries to play again; a false answer
  // from the seam becomes a notice.
  app->dispatch_seams.play_recording = [](QorvatApp&, const Hash&, std::uint64_t) { return false; };
  press_chip(4);
  EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<565>()).to_string());
}

// The sign of star tells the state and its size the time of the change: a positive value is kept,
// a negative one is no longer kept. From 5 the first press gives -now, the second +now.
TEST_F(ConversationActions, KeepTurnsToMinusNowAndBackToNow) {
  MessageRow& r = add_row(kFriend, 10, false);
  r.star = 5;
  // One reading serves both presses, because the test does not advance the clock between them.
  const std::int64_t now = qxd::OrvenTime::now(app->clock());
  press_chip(10);
  EXPECT_EQ(rows().back().star, -now);
  press_chip(10);
  EXPECT_EQ(rows().back().star, now);
  ASSERT_EQ(record.persists.size(), 2u);
  EXPECT_EQ(record.pushes.back().rows.at(0).star, now);
}

// The hint is a new outgoing row of ref_kind 9. It points at the recording's row (11) and not at
// the marked call (10), and is both merged here and pushed to the fleet.
TEST_F(ConversationActions, ReplicateMergesAHintForTheCallsRecording) {
  const Hash rec = filled(0x41);
  MessageRow& call = add_row(kFriend, 10, false);
  call.wave_out = 1;
  MessageRow& kept = file_row(11, rec, "", 1);
  kept.ref_kind = kRecordingRow;
  kept.ref_ts = 10;
  view().marked_row = RowRef{conversation_of(kFriend).token, 10, false};
  press_chip(8);
  const auto hint = std::ranges::find(rows(), std::uint8_t{9}, &MessageRow::ref_kind);
  ASSERT_NE(hint, rows().end());
  EXPECT_EQ(hint->ref_ts, 11);
  EXPECT_TRUE(hint->is_outgoing);
  ASSERT_EQ(record.pushes.size(), 1u);
  EXPECT_EQ(record.pushes[0].rows.at(0).ref_kind, 9);
  EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<5>()).to_string());
  // The log names the recording by the first four bytes of its hash, here 0x41 four times.
  EXPECT_EQ(lines_starting("WAVE: replicate hint pushed for recording 41414141").size(), 1u);

  rows().clear();
  add_row(kFriend, 30, false);
  // The recorder still holds the push from the first half, which would hide the result of this
  // press.
  record.pushes.clear();
  press_chip(8);
  EXPECT_TRUE(record.pushes.empty()) << "a row without a recording replicates nothing";
}

TEST_F(ConversationActions, LoftDropsTheLocalBytesAndExportStartsTheChosenFormat) {
  // The blob must really be in the vault here, since the test later checks that its bytes are
  // gone.
  const Hash blob = stored_blob();
  MessageRow& call = add_row(kFriend, 10, false);
  call.wave_out = 1;
  MessageRow& kept = file_row(11, blob, "", 1);
  kept.ref_kind = kRecordingRow;
  kept.ref_ts = 10;
  held.insert(blob);
  view().marked_row = RowRef{conversation_of(kFriend).token, 10, false};
  press_chip(7);
  // The chooser remembers the time of the row it was opened for.
  EXPECT_EQ(view().export_chooser, 10);
  press_chip(7);
  EXPECT_FALSE(view().export_chooser) << "a second press closes it";
  press_chip(15);
  // A press only queues a named job; the work waits until the test runs it.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, "wave-export");

  view().marked_row = RowRef{conversation_of(kFriend).token, 11, false};
  press_chip(12);
  // The bytes are dropped by a job on the worker, so it must finish before the vault is read.
  drain_worker();
  EXPECT_FALSE(storage::read_whole_blob(*app->services, blob)) << "the local bytes went";
  EXPECT_EQ(lines_starting("msg-details: pigeon lofted").size(), 1u);
}

TEST_F(ConversationActions, WithoutAnActiveRowNoChipActs) {
  add_row(kFriend, 10, true, "x");
  // This is the state left by a first tap on the newest row: dismissed and with no other row
  // marked, so nothing is active.
  view().dismissed_row = RowRef{conversation_of(kFriend).token, 10, true};
  for (std::size_t chip : {0u, 1u, 3u, 10u}) press_chip(chip);
  EXPECT_FALSE(app->compose_refs.reply_to);
  EXPECT_FALSE(view().pending_delete);
  EXPECT_TRUE(record.persists.empty());
}

// Bind has no offer id in the row. It looks for an offer from this contact that is not yet
// accepted, first one with the row's time and then the first in the list.
TEST_F(ConversationActions, BindAcceptsTheOfferTheRowCarried) {
  add_row(kFriend, 10, false);
  add_row(kFriend, 20, false);
  const types::Id32 sponsor = app->contacts[kFriend].identity_key;
  // For the row at 20, offer 1 has another sponsor, offer 2 another time and offer 3 is already
  // accepted, which leaves offer 4.
  app->bond_offers = {groups::BondOffer{filled(1), {}, filled(9), 20, false}, groups::BondOffer{filled(2), {}, sponsor, 10, false},
                      groups::BondOffer{filled(3), {}, sponsor, 20, true}, groups::BondOffer{filled(4), {}, sponsor, 20, false}};
  std::vector<types::Id32> joined;
  app->dispatch_seams.join_molecule = [&](QorvatApp&, const groups::BondOffer& o) { joined.push_back(o.group_id); };
  press_chip(13);
  EXPECT_EQ(joined, std::vector<types::Id32>{filled(4)}) << "the open offer at the row's time";
  view().marked_row = RowRef{conversation_of(kFriend).token, 20, false};
  // The stubbed join only records the group, so the test marks offer 4 as accepted itself. No open
  // offer at time 20 remains, and offer 2 is taken in spite of its time 10.
  app->bond_offers[3].accepted = true;
  press_chip(13);
  EXPECT_EQ(joined.back(), filled(2)) << "else the contact's first open offer";
}

// A reaction is a row that refers to the time of its target. The list of recent reactions is kept
// apart from it in the settings, so withdrawing one leaves the list as it was.
TEST_F(ConversationActions, AReactionChipReactsAndASecondPressWithdrawsKeepingTheList) {
  add_row(kFriend, 10, false);
  view().quick_reactions = {"\U0001F44D", "\u2764"};
  app->storage = h.vault;  // the settings store lives in the vault
  // Loading comes after the storage is set, because the settings are read from there.
  ASSERT_TRUE(ensure_settings_loaded(*app));
  (void)press(app->blocks.reaction_hit_base + 1);
  ASSERT_EQ(rows().back().ref_kind, kReactionRow);
  EXPECT_EQ(rows().back().content, "\u2764");
  EXPECT_EQ(rows().back().ref_ts, 10);
  const std::string key = settings_key::react_recent(app->services->device_keys()->ed25519_public_key());
  // Reads the store anew at each call and dereferences without a check, so it may be called only
  // once a reaction has been stored.
  const auto stored = [&] { return parse_recent_reactions(*(*app->settings->get(key))->bytes_payload()); };
  const auto after_first = stored();
  ASSERT_EQ(after_first.size(), 1u);

  (void)press(app->blocks.reaction_hit_base + 1);
  EXPECT_EQ(rows().back().content, "") << "the same chip withdraws";
  // A withdrawal is expressed by a reaction row with empty text, not by the lack of a row.
  EXPECT_EQ(rows().back().ref_kind, kReactionRow);
  EXPECT_EQ(stored(), after_first) << "a withdrawal is not a use";

  for (const char* r : {"a", "b", "c"}) {
    view().quick_reactions = {r};
    // A second between uses gives each its own tick, so the newest-first order is certain.
    clock.advance(std::chrono::seconds(1));
    (void)press(app->blocks.reaction_hit_base + 0);
  }
  const auto list = stored();
  // "a", "b" and "c" join the heart from the first press, which makes four.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].first, "c");
  EXPECT_EQ(list[1].first, "b");
  EXPECT_EQ(list[2].first, "a");
}

TEST_F(ConversationActions, PlusAimsTheComposerAtTheRow) {
  add_row(kFriend, 10, false);
  // The draft is there so that the empty box below proves the press cleared it.
  app->compose_box->set_text("draft", renderer);
  (void)press(app->blocks.reaction_hit_base + 9);
  EXPECT_EQ(app->compose_refs.react_to, 10u);
  EXPECT_EQ(app->compose_box->text(), "");
  EXPECT_EQ(app->focus, app->compose_box->hit_id());
}

TEST_F(ConversationActions, ALinkPressReplacesTheWaitingLinkAndTheSheetLogsItsButtons) {
  add_row(kFriend, 10);
  fill_slots();
  // Each span is a rectangle, left, top, right, bottom, with its target. The points (5, 5) and
  // (25, 5) fall into the first and the second.
  view().link_spans = {{0, 0, 10, 10, "https://a.example"}, {20, 0, 30, 10, "https://b.example"}};
  press_row(0, 5, 5);
  EXPECT_EQ(view().pending_link, "https://a.example");
  press_row(0, 25, 5);
  EXPECT_EQ(view().pending_link, "https://b.example");
  EXPECT_EQ(active_time(), 10) << "a link press marks nothing";
  (void)press(app->blocks.link_consent_hit_base + 0);
  EXPECT_FALSE(view().pending_link);
  // The log line gives the link's length: 8 characters of scheme and 9 of host make 17.
  EXPECT_EQ(lines_starting("CHAT: link consent \u2192 open (17 bytes)").size(), 1u);
  // Each button of the sheet clears the waiting link, so it is set again before the next one.
  view().pending_link = "https://c.example";
  (void)press(app->blocks.link_consent_hit_base + 1);
  EXPECT_FALSE(view().pending_link);
  EXPECT_EQ(lines_starting("CHAT: link consent \u2192 copy (").size(), 1u);
  view().pending_link = "https://d.example";
  (void)press(app->blocks.link_consent_hit_base + 2);
  EXPECT_FALSE(view().pending_link);
}

TEST_F(ConversationActions, AQuoteTapCentresTheQuotedRow) {
  add_row(kFriend, 10);
  add_row(kFriend, 20);
  MessageRow& reply = add_row(kFriend, 30);
  reply.ref_kind = kReplyRow;
  reply.ref_ts = 10;
  fill_slots();
  view().row_slots[0].quote = true;
  view().row_slots[0].quote_y0 = 100;
  view().row_slots[0].quote_y1 = 120;
  // The heights follow the order of the rows, opposite to the slots: index 0 is the quoted row at
  // 10, while slot 0 is the reply at 30.
  view().row_heights = {50, 60, 70};  // oldest first
  view().visible_list_height = 40;
  app->conversation_scroll_max = 1000;
  // Opening a conversation gives it the view entry that keeps its scroll.
  app->conversation_views.push_back({*app->open_conversation, 0.0f, vimra::widgets::TextBox{}, std::nullopt});
  press_row(0, 5, 110);
  ASSERT_NE(open_view(*app), nullptr);
  // Scroll counts from the newest end. The rows below the quoted one take 60 + 70, half its own
  // height adds 25, and half the visible height takes off 20, so 135 puts its middle in the middle
  // of the list.
  EXPECT_FLOAT_EQ(open_view(*app)->scroll, 60 + 70 + 25 - 20);
  EXPECT_EQ(active_time(), 30) << "a quote tap marks nothing";
  // The wanted 135 now exceeds the maximum, so the scroll stops at 100.
  app->conversation_scroll_max = 100;
  press_row(0, 5, 110);
  EXPECT_FLOAT_EQ(open_view(*app)->scroll, 100);
}

// The digit of key n is the byte 0x10 + n: key 11 types 0x1b and key 0 types 0x10, each after the
// text already there. The filter steps 0, 1, 2 and back to 0.
TEST_F(ConversationActions, DozenalKeysTypeTheirDigitAndTheFilterWraps) {
  ctx.text = &renderer;
  (void)press(app->blocks.dozenal_key_hit_base + 11);
  EXPECT_EQ(app->compose_box->text(), "\x1b");
  (void)press(app->blocks.dozenal_key_hit_base + 0);
  EXPECT_EQ(app->compose_box->text(), "\x1b\x10");
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < 3; ++i) {
    (void)press(app->blocks.row_filter_hit);
    seen.push_back(view().row_filter);
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 2, 0}));
}

// Saves go to a folder under the test's root, and the test itself runs the queued job, so the
// result is there when the checks begin.
class AttachmentSaves : public ConversationActions {
 protected:
  void SetUp() override {
    ConversationActions::SetUp();
    downloads = root() / "dl";
    app->download_folder = [this] { return downloads; };
  }
  // A save has two halves: the job writes the file, then the intake turns its result into the
  // notice. The assertion also guards the index, since size() - 1 would wrap round on an empty
  // list; it leaves only this helper, not the calling test.
  void finish_save() {
    ASSERT_FALSE(started.empty());
    run(started.size() - 1);
    save_result_intake(*app, pass);
  }
  std::filesystem::path downloads;
  TickPass pass;
};

TEST_F(AttachmentSaves, APeersPathLandsAsItsLastNameInTheDownloadFolder) {
  const Hash blob = stored_blob();
  // held only makes the chip choose saving; the bytes come from the vault, where stored_blob put
  // them.
  held.insert(blob);
  file_row(10, blob, "../../x");
  press_chip(4);
  finish_save();
  EXPECT_TRUE(std::filesystem::is_regular_file(downloads / "x"));
  EXPECT_FALSE(std::filesystem::exists(root() / "x"));
  EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<571>((downloads / "x").string())).to_string());
  EXPECT_EQ(lines_starting("attach: saved to ").size(), 1u);
}

TEST_F(AttachmentSaves, WithoutANameTheFileIsNamedByItsHash) {
  const Hash blob = stored_blob();
  held.insert(blob);
  file_row(10, blob, "");
  press_chip(4);
  finish_save();
  // The 32 bytes of the hash become 64 hex digits between the prefix and the extension.
  EXPECT_TRUE(std::filesystem::is_regular_file(downloads / ("qorvat-" + base::to_hex(blob) + ".bin")));
}

// The chip trusts the blob's state and queues the save, so the lack of the bytes shows only inside
// the job. The failure travels back as a result and reaches the user through the same intake as a
// success.
TEST_F(AttachmentSaves, AFailedSaveSaysSo) {
  const Hash missing = filled(0x55);
  held.insert(missing);  // reads as held, yet is not in the vault
  file_row(10, missing, "gone.txt");
  press_chip(4);
  finish_save();
  EXPECT_EQ(app->status_notice, "save failed \u2014 see the log");
  EXPECT_EQ(lines_starting("attach: save of 55555555\u2026 failed").size(), 1u);
}

}  // namespace
}  // namespace qorvat::ui
