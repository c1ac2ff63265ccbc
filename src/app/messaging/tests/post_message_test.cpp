// Posting a chat message: its stamp, its row, the staged attachment, the
// persist and the queued wire half, over the application of
// ConversationAppTest (recorders in the messaging seams).

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;

// These tests call post_message under a program time they set themselves and look at the places a
// post can end up: the conversation's rows, the persist seam, the queue of waiting sends and the
// recorded immediate sends. SetUp replaces the persist seam with one that also keeps the signals,
// while the sends are recorded by the base fixture. Each test checks the places that must stay
// empty as well as those that fill.
class PostMessage : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    // Far above every stamp handed out so far in this process.
    base_time = conversation::next_message_stamp(0) + 1'000'000'000;
    // Reads program_now at each call, so a test moves the time by assigning the member.
    app->program_time = [this] { return program_now; };
    program_now = base_time;
    auto* signals = &persist_signals;
    app->messaging.persist_rows = [signals](AppState&, std::size_t contact, std::span<const MessageRow> rows,
                                            std::vector<std::uint64_t> s) {
      // The span is only borrowed for the call, so the rows are copied before they are kept.
      signals->push_back({contact, {rows.begin(), rows.end()}, std::move(s)});
    };
  }

  // Each call builds an equal value, so a test can stage one and compare against a fresh one after
  // the post has taken it.
  static StagedAttachment attachment() {
    StagedAttachment a;
    a.preview = {1, 2, 3};
    a.attachment = conversation::RowAttachment{.attach_kind = 2};
    a.file = conversation::RowFile{.file_role = 0, .file_hash = testing::filled(0x77), .file_size = 600};
    return a;
  }

  // Gives the first row with that time, or null. The pointer goes into the row vector, so a later
  // post to the same conversation may leave it dangling.
  const MessageRow* row_at(std::size_t contact, std::int64_t ts) {
    for (const MessageRow& r : conversation_of(contact).rows) {
      if (r.timestamp == ts) return &r;
    }
    return nullptr;
  }

  struct Persist {
    std::size_t contact;
    std::vector<MessageRow> rows;
    std::vector<std::uint64_t> signals;
  };
  std::vector<Persist> persist_signals;
  std::int64_t base_time = 0;
  std::int64_t program_now = 0;
};

TEST_F(PostMessage, AFriendsPostIsARowAStoreAndAQueuedSend) {
  app->staged_attachment = attachment();
  app->tick_count = 41;
  // The last three arguments are the send-now flag, the reference kind and the reference time;
  // here the post is queued and refers to nothing.
  ASSERT_TRUE(post_message(*app, kFriend, "see https://example.org now", false, 0, 0));

  const MessageRow* row = row_at(kFriend, base_time);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->content, "see https://example.org now");
  EXPECT_TRUE(row->is_outgoing);
  EXPECT_FALSE(row->delivered);
  EXPECT_TRUE(row->notified);
  ASSERT_EQ(row->marks.size(), 1u);
  // The link begins after "see ", which is four bytes long.
  EXPECT_EQ(row->marks[0].start, 4u);
  EXPECT_EQ(row->attach_pv, (base::Bytes{1, 2, 3}));
  EXPECT_EQ(row->attachment, attachment().attachment);
  EXPECT_EQ(row->file, attachment().file);
  EXPECT_FALSE(app->staged_attachment) << "the post takes the staged attachment";

  ASSERT_EQ(persist_signals.size(), 1u);
  EXPECT_EQ(persist_signals[0].contact, kFriend);
  // A friend's row asks for no signal when stored, unlike a row in a conversation with nobody
  // else, which names its own time.
  EXPECT_TRUE(persist_signals[0].signals.empty());

  ASSERT_EQ(app->queued_sends.size(), 1u);
  const QueuedSend& q = app->queued_sends[0];
  EXPECT_EQ(q.text, "see https://example.org now");
  EXPECT_EQ(q.contact_id, app->contacts[kFriend].id);
  EXPECT_EQ(q.timestamp, base_time);
  EXPECT_EQ(q.queued_tick, 41u);
  EXPECT_TRUE(record.sends.empty()) << "the wire half waits for the refold step";
}

