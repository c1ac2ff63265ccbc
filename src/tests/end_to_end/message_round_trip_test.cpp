// Two applications, each with its own vault, device key and the program's own
// network thread on 127.0.0.1, share one friendship. A's messages go through
// A's send gate, braid worker and chains write to B's network thread; B's chat
// arm posts them to B's braid worker, B's conversation holds each once, B
// acknowledges behind its own chains write, and A's acknowledgement arm marks
// A's rows delivered. The chains are made as a ceremony makes them (their own
// token), and A's user writes through the compose box, whose post leaves with
// the pump's refold step.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::testing {
namespace round_trip {

using base::testing::filled;

class MessageRoundTrip : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
  }

  // Each start opens the conversation screen (the refold step runs there)
  // and records what the application hands its chat and acknowledgement senders.
  void started(Peer& p) override {
    p.app->screen = ui::Screen::conversation();
    chats[&p] = std::make_shared<Relay<network::status::ChatSendRequest>>();
    acks[&p] = std::make_shared<Relay<network::status::AckSendRequest>>();
    auto& senders = *p.app->network_requests;
    senders.chat = Relay<network::status::ChatSendRequest>::between(chats[&p], std::move(senders.chat));
    senders.ack = Relay<network::status::AckSendRequest>::between(acks[&p], std::move(senders.ack));
  }

  // A's user writes: the row is stored first, then handed to the send gate.
  void write(std::int64_t stamp, std::string text) { PeerAppsTest::write(a, stamp, std::move(text)); }

  // A's user types `text` into the open conversation and presses send.
  std::int64_t type_and_send(Peer& p, std::string_view text) {
    p.app->open_conversation = ui::contact_token(*p.app, p.app->contacts[0]);
    p.app->compose_box->clear();
    p.app->compose_box->set_text(text, renderer);
    EXPECT_TRUE(ui::send_compose_text(*p.app));
    EXPECT_TRUE(p.app->compose_box->text().empty());
    return conversation_of(p).rows.back().timestamp;
  }

  bool tick_both_until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }

  // The rows `p`'s vault holds for its friend's conversation.
  std::vector<conversation::MessageRow> stored_rows(Peer& p) {
    conversation::Conversation fresh = conversation::Conversation::from_participants(conversation_of(p).participants);
    if (!storage::load_conversation_rows(fresh, p.h.vault)) return {};
    return std::move(fresh.rows);
  }
  // The chat frames `p` handed the network thread for the row stamped `stamp`.
  std::size_t frames_of(Peer& p, std::int64_t stamp) {
    const auto sent = chats[&p]->values();
    return static_cast<std::size_t>(std::ranges::count(sent, static_cast<std::uint64_t>(stamp),
                                                       &network::status::ChatSendRequest::orven_time));
  }
  static yelb::EntryKey chains_key() {
    return storage::entry_key(storage::entry_names::chains, filled(kPeerFriendship));
  }

  std::size_t delivered_on_a() {
    const auto& rows = conversation_of(a).rows;
    return static_cast<std::size_t>(std::ranges::count_if(rows, [](const auto& r) { return r.delivered; }));
  }

  vimra::text::TextRenderer renderer;
  Peer a, b;
  std::map<Peer*, std::shared_ptr<Relay<network::status::ChatSendRequest>>> chats;
  std::map<Peer*, std::shared_ptr<Relay<network::status::AckSendRequest>>> acks;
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


// As a new user meets it: A types "hello"; B's conversation holds it once, as
// incoming, and so does B's vault; A's row turns delivered.
TEST_F(MessageRoundTrip, HelloTypedOnAReachesBOnceAndIsMarkedDeliveredOnA) {
  const std::int64_t stamp = type_and_send(a, "hello");
  EXPECT_FALSE(delivered(a, stamp));
  ASSERT_TRUE(tick_both_until([&] { return delivered(a, stamp); }));

  ASSERT_EQ(rows_with(b, "hello"), 1u);
  const auto& row = conversation_of(b).rows.back();
  EXPECT_FALSE(row.is_outgoing);
  EXPECT_EQ(row.timestamp, stamp);
  ASSERT_TRUE(base::testing::eventually([&] {
    const auto stored = stored_rows(b);
    return std::ranges::count(stored, std::string("hello"), &conversation::MessageRow::content) == 1;
  }));
  EXPECT_GE(frames_of(a, stamp), 1u);
  EXPECT_EQ(*types::position_of(a.app->friendships[0].second, lane_of(a)), 1u) << "encrypted more than once";
  EXPECT_TRUE(a.app->friendships[0].second.pending_rows.empty());
}

// Two lines typed on A within one tick of the clock: their rows take stamps
// one tick apart from the one counter, and B holds both at those stamps.
TEST_F(MessageRoundTrip, TwoLinesTypedAtOneClockTickReachBStampedOneApart) {
  const std::int64_t now = ui::message_stamp() + 1'000'000'000;
  a.app->program_time = [now] { return now; };
  const std::int64_t first = type_and_send(a, "first line");
  const std::int64_t second = type_and_send(a, "second line");
  EXPECT_EQ(second, first + 1);
  ASSERT_TRUE(tick_both_until([&] { return rows_with(b, "first line") == 1 && rows_with(b, "second line") == 1; }));
  std::vector<std::int64_t> stamps;
  for (const auto& r : conversation_of(b).rows) stamps.push_back(r.timestamp);
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{first, second}));
}

