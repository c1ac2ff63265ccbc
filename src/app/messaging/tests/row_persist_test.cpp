// Which conversations reach the message persist writer: never a sibling's,
// never one whose stored rows were not merged in (a late hydration merges
// them first), and every refusal answers the rows waiting on it with its
// reason. And the 13-byte state record, coalesced per conversation.

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

// Follows a persist request from the rows in memory to the vault and back. The fixture puts
// route_conversation_rows behind the persist_rows hook, so the real routing decides whether a
// write starts. Signals are the times of rows that wait for the outcome; an answer returns them
// with no error or with a reason. Writers run in the background, so answers() has to drain them
// before stored_times() is read. That one loads into a new conversation built from the
// participants, and so shows the disk and not the memory.
class RowPersist : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    install_routing();
  }
  void install_routing() {
    // The span of rows is ignored: routing finds the conversation by contact index and takes the
    // rows from there, which is why persist() can pass an empty one.
    app->messaging.persist_rows = [](ui::AppState& a, std::size_t contact, std::span<const MessageRow>,
                                     std::vector<std::uint64_t> signals) {
      ui::route_conversation_rows(a, contact, std::move(signals));
    };
  }
  void persist(std::size_t contact, std::vector<std::uint64_t> signals) {
    ui::persist_conversation_rows(*app, contact, {}, std::move(signals));
  }
  // Waits for the writers, then the answers that came back.
  std::vector<qorvat::app::PersistDone> answers() {
    EXPECT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    return app->message_writer.take_done();
  }
  // The friend's rows as the next start loads them.
  std::vector<std::int64_t> stored_times() {
    auto c = conversation::Conversation::from_participants(conversation_of(kFriend).participants);
    EXPECT_TRUE(storage::load_conversation_rows(c, h.vault));
    std::vector<std::int64_t> out;
    for (const auto& r : c.rows) out.push_back(r.timestamp);
    return out;
  }
};

TEST_F(RowPersist, ARefusedWriteAnswersItsSignalsWithTheReason) {
  const struct {
    const char* what;
    std::function<void(ui::QorvatApp&)> arrange;
    std::size_t contact;
    const char* line;
    const char* reason;
    bool names_conversation;  // else the answer's token is all zero
  } cases[] = {
      {"vault closed", [](ui::QorvatApp& a) { a.services->cache_store_for_identity(nullptr, filled(5)); }, kFriend,
       "STORAGE: message persist SKIPPED \u2014 no storage (vault not open)", "vault not open", true},
      {"index past the contacts", [](ui::QorvatApp&) {}, 7,
       "STORAGE: message persist SKIPPED \u2014 no conversation object resolves for contact index 7 (rows live in "
       "RAM only until this is fixed)",
       "no conversation object resolves", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases spoil the app, the first by taking its store away, so each starts from a newly
    // opened vault with the hook installed again.
    open_vault();
    install_routing();
    add_row(kFriend, 10);
    c.arrange(*app);
    logging::clear_log();
    persist(c.contact, {10});
    EXPECT_EQ(lines_starting("STORAGE: message persist"), std::vector<std::string>{c.line});
    const auto done = answers();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].signals, std::vector<std::uint64_t>{10});
    EXPECT_EQ(done[0].error, c.reason);
    EXPECT_EQ(done[0].token, c.names_conversation ? conversation_of(kFriend).token : conversation::Id32{});
  }
}

TEST_F(RowPersist, ASiblingConversationIsNeverWritten) {
  add_row(kSibling, 10);
  persist(kSibling, {});
  EXPECT_TRUE(lines_starting("STORAGE:").empty());
  // The "2 row(s)" in the line counts the signals, as the conversation holds a single row. Without
  // signals the skip is silent; with them it is logged, but no answer is queued in either case.
  persist(kSibling, {10, 11});
  EXPECT_EQ(lines_starting("STORAGE:"),
            std::vector<std::string>{"STORAGE: signalled persist on a SIBLING conversation (2 row(s)) \u2014 bridge "
                                     "rows are ephemeral by policy; rows stay faint"});
  EXPECT_TRUE(answers().empty());
}

