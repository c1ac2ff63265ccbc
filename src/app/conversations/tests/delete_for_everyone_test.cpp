// Delete for everyone: the tombstones, their persist and fleet push, the blob
// purge, the marker to the friend and the panel closing.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

// Drives a deletion through the application's own tick. A test adds rows, ask() writes the request
// into app->delete_request and opens the details panel, and tick() carries the request out. The
// outcome is read from the rows, from the persists, pushes and sends gathered in record, from the
// msg-details log lines and from the panel. A request finds its row by contact id, timestamp and
// direction, so the row must be in place before the tick. Tests that look for a blob in the vault
// call drain_worker() after the tick, because the purge may still be queued.
class DeleteForEveryone : public testing::ConversationAppTest {
 protected:
  // The panel starts with all three of its parts set, so panel_closed() can pass only if the tick
  // has reset each of them.
  void ask(std::size_t contact, std::int64_t ts, bool outgoing, bool armed = true) {
    app->delete_request = DeleteRequest{app->contacts[contact].id, ts, static_cast<std::uint8_t>(outgoing), armed};
    app->message_details = MessageDetailsPanel{true, true, std::vector<std::string>{"details"}};
  }
  // at() throws on a bad index, so a missing row fails the test instead of reading past the end.
  const MessageRow& row_at(std::size_t contact, std::size_t i) { return conversation_of(contact).rows.at(i); }
  bool panel_closed() const {
    return !app->message_details.open && !app->message_details.confirm && !app->message_details.details;
  }
  // Passes whatever other redraw codes were asked for in the same tick.
  bool asked_delete_redraw() const {
    return std::ranges::find(app->redraw_asks, redraw_code::kDeleteForEveryone) != app->redraw_asks.end();
  }
};

TEST_F(DeleteForEveryone, OwnMessageToAFriendIsTombstonedPushedAndMarked) {
  struct Case {
    bool sent;
    const char* line;
  };
  // The two cases differ only in whether the send succeeds. Tombstone, persist and push must come
  // out the same in both, so a failed marker never holds back the local deletion.
  const Case cases[] = {
      {true, "msg-details: delete marker sent to the friend (delete-for-everyone)"},
      {false, "msg-details: no local chain for the delete marker \u2014 fleet tombstone propagates; the friend keeps "
              "their copy until a chain-holding device re-sends"},
  };
  std::int64_t last_stamp = 0;
  for (const Case& c : cases) {
    logging::clear_log();
    record = {};
    record.send_ok = c.sent;
    // Gives 101 for the first case and 100 for the second. The first row stays in the
    // conversation, so a repeated timestamp would let the second request match a row already
    // deleted.
    const std::int64_t ts = 100 + static_cast<std::int64_t>(c.sent);
    add_row(kFriend, ts, true);
    ask(kFriend, ts, true);
    tick();
    EXPECT_TRUE(row_at(kFriend, conversation_of(kFriend).rows.size() - 1).deleted);
    ASSERT_EQ(record.persists.size(), 1u);
    EXPECT_EQ(record.persists[0].rows.at(0).timestamp, ts);
    ASSERT_EQ(record.pushes.size(), 1u);
    EXPECT_TRUE(record.pushes[0].rows.at(0).deleted);
    ASSERT_EQ(record.sends.size(), 1u);
    const ChatMessage& marker = record.sends[0].message;
    ASSERT_TRUE(marker.control);
    // The marker names its target by timestamp alone and carries no text.
    EXPECT_EQ(marker.control->tag, 1);
    EXPECT_EQ(marker.control->ts, static_cast<std::uint64_t>(ts));
    EXPECT_TRUE(marker.body.empty());
    // Stamps must rise from send to send. The targets go down from 101 to 100 here, so a stamp
    // taken from the target's own timestamp would fail this.
    EXPECT_GT(record.sends[0].stamp, last_stamp);
    last_stamp = record.sends[0].stamp;
    // The whole list is compared, which also fixes the order: the outcome of the send is logged
    // before the tombstone.
    EXPECT_EQ(lines_starting("msg-details:"),
              (std::vector<std::string>{c.line, "msg-details: message tombstoned (deleted-for-everyone)"}));
    EXPECT_TRUE(panel_closed());
    EXPECT_TRUE(asked_delete_redraw());
    // kNoDeleteRequest in the direction field is the idle state; reaching it shows that the
    // request was consumed.
    EXPECT_EQ(app->delete_request.target_outgoing, kNoDeleteRequest);
  }
}

TEST_F(DeleteForEveryone, TheFriendsMessageGoesFromTheFleetOnly) {
  add_row(kFriend, 100, false);
  ask(kFriend, 100, false);
  tick();
  EXPECT_TRUE(row_at(kFriend, 0).deleted);
  EXPECT_EQ(record.pushes.size(), 1u);
  EXPECT_TRUE(record.sends.empty());
  EXPECT_EQ(lines_starting("msg-details:"),
            (std::vector<std::string>{
                "msg-details: their row (or a shared record) \u2014 fleet tombstone only, the friend keeps their copy",
                "msg-details: message tombstoned (deleted-for-everyone)"}));
}

TEST_F(DeleteForEveryone, ASiblingConversationSendsNoMarkerAndNoTheirRowLine) {
  for (bool outgoing : {true, false}) {
    logging::clear_log();
    record = {};
    // Adding the flag gives timestamps 11 and 10, so the second pass cannot hit the row deleted by
    // the first.
    add_row(kSibling, 10 + outgoing, outgoing);
    ask(kSibling, 10 + outgoing, outgoing);
    tick();
    EXPECT_EQ(record.pushes.size(), 1u);
    EXPECT_TRUE(record.sends.empty());
    EXPECT_EQ(lines_starting("msg-details:"),
              std::vector<std::string>{"msg-details: message tombstoned (deleted-for-everyone)"});
  }
}