// B's acknowledgement is released by B's own chains write: while that write
// is held, B has the row but has handed no acknowledgement to its network
// thread, and A's row stays undelivered; released, it arrives.
TEST_F(MessageRoundTrip, BsAcknowledgementLeavesOnlyAfterBsChainsAreStored) {
  b.h.service->plan(yelb::Fault::put_hold(chains_key()));
  const std::int64_t stamp = type_and_send(a, "hello");
  ASSERT_TRUE(tick_both_until([&] { return rows_with(b, "hello") == 1 && b.h.service->held() == 1; }));
  for (int i = 0; i < 5; ++i) tick_both_until([] { return true; });
  EXPECT_TRUE(acks[&b]->values().empty()) << "the acknowledgement left before its chains were stored";
  EXPECT_FALSE(delivered(a, stamp));

  b.h.service->release_held();
  ASSERT_TRUE(tick_both_until([&] { return delivered(a, stamp); }));
  const auto sent = acks[&b]->values();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].orven_time, static_cast<std::uint64_t>(stamp));
}

// A's chains write fails: the message is committed but nothing leaves, not
// even when its retransmission falls due. A later message's write lands; the
// retransmission then delivers the first, and B holds it once.
TEST_F(MessageRoundTrip, AfterAFailedChainsWriteTheMessageLeavesOnlyOnceALaterWriteLands) {
  a.h.service->plan(yelb::Fault::put_error(chains_key(), "disk full"));
  const std::int64_t one = type_and_send(a, "one");
  ASSERT_TRUE(tick_both_until([&] {
    return a.app->friendships[0].second.pending_rows.size() == 1 && a.app->durable_writes->pending() == 0;
  }));
  // The manual clock past the first retransmission of "one" (stamped by the program's time base).
  clock.set_wall(std::chrono::system_clock::now() + std::chrono::seconds(5));
  for (int i = 0; i < 5; ++i) tick_both_until([] { return true; });
  EXPECT_EQ(frames_of(a, one), 0u) << "a frame left under a lane position that is not on disk";
  EXPECT_EQ(a.app->friendships[0].second.pending_rows[0].attempts, 1) << "a try counted while it waited";
  EXPECT_EQ(rows_with(b, "one"), 0u);

  const std::int64_t two = type_and_send(a, "two");
  ASSERT_TRUE(tick_both_until([&] { return frames_of(a, two) > 0; }));  // its write landed
  clock.set_wall(std::chrono::system_clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(tick_both_until([&] { return delivered(a, one) && delivered(a, two); }));
  EXPECT_GE(frames_of(a, one), 1u);
  EXPECT_EQ(rows_with(b, "one"), 1u);
  EXPECT_EQ(rows_with(b, "two"), 1u);
}

// One text typed twice: two rows, each acknowledged to its own row.
TEST_F(MessageRoundTrip, TheSameTextTwiceIsAcknowledgedRowByRow) {
  const std::int64_t first = type_and_send(a, "same");
  ASSERT_TRUE(tick_both_until([&] { return delivered(a, first); }));
  const std::int64_t second = type_and_send(a, "same");
  ASSERT_NE(first, second);
  EXPECT_FALSE(delivered(a, second)) << "the first acknowledgement marked the second row";
  ASSERT_TRUE(tick_both_until([&] { return delivered(a, second); }));
  EXPECT_EQ(rows_with(a, "same"), 2u);
  EXPECT_EQ(rows_with(b, "same"), 2u);
}

// A message typed before the chain exists is held in A's vault; it survives a
// restart of A, and goes out once when the ceremony leaves the chains.
TEST_F(MessageRoundTrip, AHeldMessageSurvivesARestartAndLeavesOnceTheChainIsThere) {
  a.app->friendships.clear();
  a.app->contacts[0].clutch_state = types::ClutchState::Pending;
  const std::int64_t stamp = type_and_send(a, "held");
  ASSERT_TRUE(tick_both_until([&] {
    return a.app->queued_sends.empty() && std::ranges::count(stored_rows(a), stamp, &conversation::MessageRow::timestamp) == 1;
  }));
  EXPECT_EQ(frames_of(a, stamp), 0u);

  restart(a);
  know(a, b, false);
  ASSERT_EQ(rows_with(a, "held"), 1u) << "the held row was not stored";
  EXPECT_FALSE(delivered(a, stamp));
  add_chains(a, b);
  ui::flush_held(*a.app, 0);  // as the ceremony's adoption does
  ASSERT_TRUE(tick_both_until([&] { return delivered(a, stamp); }));
  EXPECT_GE(frames_of(a, stamp), 1u);
  EXPECT_EQ(*types::position_of(a.app->friendships[0].second, lane_of(a)), 1u) << "encrypted more than once";
  EXPECT_EQ(rows_with(b, "held"), 1u);
}

}  // namespace round_trip
}  // namespace qorvat::testing
