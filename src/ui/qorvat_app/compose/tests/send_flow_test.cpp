// A typed message through the program: the compose box's send stores the row,
// the gate and the pipeline post its encryption on the braid worker, the drain
// commits it, and the frame reaches the network channel only once the chains
// holding its lane position are on disk; never after a failed write, and the
// quit waits for it.

#include <latch>

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "qorvat/app/messaging/acks.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "send_testing.hpp"

namespace qorvat::testing {
namespace {

class SendFlow : public SendTest {
 protected:
  void SetUp() override {
    SendTest::SetUp();
    open_conversation_of(kFriend);
  }
  // Types `text` and presses send, as the compose box does; the pump's
  // refold step hands it to the send.
  bool type_and_send(std::string_view text) {
    app->compose_box->clear();
    app->compose_box->set_text(text, renderer);
    if (!ui::send_compose_text(*app)) return false;
    EXPECT_EQ(app->queued_sends.size(), 1u) << "the send waits for the refold step";
    run_refold();
    return true;
  }
  const MessageRow& last_row() { return conversation_of(kFriend).rows.back(); }
};

TEST_F(SendFlow, ATypedRowLeavesOnlyAfterItsChainsAreStored) {
  ASSERT_TRUE(type_and_send("hi there"));
  const std::int64_t stamp = last_row().timestamp;
  EXPECT_EQ(last_row().content, "hi there");
  EXPECT_TRUE(app->braid_in_flight.contains(filled(kSendFriendship)));
  ASSERT_TRUE(chains().our_label);
  EXPECT_TRUE(sent().empty());

  settle_braid();
  tick();  // the program's tick: the pump's drain commits the encryption
  ASSERT_EQ(chains().pending_rows.size(), 1u);
  const types::PendingRow pending = chains().pending_rows[0];
  EXPECT_EQ(pending.orven_time, stamp);
  const std::uint64_t position = *types::position_of(chains(), *chains().our_label);

  app->on_terminate();  // the quit waits for the chains write and the frame it releases
  const auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].stored_position, position) << "the frame left before its lane position was on disk";
  const auto& r = out[0].request;
  EXPECT_EQ(r.data, pending.ciphertext);
  EXPECT_EQ(r.tok, token);
  EXPECT_EQ(r.lane, *chains().our_label);
  EXPECT_EQ(r.recipient_key, filled(kSendFriendDevice));
  EXPECT_EQ(r.addr, network::SocketAddr::v4({203, 0, 113, 9}, 4383));
  EXPECT_EQ(r.orven_time, static_cast<std::uint64_t>(stamp));
}

// The program's own seams send through the gate, flush held rows and route rows.
struct SendSeams : base::testing::SandboxTest {};

TEST_F(SendSeams, TheProgramSendsThroughTheGate) {
  base::ManualClock clock;
  auto app = make_test_app(services_with_keys(clock));
  using Send = bool (*)(ui::AppState&, std::size_t, const ui::ChatMessage&);
  using Flush = void (*)(ui::AppState&, std::size_t);
  ASSERT_NE(app->messaging.send.target<Send>(), nullptr);
  EXPECT_EQ(*app->messaging.send.target<Send>(), &ui::send_through_gate);
  ASSERT_NE(app->messaging.flush_held.target<Flush>(), nullptr);
  EXPECT_EQ(*app->messaging.flush_held.target<Flush>(), &ui::flush_held_messages);
  EXPECT_TRUE(app->messaging.persist_rows);
}

TEST_F(SendFlow, AFailedChainsWriteNeverSendsTheFrame) {
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  ASSERT_TRUE(type_and_send("lost?"));
  commit_all();
  EXPECT_EQ(chains().pending_rows.size(), 1u);
  app->on_terminate();
  EXPECT_TRUE(sent().empty());
}

