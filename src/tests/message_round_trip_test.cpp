// Two applications, each with its own vault, device key and the program's own
// network thread on 127.0.0.1, share one friendship. A's messages go through
// A's send gate, braid worker and chains write to B's network thread; B's chat
// arm posts them to B's braid worker, B's conversation holds each once, B
// acknowledges behind its own chains write, and A's acknowledgement arm marks
// A's rows delivered.

#include <gtest/gtest.h>

#include "peer_apps_fixture.hpp"

namespace qorvat::testing {
namespace {

class MessageRoundTrip : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start(a, 0x61);
    start(b, 0x62);
    befriend(a, b);
    befriend(b, a);
  }

  conversation::Conversation& conversation_of(Peer& p) {
    auto* c = ui::materialize_conversation(*p.app, 0);
    EXPECT_NE(c, nullptr);
    return *c;
  }

  // A's user writes: the row is stored first, then handed to the send gate.
  void write(std::int64_t stamp, std::string text) {
    conversation::MessageRow row;
    row.content = text;
    row.timestamp = stamp;
    row.is_outgoing = true;
    row.notified = true;
    conversation_of(a).rows.push_back(row);
    ui::send_chat_message(*a.app, 0, ui::ChatMessage{.body = std::move(text), .timestamp = stamp});
  }

  bool tick_both_until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }

  std::size_t delivered_on_a() {
    const auto& rows = conversation_of(a).rows;
    return static_cast<std::size_t>(std::ranges::count_if(rows, [](const auto& r) { return r.delivered; }));
  }

  Peer a, b;
};

TEST_F(MessageRoundTrip, AsMessagesReachBsConversationOnceEachAndTheirAcknowledgementsMarkThemDelivered) {
  const std::int64_t base = ui::message_stamp();
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) {
    texts.push_back("note " + std::to_string(i));
    write(base + 1000 * i, texts.back());
  }

  ASSERT_TRUE(tick_both_until([&] { return delivered_on_a() == texts.size(); }))
      << "delivered " << delivered_on_a() << " of " << texts.size() << "; B holds "
      << conversation_of(b).rows.size();

  std::vector<std::string> received;
  for (const auto& r : conversation_of(b).rows) {
    EXPECT_FALSE(r.is_outgoing);
    received.push_back(r.content);
  }
  EXPECT_EQ(received, texts);
  EXPECT_TRUE(a.app->friendships[0].second.pending_rows.empty());
  EXPECT_EQ(*types::position_of(b.app->friendships[0].second, lane_of(a)),
            *types::position_of(a.app->friendships[0].second, lane_of(a)));
}

}  // namespace
}  // namespace qorvat::testing
