#pragma once
// The application of ConversationAppTest sending for real: the messaging seams
// back on the send gate, the flush and the row routing; a friend with a
// complete friendship, a device key and a public address; its chains in the
// application (an era key, no lane of ours yet); the program's braid worker;
// recorded chat transmissions, each with the position of our lane in the
// chains on disk at the moment it reached the network channel; and a scripted
// random source (queued chunks, then zeros).

#include <deque>
#include <future>
#include <mutex>

#include "conversation_app_testing.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/messaging/send_gate.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

inline constexpr std::uint8_t kSendFriendship = 0x3A;
inline constexpr std::uint8_t kSendFriendDevice = 0xD7;

inline types::FriendshipChains friend_chains(const types::Id32& token) {
  auto c = types::make_friendship_chains(filled(kSendFriendship), {filled(0x11), filled(0xB1)}, {}, {}, {}, {}, {});
  c.token = token;
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  c.era_index = 1;
  return c;
}

// Hands out queued chunks in order (copying what fits), then zeros.
struct ScriptedRandom {
  std::deque<base::Bytes> chunks;
  std::size_t draws = 0;
  void operator()(std::span<std::uint8_t> out) {
    ++draws;
    std::ranges::fill(out, 0);
    if (chunks.empty()) return;
    const base::Bytes chunk = std::move(chunks.front());
    chunks.pop_front();
    std::copy_n(chunk.begin(), std::min(chunk.size(), out.size()), out.begin());
  }
};

struct SentChat {
  network::status::ChatSendRequest request;
  std::optional<std::uint64_t> stored_position;  // our lane in the chains on disk then
};

class SendTest : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    prepare_send_app();
  }
  // The sending set-up on the current application (again after open_vault()).
  void prepare_send_app() {
    app->messaging.send = ui::send_through_gate;
    app->messaging.flush_held = ui::flush_held_messages;
    app->messaging.persist_rows = [](ui::AppState& a, std::size_t contact, std::span<const MessageRow>,
                                     std::vector<std::uint64_t> signals) {
      ui::route_conversation_rows(a, contact, std::move(signals));
    };
    app->messaging.random = [r = random](std::span<std::uint8_t> out) { (*r)(out); };
    app->worker_channels.emplace();
    auto [senders, receivers] = network::status::network_request_channels();
    auto [chat_tx, chat_rx] = base::channel<network::status::ChatSendRequest>([this] { take_chats(); });
    chat_rx_.emplace(std::move(chat_rx));
    senders.chat = std::move(chat_tx);
    app->network_requests.emplace(std::move(senders));
    unused_receivers_.emplace(std::move(receivers));

    types::Contact& f = app->contacts[kFriend];
    f.friendship_id = filled(kSendFriendship);
    f.clutch_state = types::ClutchState::Complete;
    f.pubkey = filled(kSendFriendDevice);
    f.ip = network::SocketAddr::v4({203, 0, 113, 9}, 4383);
    token = *ui::contact_token(*app, f);
    app->friendships.emplace_back(filled(kSendFriendship), friend_chains(token));
  }
  void TearDown() override {
    if (app) app->chains_writer.stop();
    ConversationAppTest::TearDown();
  }

  types::FriendshipChains& chains() { return app->friendships.front().second; }

  // Waits (bounded) until every job on the braid worker so far has run.
  void settle_braid() {
    auto done = std::make_shared<std::promise<void>>();
    auto ready = done->get_future();
    ASSERT_TRUE(app->braid_worker.post([done] { done->set_value(); }));
    ASSERT_EQ(ready.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
  // The encryption results waiting for the drain, taken off the channel.
  std::vector<crypto::ChainEncryptResult> take_results() {
    settle_braid();
    std::vector<crypto::ChainEncryptResult> out;
    while (auto r = app->worker_channels->chain_encryption.rx.try_recv()) out.push_back(std::move(*r));
    return out;
  }
  // The braid worker's jobs run, then the drain commits them.
  void commit_all() {
    settle_braid();
    ui::check_status_updates(*app);
  }
  void wait_for_chains_writer() {
    ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  }

  // A stored outgoing text row of the friend's conversation.
  MessageRow& typed(std::int64_t ts, std::string text = "hello") {
    MessageRow& r = add_row(kFriend, ts, true, std::move(text));
    r.notified = true;
    return r;
  }
  ui::ChatMessage message_at(std::int64_t ts, std::string text = "hello") {
    return ui::ChatMessage{.body = std::move(text), .timestamp = ts};
  }

  std::vector<SentChat> sent() {
    std::lock_guard lock(mu_);
    return sent_;
  }

  std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
  types::Id32 token{};

 private:
  // Runs on the chains writer's thread as each transmission is released.
  void take_chats() {
    while (auto t = chat_rx_->try_recv()) {
      std::optional<std::uint64_t> position;
      if (auto stored = groups::gc_retired_lanes_at_load(filled(kSendFriendship), *h.vault);
          stored && stored->our_label) {
        position = types::position_of(*stored, *stored->our_label);
      }
      std::lock_guard lock(mu_);
      sent_.push_back({*t, position});
    }
  }

  std::optional<base::Receiver<network::status::ChatSendRequest>> chat_rx_;
  std::optional<network::status::NetworkRequestReceivers> unused_receivers_;
  std::mutex mu_;
  std::vector<SentChat> sent_;
};

}  // namespace qorvat::testing
