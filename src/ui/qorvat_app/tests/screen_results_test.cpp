// The tick's intake of what screens and the render queue: attachment requests,
// the redraw flag, attachment file results and the save answer.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Each test fills a queue, flag or channel of the app, runs a tick and looks at what the tick took
// out and left behind.
class ScreenResults : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    // Requests are recorded here instead of being sent, with the contact's index that the tick
    // worked out.
    app->attachment_requester = [this](AppState&, std::size_t contact, const AttachRequest& r) {
      requests.emplace_back(contact, r);
    };
  }
  bool asked(std::uint32_t code) const { return std::ranges::find(app->redraw_asks, code) != app->redraw_asks.end(); }
  // One handle to three bytes of value v, so a test can tell two lists apart by their first byte.
  static FileHandles handles(std::uint8_t v) { return {std::make_shared<const base::Bytes>(3, v)}; }

  std::vector<std::pair<std::size_t, AttachRequest>> requests;
};

TEST_F(ScreenResults, AttachmentRequestsGoOncePerBlobToTheMatchingContact) {
  const AttachRequest to_sibling{filled(0xA2), filled(0x01)};
  const AttachRequest removed{filled(0x99), filled(0x02)};
  // The first key picks the contact and the second names the blob. Of these three entries one
  // request remains: the repeat is dropped, and 0x99 matches no contact.
  app->attach_request_queue = {to_sibling, removed, to_sibling};
  tick();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, kSibling);
  EXPECT_EQ(requests[0].second, to_sibling);
  EXPECT_TRUE(app->attach_request_queue.empty());
  EXPECT_FALSE(app->blob_fetch_set.contains(filled(0x02))) << "a pair without its contact is dropped";

  // The second entry pairs the same blob with another contact key. Neither goes out, because the
  // blob alone decides whether it was already requested.
  app->attach_request_queue = {to_sibling, AttachRequest{filled(0xA1), filled(0x01)}};
  tick();
  EXPECT_EQ(requests.size(), 1u) << "a blob is requested once per run";
}

TEST_F(ScreenResults, WithoutContactsTheQueueIsEmptiedUnasked) {
  app->contacts.clear();
  app->attach_request_queue = {AttachRequest{filled(0xA1), filled(0x01)}};
  tick();
  EXPECT_TRUE(app->attach_request_queue.empty());
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(app->blob_fetch_set.empty());
}

TEST_F(ScreenResults, TheRedrawFlagMarksARedrawWithoutAnAsk) {
  // This tick gets the redraws of the start out of the way, so that what is seen below comes from
  // the flag.
  tick();
  app->needs_redraw = false;
  app->redraw_asks.clear();
  app->redraw_flag = 4;
  tick();
  EXPECT_EQ(app->redraw_flag, 0u);
  EXPECT_TRUE(app->needs_redraw);
  EXPECT_TRUE(app->redraw_asks.empty());
}

TEST_F(ScreenResults, ALaterFileResultForAHashReplacesTheEarlier) {
  auto [tx, rx] = base::channel<FileResult>();
  app->file_result_channel.emplace(std::move(rx));
  FileHandles first = handles(1);
  // Taken before the list is moved into the channel; it expires once no copy of the first list is
  // left.
  std::weak_ptr<const base::Bytes> first_piece = first[0];
  ASSERT_TRUE(tx.send(FileResult{filled(0x0F), std::move(first)}));
  ASSERT_TRUE(tx.send(FileResult{filled(0x0F), handles(2)}));
  ASSERT_TRUE(tx.send(FileResult{filled(0x1F), handles(3)}));
  // One tick empties the channel: three results for two hashes leave two entries, and 0x0F holds
  // the later value 2.
  EXPECT_TRUE(tick());
  ASSERT_EQ(app->file_results.size(), 2u);
  EXPECT_EQ((*app->file_results.at(filled(0x0F))[0])[0], 2);
  EXPECT_TRUE(first_piece.expired()) << "the earlier list is released";
  EXPECT_TRUE(asked(redraw_code::kFileResults));
  EXPECT_TRUE(app->file_result_channel);

  { auto gone = std::move(tx); }
  // With the sender gone the channel is closed. The tick drops the receiver but keeps the results
  // already taken in.
  tick();
  EXPECT_FALSE(app->file_result_channel);
  EXPECT_EQ(app->file_results.size(), 2u);
}

TEST_F(ScreenResults, ASaveAnswerStaysUntilTheNextScreenChange) {
  app->screen = Screen::ready();
  tick();
  auto [tx, rx] = base::channel<std::optional<std::string>>();
  app->save_channel.emplace(std::move(rx));
  // If this old screen survived the answer, the next tick would find it different from Ready and
  // remove the new notice at once.
  app->notice_screen = Screen::settings(2);  // left by an earlier notice
  tick();
  EXPECT_TRUE(app->save_channel) << "no answer yet";
  ASSERT_TRUE(tx.send(std::optional<std::string>("/home/me/photo.jpg")));
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->save_channel);
  EXPECT_EQ(app->status_notice, std::optional<std::string>("saved \u2192 /home/me/photo.jpg"));
  EXPECT_TRUE(asked(redraw_code::kSaveResult));
  tick();
  tick();
  EXPECT_TRUE(app->status_notice) << "the same screen keeps it";
  app->screen = Screen::settings(1);
  tick();
  EXPECT_FALSE(app->status_notice);
}

TEST_F(ScreenResults, AFailedOrDeadSaveSaysSo) {
  for (bool dead : {false, true}) {
    auto [tx, rx] = base::channel<std::optional<std::string>>();
    app->save_channel.emplace(std::move(rx));
    if (dead) {
      auto gone = std::move(tx);
    } else {
      // An empty optional reports a failed save; a sender destroyed without an answer has to end
      // in the same notice.
      ASSERT_TRUE(tx.send(std::nullopt));
    }
    tick();
    EXPECT_EQ(app->status_notice, std::optional<std::string>("save failed \u2014 see the log"));
    EXPECT_FALSE(app->save_channel);
    // Cleared so that the second round cannot pass on the text of the first.
    app->status_notice.reset();
  }
}

}  // namespace
}  // namespace qorvat::ui