TEST_F(RowPersist, LateHydrationMergesTheStoredRowsUnderTheOnesInMemory) {
  add_row(kFriend, 10, true, "a");
  add_row(kFriend, 20, false, "b");
  persist(kFriend, {});
  (void)answers();
  ASSERT_EQ(stored_times(), (std::vector<std::int64_t>{10, 20}));

  // The next start: the conversation is made before the vault could load it.
  open_vault();
  install_routing();
  auto c = ui::materialize_conversation(*app, kFriend);
  ASSERT_NE(c, nullptr);
  // Together with the emptied rows this is the state of a conversation made too early: nothing
  // loaded, and a flag that says so.
  c->hydrated = false;
  c->rows.clear();
  add_row(kFriend, 20, false, "b");  // also on disk
  add_row(kFriend, 30, false, "c");
  logging::clear_log();
  persist(kFriend, {30});
  EXPECT_EQ(lines_starting("STORAGE: late hydration"),
            std::vector<std::string>{"STORAGE: late hydration merged 2 disk row(s) under the RAM rows for "
                                     "conversation " +
                                     base::to_hex(base::ByteView(c->token).first(4))});
  EXPECT_TRUE(c->hydrated);
  std::vector<std::int64_t> in_memory;
  for (const auto& r : c->rows) in_memory.push_back(r.timestamp);
  // Two rows from disk and two in memory make three, since the row at 20 is in both and is kept
  // once; the merged rows also come out in time order.
  EXPECT_EQ(in_memory, (std::vector<std::int64_t>{10, 20, 30}));
  const auto done = answers();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].error);
  EXPECT_EQ(stored_times(), (std::vector<std::int64_t>{10, 20, 30}));
}

TEST_F(RowPersist, AConversationThatCannotBeLoadedIsNeverWritten) {
  add_row(kFriend, 10);
  persist(kFriend, {});
  (void)answers();
  auto* c = ui::conversation_for_contact(*app, kFriend);
  c->hydrated = false;
  add_row(kFriend, 20);
  // One fault for each kind of read request, so that the load fails whichever of them it uses and
  // the conversation stays unhydrated.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::query_flag, "unreadable"));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "unreadable"));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get_many, "unreadable"));
  logging::clear_log();
  persist(kFriend, {20});
  EXPECT_FALSE(c->hydrated);
  EXPECT_EQ(lines_starting("STORAGE: message persist REFUSED").size(), 1u);
  const auto done = answers();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].error, "conversation not hydrated");
  EXPECT_EQ(done[0].token, c->token);
}

TEST_F(RowPersist, ByTokenHydratesAndWritesWithoutSignals) {
  add_row(kFriend, 10);
  auto* c = ui::conversation_for_contact(*app, kFriend);
  ui::persist_conversation_by_token(*app, c->token);
  // A write without signals gives no answer, but the call is still needed: it waits for the writer
  // before the stored rows are read.
  EXPECT_TRUE(answers().empty());
  EXPECT_EQ(stored_times(), std::vector<std::int64_t>{10});
  logging::clear_log();
  ui::persist_conversation_by_token(*app, filled(0x44));
  EXPECT_EQ(lines_starting("STORAGE: message persist SKIPPED"),
            std::vector<std::string>{"STORAGE: message persist SKIPPED \u2014 no conversation 44444444 (rows live in "
                                     "RAM only)"});
}

TEST_F(RowPersist, TheStateRecordIsThirteenBytesAndTheNewestWins) {
  conversation::Conversation& c = conversation_of(kFriend);
  // The index comes from the distance to the first element, so it holds only while no conversation
  // is added or removed.
  const std::size_t index = static_cast<std::size_t>(&c - app->conversations.data());
  const auto key = storage::entry_key(storage::entry_names::conv_state, c.token);
  const auto stored = [&] {
    EXPECT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    auto v = h.vault->get(key);
    return v && *v ? **v : base::Bytes{};
  };
  c.unread = 3;
  ui::persist_conv_state(*app, index);
  // Four bytes of unread count, eight of hist_oldest and one of flags, the numbers little-endian:
  // 3 becomes 3, 0, 0, 0. Without a history the last nine bytes are zero.
  EXPECT_EQ(stored(), (base::Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  c.history.emplace();
  c.history->hist_oldest = 0x0102030405060708;
  c.history->hist_complete = true;
  // Three changes in quick succession for one conversation; the record read afterwards has to hold
  // the last count, 7, whether or not 5 and 6 were written.
  for (std::uint32_t u : {5u, 6u, 7u}) {
    c.unread = u;
    ui::persist_conv_state(*app, index);
  }
  EXPECT_EQ(stored(), (base::Bytes{7, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 3}));

  ui::persist_conv_state(*app, app->conversations.size());  // past the list: nothing
}

}  // namespace
}  // namespace qorvat::testing