TEST_F(PostMessage, LabelledLinksAreTheOnesHandedInAndNoOthers) {
  // "example.org/a" is what the compose box shows for the link it labelled.
  const std::string text = "read example.org/a now";
  // "read " takes five bytes and "example.org/a" thirteen, so the mark covers exactly the shown
  // label, while its text holds the full target.
  const conversation::RowMark label{.kind = 1, .start = 5, .len = 13, .text = "https://example.org/a"};
  ASSERT_TRUE(post_message(*app, kFriend, text, false, 0, 0, std::nullopt, std::span(&label, 1)));
  const MessageRow* labelled = row_at(kFriend, base_time);
  ASSERT_NE(labelled, nullptr);
  ASSERT_EQ(labelled->marks.size(), 1u);
  EXPECT_EQ(labelled->marks[0], label);
  ASSERT_EQ(labelled->links.size(), 1u);
  // The link leads to the text of the mark, not to the shorter label seen in the row.
  EXPECT_EQ(labelled->links[0].target, "https://example.org/a");

  // Any other post (a reaction, a notice) carries only what its own text holds.
  program_now = base_time + 1'000;
  // The same text without the label: it has no scheme, so nothing in it is taken for a link, and a
  // label kept from the post before would show up here.
  ASSERT_TRUE(post_message(*app, kFriend, text, false, 0, 0));
  const MessageRow* plain = row_at(kFriend, base_time + 1'000);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->content, text);
  EXPECT_TRUE(plain->marks.empty());
  EXPECT_TRUE(plain->links.empty());
}

TEST_F(PostMessage, StampsStayStrictlyIncreasingWhenTheProgramTimeStandsOrGoesBack) {
  ASSERT_TRUE(post_message(*app, kFriend, "one", false, 0, 0));
  ASSERT_TRUE(post_message(*app, kFriend, "two", false, 0, 0));  // the same program time
  program_now = base_time - 5'000;                                // a clock that went back
  // The time is now 5000 below the first stamp, yet the post must still sort after "two", so it
  // gets the last stamp plus one.
  ASSERT_TRUE(post_message(*app, kFriend, "three", false, 0, 0));
  program_now = base_time + 100;
  ASSERT_TRUE(post_message(*app, kFriend, "four", false, 0, 0));

  std::vector<std::int64_t> stamps;
  for (const QueuedSend& q : app->queued_sends) stamps.push_back(q.timestamp);
  // A stamp is the program time if that lies above the last stamp, else the last stamp plus one:
  // base, then +1 for the standing time, +2 for the time gone back, and +100 taken as it is.
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{base_time, base_time + 1, base_time + 2, base_time + 100}));
}

TEST_F(PostMessage, SendNowGoesStraightToTheSendAndLeavesTheQueueAndTheAttachment) {
  app->staged_attachment = attachment();
  const std::size_t rows_before = conversation_of(kFriend).rows.size();
  // The result of an immediate post is that of the send, so both answers are tried.
  for (const bool accepted : {true, false}) {
    record.send_ok = accepted;
    EXPECT_EQ(post_message(*app, kFriend, "now", true, 1, 77), accepted);
  }
  // The refused send is recorded too: it was tried once and then neither queued nor repeated.
  ASSERT_EQ(record.sends.size(), 2u);
  EXPECT_EQ(record.sends[0].message.body, "now");
  EXPECT_EQ(record.sends[0].message.ref_kind, 1);
  EXPECT_EQ(record.sends[0].message.ref_ts, 77);
  EXPECT_EQ(record.sends[0].stamp, base_time);
  EXPECT_TRUE(app->queued_sends.empty());
  // An immediate post leaves the staged attachment for a later one, and it adds no row and stores
  // nothing.
  EXPECT_EQ(app->staged_attachment, attachment());
  EXPECT_EQ(conversation_of(kFriend).rows.size(), rows_before);
  EXPECT_TRUE(persist_signals.empty());
}

