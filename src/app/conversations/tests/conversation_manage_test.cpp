// Clearing a conversation's rows across our fleet, releasing a call's spool
// record, and the tick's intake of kept call recordings.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using conversation::MessageRow;
using testing::filled;

// Covers clearing and spool release by direct calls, and recordings by sending keep results into
// the channel that tick() reads.
class ConversationManage : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    // The test keeps the sending end and so plays the keep worker, while the app gets the
    // receiving end.
    auto [tx, rx] = base::channel<wave::KeepResult>();
    keep_tx.emplace(std::move(tx));
    app->keep_results.receiver().emplace(std::move(rx));
  }
  // With the default role 0 the file is an ordinary attachment; passing kCallRecordingRole makes
  // it a recording that waves_only also clears.
  void add_file(std::size_t contact, std::int64_t ts, const conversation::Id32& blob, std::uint8_t role = 0) {
    add_row(contact, ts, true, "").file = conversation::RowFile{.file_role = role, .file_hash = blob, .file_size = 600};
  }
  // The default outcome 2 is nonzero, which is what makes call_row accept the row.
  void add_call(std::size_t contact, std::int64_t ts, std::uint8_t out = 2, std::uint32_t secs = 10) {
    MessageRow& call = add_row(contact, ts, true, "");
    call.wave_out = out;
    call.wave_secs = secs;
  }
  std::size_t deleted_rows(std::size_t contact) {
    return static_cast<std::size_t>(std::ranges::count_if(conversation_of(contact).rows, &MessageRow::deleted));
  }
  // Stores an entry under the id {first, 1, ..., 7}. Tests build the same id by hand when they
  // release it, so the two must stay in step.
  std::string spool_entry(std::uint8_t first) {
    const std::string key = spool_key({first, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(h.vault->put(h.vault->named_key(key), base::testing::text("spooled call")));
    return key;
  }
  // value() unwraps the read itself, so a failed read is not mistaken for a missing entry. The
  // inner has_value() tells whether the entry exists.
  bool spooled(const std::string& key) { return h.vault->get(h.vault->named_key(key)).value().has_value(); }
  // A successful result for the friend with fixed size 600 and 42 seconds, figures that reappear
  // in the expected log lines and call rows. The spool id is left at its default.
  wave::KeepResult kept(std::int64_t base, std::uint8_t blob_byte, std::optional<std::string> text = std::nullopt) {
    wave::KeepResult r;
    r.contact_key = app->contacts[kFriend].identity_key;
    r.time_base = base;
    r.blob_hash = base::testing::filled(blob_byte);
    r.size = 600;
    r.kept = true;
    r.text = std::move(text);
    r.seconds = 42;
    return r;
  }

  // Optional, so that a test can destroy the sender and close the channel.
  std::optional<base::Sender<wave::KeepResult>> keep_tx;
};

TEST_F(ConversationManage, WavesOnlyWithoutCallsClearsNothingAndSaysSo) {
  add_row(kFriend, 1);
  add_row(kFriend, 2);
  open_conversation_of(kFriend);
  clear_conversation_rows(*app, true);
  EXPECT_EQ(deleted_rows(kFriend), 0u);
  // With no row cleared, nothing may be written or sent; only the log line remains.
  EXPECT_TRUE(record.persists.empty() && record.pushes.empty());
  EXPECT_EQ(lines_starting("MANAGE:"),
            std::vector<std::string>{"MANAGE: cleared 0 row(s) (waves) with deadbeef across our fleet \u2014 0 "
                                     "recording/attachment blob(s) discarded; the friend's copy is theirs"});
}

TEST_F(ConversationManage, WavesOnlyTakesCallsAndTheirRecordings) {
  // Two blobs tell a correct discard from one that removes every file.
  const auto recording = stored_blob();
  const auto picture = stored_blob();
  add_row(kFriend, 1);
  add_call(kFriend, 2);
  add_file(kFriend, 3, recording, kCallRecordingRole);
  add_file(kFriend, 4, picture);
  open_conversation_of(kFriend);
  clear_conversation_rows(*app, true);
  // Blobs are discarded on the worker, so reading them is meaningful only once it has run dry.
  drain_worker();
  const auto& rows = conversation_of(kFriend).rows;
  EXPECT_FALSE(rows[0].deleted);
  EXPECT_TRUE(rows[1].deleted && rows[2].deleted);
  // The picture is a file row like the recording. Only its role keeps it.
  EXPECT_FALSE(rows[3].deleted);
  EXPECT_FALSE(storage::read_whole_blob(*app->services, recording));
  EXPECT_TRUE(storage::read_whole_blob(*app->services, picture));
}

TEST_F(ConversationManage, AllHistoryClearsEveryRowButThoseInFlightAndDiscardsEachBlob) {
  const auto first = stored_blob();
  const auto second = stored_blob();
  add_row(kFriend, 1);
  add_file(kFriend, 2, first);
  add_call(kFriend, 3);
  add_file(kFriend, 4, second);
  // A nonzero stream_end marks a row still being written, which candidate() excludes.
  add_row(kFriend, 5, true, "still streaming").stream_end = 9;
  open_conversation_of(kFriend);
  clear_conversation_rows(*app, false);
  drain_worker();
  // Five rows were added and the streaming one stays, leaving four. The call row has no file, so
  // only two blobs are discarded.
  EXPECT_EQ(deleted_rows(kFriend), 4u);
  EXPECT_FALSE(conversation_of(kFriend).rows[4].deleted);
  ASSERT_EQ(record.persists.size(), 1u);
  EXPECT_EQ(record.persists[0].rows.size(), 4u);
  EXPECT_FALSE(storage::read_whole_blob(*app->services, first));
  EXPECT_FALSE(storage::read_whole_blob(*app->services, second));
  EXPECT_EQ(lines_starting("MANAGE:"),
            std::vector<std::string>{"MANAGE: cleared 4 row(s) (all history) with deadbeef across our fleet \u2014 2 "
                                     "recording/attachment blob(s) discarded; the friend's copy is theirs"});
}

TEST_F(ConversationManage, ClearedRowsGoToTheFleetInChunksOfSixtyFour) {
  // 130 is two full chunks and a remainder, which also covers the shorter last push.
  for (int i = 0; i < 130; ++i) add_row(kFriend, i);
  open_conversation_of(kFriend);
  clear_conversation_rows(*app, false);
  std::vector<std::size_t> chunks;
  for (const auto& p : record.pushes) chunks.push_back(p.rows.size());
  EXPECT_EQ(chunks, (std::vector<std::size_t>{64, 64, 2}));
  // The third chunk starts at row 128, so its second row is the last one, with timestamp 129.
  EXPECT_EQ(record.pushes[2].rows[1].timestamp, 129);
}

TEST_F(ConversationManage, NoOpenConversationOrASiblingOneIsLeftAlone) {
  add_row(kFriend, 1);
  add_row(kSibling, 1);
  // The first call runs with no conversation open, the second with the sibling's. Both return
  // before the log line, unlike a clear that matches nothing.
  clear_conversation_rows(*app, false);
  open_conversation_of(kSibling);
  clear_conversation_rows(*app, false);
  EXPECT_EQ(deleted_rows(kFriend) + deleted_rows(kSibling), 0u);
  EXPECT_TRUE(lines_starting("MANAGE:").empty());
}

TEST_F(ConversationManage, TheSpoolKeyIsTheCallIdInHexAndReleasingDeletesIt) {
  EXPECT_EQ(spool_key({0, 1, 2, 3, 4, 5, 6, 7}), "wave.spool.0001020304050607");
  const std::string key = spool_entry(0xAB);
  // The same id that spool_entry(0xAB) stored under. The delete runs on the worker, hence the
  // drain before the check.
  release_spool_entry(*app, {0xAB, 1, 2, 3, 4, 5, 6, 7});
  drain_worker();
  EXPECT_FALSE(spooled(key));
}

TEST_F(ConversationManage, ARecordingNotKeptOnlyReleasesItsSpoolEntry) {
  const std::string key = spool_entry(1);
  // Any value other than kNoKeepPending would do; the check below shows that the result resets it.
  app->keep_pending = 3;
  // kept is not set, so the result reports a failure, while the spool id still names the entry to
  // delete.
  wave::KeepResult r;
  r.contact_key = app->contacts[kFriend].identity_key;
  r.spool_id = {1, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(keep_tx->send(r));
  tick();
  drain_worker();
  EXPECT_FALSE(spooled(key));
  EXPECT_EQ(app->keep_pending, wave::kNoKeepPending);
  EXPECT_EQ(lines_starting("WAVE:"),
            std::vector<std::string>{"WAVE: recording not kept \u2014 the WAVE: keep line(s) just above say why"});
  EXPECT_TRUE(conversation_of(kFriend).rows.empty());
  EXPECT_TRUE(record.persists.empty() && record.sends.empty() && record.blob_pushes.empty());
}

TEST_F(ConversationManage, ASpoolTheVaultRefusedKeepsItsEntryForTheNextStart) {
  const std::string key = spool_entry(4);
  wave::KeepResult r;
  r.contact_key = app->contacts[kFriend].identity_key;
  r.spool_id = {4, 1, 2, 3, 4, 5, 6, 7};
  // The only difference from the test before: with this flag set, the entry must survive.
  r.spool_left = true;
  ASSERT_TRUE(keep_tx->send(r));
  tick();
  drain_worker();
  EXPECT_TRUE(spooled(key)) << "the next start's recovery keeps the spool left on disk";
  EXPECT_EQ(lines_starting("WAVE:"),
            std::vector<std::string>{"WAVE: recording not kept \u2014 the WAVE: keep line(s) just above say why"});
}

TEST_F(ConversationManage, TwoResultsInOneTickEachMakeTheirRows) {
  // Both results are queued before the single tick, so the tick must empty the channel rather than
  // take one result.
  ASSERT_TRUE(keep_tx->send(kept(1000, 0xA1, "we spoke")));
  ASSERT_TRUE(keep_tx->send(kept(2000, 0xA2)));
  tick();
  const auto& rows = conversation_of(kFriend).rows;
  // The first result makes a recording row and a text row, the second, without text, only a
  // recording row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].timestamp, 1002);
  ASSERT_TRUE(rows[0].file);
  EXPECT_EQ(rows[0].file->file_hash, base::testing::filled(0xA1));
  EXPECT_EQ(rows[0].file->file_role, kCallRecordingRole);
  // Times count from the base: 1001 is the call's, 1002 the recording's and 1003 the text's. The
  // recording refers back to the call.
  EXPECT_EQ(rows[0].ref_ts, 1001);
  EXPECT_EQ(rows[1].timestamp, 1003);
  EXPECT_EQ(rows[1].content, "we spoke");
  EXPECT_EQ(rows[2].timestamp, 2002);
  ASSERT_EQ(record.sends.size(), 1u);  // the text goes to the friend
  EXPECT_EQ(record.sends[0].message.body, "we spoke");
  EXPECT_EQ(record.sends[0].message.ref_kind, kCallRecordRef);
  EXPECT_EQ(record.sends[0].message.ref_ts, 1001);
  EXPECT_EQ(record.sends[0].stamp, 1003);
  // One write and one push per result, not per row: the first result's two rows travel together.
  EXPECT_EQ(record.persists.size(), 2u);
  EXPECT_EQ(record.pushes.size(), 2u);
  EXPECT_EQ(record.blob_pushes, (std::vector<conversation::Id32>{base::testing::filled(0xA1),
                                                                base::testing::filled(0xA2)}));
  EXPECT_EQ(lines_starting("WAVE:"), (std::vector<std::string>{"WAVE: recording kept \u2014 600 bytes as blob a1a1a1a1\u2026, 42 s",
                                                              "WAVE: recording kept \u2014 600 bytes as blob a2a2a2a2\u2026, 42 s"}));
  EXPECT_TRUE(app->needs_redraw);
}

TEST_F(ConversationManage, TheCallRowIsUpgradedButKeepsAHigherState) {
  struct Case {
    std::uint8_t out;
    std::uint32_t secs;
    std::uint8_t want_out;
    std::uint32_t want_secs;
  };
  // Each case lists the outcome and seconds before, then after a 42-second recording. Outcome 5
  // stays, while 2 and 6 both become 4, so the ranking does not follow the numbers. The longer
  // time wins: 50 stays, 10 becomes 42.
  const Case cases[] = {{5, 10, 5, 42}, {4, 50, 4, 50}, {2, 10, 4, 42}, {6, 10, 4, 42}};
  std::int64_t base = 10'000;
  for (const Case& c : cases) {
    // Each case gets its own time range, so the call row at base + 1 belongs to that case alone.
    base += 100;
    add_call(kFriend, base + 1, c.out, c.secs);
    ASSERT_TRUE(keep_tx->send(kept(base, 0xB0)));
    tick();
    auto call = std::ranges::find(conversation_of(kFriend).rows, base + 1, &MessageRow::timestamp);
    EXPECT_EQ(call->wave_out, c.want_out) << int(c.out);
    EXPECT_EQ(call->wave_secs, c.want_secs) << int(c.out);
    // The upgraded call row must also be in the latest push, or our other devices would keep the
    // old outcome.
    const auto& pushed = record.pushes.back().rows;
    EXPECT_TRUE(std::ranges::any_of(pushed, [&](const MessageRow& r) { return r.timestamp == base + 1; }));
  }
}

TEST_F(ConversationManage, AResultForAnUnknownContactIsDropped) {
  const std::string key = spool_entry(2);
  auto r = kept(3000, 0xC0, "lost words");
  // No contact has this key, so there is no conversation to put the rows in. The spool entry is
  // still released.
  r.contact_key = base::testing::filled(0x99);
  r.spool_id = {2, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(keep_tx->send(r));
  keep_tx.reset();  // the keep worker is gone: the channel closes after its last result
  tick();
  drain_worker();
  EXPECT_FALSE(spooled(key));
  EXPECT_TRUE(conversation_of(kFriend).rows.empty());
  EXPECT_TRUE(record.sends.empty() && record.persists.empty() && record.blob_pushes.empty());
  EXPECT_TRUE(lines_starting("WAVE:").empty());
  // Once the channel is closed and drained, the app lets go of its receiver.
  EXPECT_FALSE(app->keep_results.receiver());
}

// The open conversation is found by its contact, not by a remembered position, so the index
// follows the list as it changes.
TEST_F(ConversationManage, TheOpenConversationsContactIsFoundWhereverTheListMovesIt) {
  EXPECT_EQ(current_contact_index(*app), std::nullopt);
  open_conversation_of(kSibling);
  EXPECT_EQ(current_contact_index(*app), kSibling);
  open_conversation_of(kFriend);
  EXPECT_EQ(current_contact_index(*app), kFriend);
  // A contact put in front moves the friend to the second place.
  types::Contact newcomer;
  newcomer.id = filled(0xA3);
  newcomer.identity_key = filled(0xB3);
  app->contacts.insert(app->contacts.begin(), newcomer);
  EXPECT_EQ(current_contact_index(*app), 1u);
  app->contacts.erase(app->contacts.begin());
  EXPECT_EQ(current_contact_index(*app), kFriend);
  // The friend's conversation stays open after the friend is removed: no contact is its.
  app->contacts.erase(app->contacts.begin());
  // The open conversation matches no remaining contact, so the answer is nothing, not the index of
  // whoever moved into the friend's place.
  EXPECT_EQ(current_contact_index(*app), std::nullopt);
}

}  // namespace
}  // namespace qorvat::ui
