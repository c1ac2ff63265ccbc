// One summary alert for a batch of unseen rows of one conversation.

#include "conversation_app_testing.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/platform/notification.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/app/messaging/row_batch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/pair.hpp"

namespace qorvat::testing {
namespace {

// Hands notify_row_batch a list of row times and checks what comes of it: the returned summary
// text, the NOTIFY line, the notified marks on the conversation's rows and the target the platform
// keeps. The times are the sole link between batch and rows, so a time may match several rows or
// none. The fixture switches off the process-wide window_focused flag and restores it afterwards,
// since later tests in the same process would otherwise inherit the change.
class RowBatch : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    focused_ = platform::window_focused.load();
    platform::window_focused = false;  // nobody looks: the platform keeps targets
  }
  void TearDown() override {
    platform::window_focused = focused_;
    ConversationAppTest::TearDown();
  }
  std::size_t conversation_index() {
    conversation_of(kFriend);
    return *ui::find_conversation_by_token(app->conversations, conversation_of(kFriend).token);
  }
  bool focused_ = true;
};

TEST_F(RowBatch, AnEmptyBatchDoesNothing) {
  add_row(kFriend, 10, false);
  EXPECT_EQ(ui::notify_row_batch(*app, kFriend, conversation_index(), {}), "");
  EXPECT_TRUE(lines_starting("NOTIFY:").empty());
  EXPECT_FALSE(conversation_of(kFriend).rows[0].notified);
}

TEST_F(RowBatch, OneAlertNamesTheFirstRowAndMarksEveryRowOfTheBatch) {
  add_row(kFriend, 10, false);
  add_row(kFriend, 20, false);
  add_row(kFriend, 20, false, "same time");
  add_row(kFriend, 30, false);
  // The order is the batch's own: 20 comes first and becomes the target although row 10 is older.
  // Both rows at 20 are marked, and 99, which fits no row, is passed over.
  const std::vector<std::int64_t> times = {20, 10, 99};
  ui::notify_row_batch(*app, kFriend, conversation_index(), times);
  const auto& rows = conversation_of(kFriend).rows;
  EXPECT_TRUE(rows[0].notified);
  EXPECT_TRUE(rows[1].notified);
  EXPECT_TRUE(rows[2].notified);
  EXPECT_FALSE(rows[3].notified);
  std::uint8_t first[8];
  // The target is the hash of the time as eight little-endian bytes, here 20 followed by seven
  // zeros.
  base::store_u64_le(first, 20);
  EXPECT_EQ(platform::notification_target(), primitives::blake3(base::ByteView(first, 8)));
}

TEST_F(RowBatch, AContactWithoutANameIsNamedByItsPseudonymWords) {
  const std::vector<std::int64_t> times = {1};
  ui::notify_row_batch(*app, kFriend, 99, times);  // past the conversations: nothing marked
  EXPECT_EQ(lines_starting("NOTIFY:"),
            std::vector<std::string>{"NOTIFY: batch of 1 undischarged row(s) from " +
                                     zemk::pseudonym_words(app->contacts[kFriend].id) + " \u2014 one summary alert"});
  app->contacts[kFriend].published_name = "Ana";
  ui::notify_row_batch(*app, kFriend, 99, times);
  EXPECT_EQ(lines_starting("NOTIFY:").back(), "NOTIFY: batch of 1 undischarged row(s) from Ana \u2014 one summary alert");
}

TEST_F(RowBatch, TheAlertCountsInTheDisplayBase) {
  const std::vector<std::int64_t> one = {5};
  EXPECT_EQ(ui::notify_row_batch(*app, kFriend, conversation_index(), one), text::format_count(1) + " new message");
  std::vector<std::int64_t> twelve(12);
  // No rows were added for these times, so the text counts the entries of the batch. Twelve is one
  // dozen and nothing over, which is why it cannot read as 12.
  for (std::size_t i = 0; i < twelve.size(); ++i) twelve[i] = static_cast<std::int64_t>(i);
  const std::string text = ui::notify_row_batch(*app, kFriend, conversation_index(), twelve);
  EXPECT_EQ(text, text::format_count(12) + " new messages");
  EXPECT_NE(text, "12 new messages");  // dozenal by default
}

}  // namespace
}  // namespace qorvat::testing