TEST_F(PostMessage, OnlyReferenceKindsTwoAndThreeKeepTheViewValue) {
  struct Case {
    std::uint8_t ref_kind;
    std::uint32_t after;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 9}, Case{3, 9}, Case{4, 0}}) {
    // Set anew for each case, since a kind that clears the value would otherwise leave 0 for the
    // next one, and kinds 2 and 3 could not show that they keep 9.
    conversation_of(kFriend).view_value = 9;
    ASSERT_TRUE(post_message(*app, kFriend, "r", false, c.ref_kind, 5));
    EXPECT_EQ(conversation_of(kFriend).view_value, c.after) << int(c.ref_kind);
  }
}

TEST_F(PostMessage, AConversationWithNobodyElseStoresTheRowWithItsTimeAsTheOneSignal) {
  // With no other participant there is nobody to send to, so the post ends at the local store.
  app->contacts[kSibling].sibling_participant_count = 0;
  app->staged_attachment = attachment();
  ASSERT_TRUE(post_message(*app, kSibling, "note to self", false, 0, 0));

  const MessageRow* row = row_at(kSibling, base_time);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->content, "note to self");
  EXPECT_EQ(row->file, attachment().file);
  EXPECT_FALSE(app->staged_attachment);
  ASSERT_EQ(persist_signals.size(), 1u);
  // Nothing is queued or sent here, so the answer to the store is the only one this row can get;
  // the signal carries the row's stamp to find it again.
  EXPECT_EQ(persist_signals[0].signals, (std::vector<std::uint64_t>{static_cast<std::uint64_t>(base_time)}));
  EXPECT_TRUE(app->queued_sends.empty());
  EXPECT_TRUE(record.sends.empty());
}

// Empty text is no reason to refuse: the row and the queued send both exist, with empty content.
TEST_F(PostMessage, AnEmptyTextPostsAnEmptyRow) {
  ASSERT_TRUE(post_message(*app, kFriend, "", false, 0, 0));
  const MessageRow* row = row_at(kFriend, base_time);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->content, "");
  EXPECT_TRUE(row->marks.empty());
  ASSERT_EQ(app->queued_sends.size(), 1u);
  EXPECT_EQ(app->queued_sends[0].text, "");
}

TEST_F(PostMessage, AFailedPostChangesNothingAndKeepsTheStagedAttachment) {
  struct Case {
    const char* what;
    std::function<void(QorvatApp&)> arrange;
    std::size_t contact;
  };
  const std::vector<Case> cases = {
      {"index past the contacts", [](QorvatApp&) {}, 7},
      {"no party id for a friend", [](QorvatApp& a) { a.identity.user_identity_seed.reset(); }, kFriend},
      {"no party id with nobody else",
       [](QorvatApp& a) {
         // A count of zero leads the post down the store-only path, which needs the fleet party id
         // cleared on the next line.
         a.contacts[kSibling].sibling_participant_count = 0;
         a.identity.fleet_party_id.reset();
       },
       kSibling},
      {"no conversation with nobody else",
       [](QorvatApp& a) {
         a.contacts[kSibling].sibling_participant_count = 0;
         // Makes the lookup of the conversation fail after the party id was found, a later failure
         // than in the cases above.
         a.post_conversation = [](AppState&, std::size_t) -> conversation::Conversation* { return nullptr; };
       },
       kSibling},
  };
  for (const Case& c : cases) {
    open_vault();
    // Set again after open_vault, as each case starts over and must not inherit what the last
    // one's arrange took away.
    app->program_time = [this] { return program_now; };
    app->staged_attachment = attachment();
    c.arrange(*app);
    // Counted after arrange, so a difference can only come from the post itself.
    const std::size_t conversations = app->conversations.size();
    EXPECT_FALSE(post_message(*app, c.contact, "lost?", false, 0, 0)) << c.what;
    // The attachment may leave the staging place only once nothing can fail any more, or the user
    // would lose it with the refused post.
    EXPECT_EQ(app->staged_attachment, attachment()) << c.what;
    EXPECT_TRUE(app->queued_sends.empty()) << c.what;
    EXPECT_EQ(app->conversations.size(), conversations) << c.what;
    EXPECT_TRUE(record.persists.empty()) << c.what;
  }
}

}  // namespace
}  // namespace qorvat::ui