TEST_F(DeleteForEveryone, ACallRecordTakesItsLinkedRowsAndTheirBlobsAndSendsNoMarker) {
  const auto recording_blob = stored_blob();
  MessageRow& call = add_row(kFriend, 200, true, "");
  call.wave_out = 2;
  MessageRow& recording = add_row(kFriend, 202, true, "");
  // A linked row points at its call through ref_kind and ref_ts, not through its own timestamp:
  // rows 202 and 203 both carry ref_ts 200 and go with the call at 200.
  recording.ref_kind = kCallRecordRef;
  recording.ref_ts = 200;
  recording.file = conversation::RowFile{.file_role = kCallRecordingRole, .file_hash = recording_blob, .file_size = 600};
  MessageRow& text = add_row(kFriend, 203, true, "what we said");
  text.ref_kind = kCallRecordRef;
  text.ref_ts = 200;
  MessageRow& other_call = add_row(kFriend, 301, true, "another call's text");
  other_call.ref_kind = kCallRecordRef;
  // Same ref_kind but another call's time, so this row must survive.
  other_call.ref_ts = 300;
  ask(kFriend, 200, true);
  tick();
  drain_worker();
  const auto& rows = conversation_of(kFriend).rows;
  EXPECT_TRUE(rows[0].deleted && rows[1].deleted && rows[2].deleted);
  EXPECT_FALSE(rows[3].deleted);
  ASSERT_EQ(record.pushes.size(), 2u);
  EXPECT_EQ(record.pushes[0].rows.size(), 2u);  // the linked rows, then the record itself
  EXPECT_EQ(record.pushes[1].rows.at(0).timestamp, 200);
  EXPECT_TRUE(record.sends.empty());
  EXPECT_FALSE(storage::read_whole_blob(*app->services, recording_blob));
}

TEST_F(DeleteForEveryone, AnAttachmentsBlobLeavesTheVault) {
  // The blob is really stored first, so that failing to read it afterwards proves its removal.
  const auto blob = stored_blob();
  MessageRow& picture = add_row(kFriend, 50, true, "");
  picture.file = conversation::RowFile{.file_hash = blob, .file_size = 600, .file_name = "p.png"};
  ask(kFriend, 50, true);
  tick();
  drain_worker();
  EXPECT_TRUE(row_at(kFriend, 0).deleted);
  EXPECT_FALSE(storage::read_whole_blob(*app->services, blob));
}

TEST_F(DeleteForEveryone, OnlyTheRequestedDirectionOfATimestampGoes) {
  add_row(kFriend, 300, true, "mine");
  add_row(kFriend, 300, false, "theirs");
  // Both rows share timestamp 300, so the direction flag alone decides: false picks the second
  // row.
  ask(kFriend, 300, false);
  tick();
  EXPECT_FALSE(row_at(kFriend, 0).deleted);
  EXPECT_TRUE(row_at(kFriend, 1).deleted);
}

TEST_F(DeleteForEveryone, AnUnarmedRequestWaitsAndAnUnknownContactConsumesIt) {
  add_row(kFriend, 100, true);
  // Two ticks pass to show that an unarmed request is neither carried out nor dropped.
  ask(kFriend, 100, true, false);
  tick();
  tick();
  EXPECT_FALSE(row_at(kFriend, 0).deleted);
  EXPECT_EQ(app->delete_request.target_outgoing, 1);
  EXPECT_TRUE(app->message_details.open);

  app->delete_request.armed = true;
  // An id that none of the contacts has. The request is still used up, so it does not stay behind
  // for later ticks.
  app->delete_request.contact_id = base::testing::filled(0x77);
  tick();
  EXPECT_EQ(app->delete_request.target_outgoing, kNoDeleteRequest);
  EXPECT_FALSE(row_at(kFriend, 0).deleted);
  EXPECT_TRUE(app->message_details.open);  // the step ended before the panel
  EXPECT_TRUE(lines_starting("msg-details:").empty());
  EXPECT_TRUE(record.pushes.empty() && record.persists.empty());
}

TEST_F(DeleteForEveryone, AnAlreadyDeletedTargetIsNotPersistedOrSentAgain) {
  MessageRow& gone = add_row(kFriend, 100, true);
  gone.deleted = true;
  ask(kFriend, 100, true);
  tick();
  EXPECT_TRUE(record.persists.empty());
  EXPECT_TRUE(record.sends.empty());
  EXPECT_TRUE(panel_closed());
}

TEST_F(DeleteForEveryone, LinkedRowsOfAnAlreadyDeletedCallRecordAreStoredToo) {
  MessageRow& call = add_row(kFriend, 200, true, "");
  call.wave_out = 2;
  // The record is a tombstone already while its text row is live. Only the row that changes, 203,
  // may appear in the push and the persist.
  call.deleted = true;
  MessageRow& text = add_row(kFriend, 203, true, "came back after the call was deleted");
  text.ref_kind = kCallRecordRef;
  text.ref_ts = 200;
  ask(kFriend, 200, true);
  tick();
  EXPECT_TRUE(row_at(kFriend, 1).deleted);
  ASSERT_EQ(record.pushes.size(), 1u);
  ASSERT_EQ(record.persists.size(), 1u);  // a restart must not bring the row back
  ASSERT_EQ(record.persists[0].rows.size(), 1u);
  EXPECT_EQ(record.persists[0].rows[0].timestamp, 203);
  EXPECT_TRUE(record.sends.empty());
  // No tombstone line is logged, since the requested record itself did not change.
  EXPECT_TRUE(lines_starting("msg-details:").empty());
}

}  // namespace
}  // namespace qorvat::ui