TEST_F(SendFlow, ARowTypedWhileItsFriendshipEncryptsLeavesThroughTheCommitsFlush) {
  ASSERT_TRUE(type_and_send("first"));
  const std::int64_t first = last_row().timestamp;
  ASSERT_TRUE(type_and_send("second"));
  const std::int64_t second = last_row().timestamp;
  EXPECT_EQ(lines_starting("CHAT: braid encrypt already in flight").size(), 1u);
  EXPECT_EQ(lines_starting("CHAT: no local chain \u2014 fleet-forwarded").size(), 1u);

  settle_braid();
  // The worker waits, so the second encryption cannot finish within this drain.
  std::latch go(1);
  ASSERT_TRUE(app->braid_worker.post([&go] { go.wait(); }));
  ui::check_status_updates(*app);  // the first commits; its flush re-offers both and encrypts the second
  go.count_down();
  EXPECT_EQ(chains().pending_rows.size(), 1u);
  EXPECT_TRUE(app->braid_in_flight.contains(filled(kSendFriendship)));
  EXPECT_EQ(lines_starting("CHAT: chain ready"),
            std::vector<std::string>{"CHAT: chain ready \u2014 flushed 2/2 held message(s)"});
  commit_all();
  ASSERT_EQ(chains().pending_rows.size(), 2u);
  EXPECT_FALSE(app->braid_in_flight.contains(filled(kSendFriendship)));

  app->on_terminate();
  const auto out = sent();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].request.orven_time, static_cast<std::uint64_t>(first));
  EXPECT_EQ(out[1].request.orven_time, static_cast<std::uint64_t>(second));
  EXPECT_EQ(out[1].request.prev, chains().pending_rows[0].msg_hp) << "the second chains to the first";
}

// As a new user meets it: a message typed before the friendship can send is
// kept, and goes out once the chains are there.
TEST_F(SendFlow, AMessageTypedBeforeTheFriendshipCanSendWaitsAndGoesOutOnceReady) {
  types::Contact& f = app->contacts[kFriend];
  f.clutch_state = types::ClutchState::Pending;
  f.chain_woven = true;
  app->friendships.clear();
  ASSERT_TRUE(type_and_send("are you there?"));
  const std::int64_t stamp = last_row().timestamp;
  EXPECT_EQ(lines_starting("CHAT: cannot send"),
            std::vector<std::string>{"CHAT: cannot send \u2014 CLUTCH not complete"});
  EXPECT_TRUE(app->compose_box->text().empty());
  EXPECT_TRUE(ui::is_held_row(last_row()));
  commit_all();
  EXPECT_TRUE(sent().empty());

  // The ceremony completes and its adoption flushes the held rows.
  f.clutch_state = types::ClutchState::Complete;
  app->friendships.emplace_back(filled(kSendFriendship), friend_chains(token));
  ui::flush_held(*app, kFriend);
  commit_all();
  app->on_terminate();
  const auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].request.orven_time, static_cast<std::uint64_t>(stamp));
  EXPECT_TRUE(out[0].stored_position.has_value());
}

// An acknowledgement built as the friend's device sends it frees the message
// and every older one.
TEST_F(SendFlow, AnAcknowledgementFreesWhatTheFriendHas) {
  ASSERT_TRUE(type_and_send("one"));
  commit_all();
  ASSERT_TRUE(type_and_send("two"));
  commit_all();
  ASSERT_EQ(chains().pending_rows.size(), 2u);
  const types::PendingRow newest = chains().pending_rows[1];
  EXPECT_TRUE(ui::apply_message_ack(chains(), newest.orven_time, newest.plaintext_hash));
  EXPECT_TRUE(chains().pending_rows.empty());
  EXPECT_TRUE(lines_starting("CHAT: ACK hash mismatch").empty());
}

TEST_F(SendFlow, TheQuitWaitsForAStateWrite) {
  conversation::Conversation& c = conversation_of(kFriend);
  c.unread = 3;
  const std::size_t index = static_cast<std::size_t>(&c - app->conversations.data());
  ui::persist_conv_state(*app, index);
  app->on_terminate();
  auto stored = h.vault->get(storage::entry_key(storage::entry_names::conv_state, token));
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, (base::Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace qorvat::testing
