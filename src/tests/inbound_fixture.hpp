#pragma once
// A friendship whose chains the application holds, and a friend who writes to
// it: each frame is a real message package, encrypted on the friend's copy of
// its lane, decrypted on the application's braid worker and taken in by the
// drain (braid_rx). The network thread's acknowledgement channel is watched:
// each acknowledgement records the friend lane's position in the chains the
// vault held at the moment it was released.

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/types/receive_marks.hpp"
#include "qorvat/app/lifecycle/braid_jobs.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

inline constexpr std::uint8_t kInboundFriendship = 0x31;
inline constexpr std::uint8_t kFriendLane = 0x66;
inline constexpr std::uint8_t kOwnLane = 0x77;
inline constexpr std::uint8_t kFriendDevice = 0xF1;
inline constexpr std::uint8_t kSiblingDevice = 0xF2;
inline constexpr std::uint8_t kSiblingFriendship = 0x32;
inline constexpr std::int64_t kFrameTime = 5'000'000'000'000;

// An acknowledgement as the network thread took it, with the friend lane's
// position in the stored chains at that moment (none: nothing stored).
struct TakenAck {
  network::status::AckSendRequest request;
  std::optional<std::uint64_t> stored_position;
};

class InboundTest : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->worker_channels.emplace();
    auto [senders, receivers] = network::status::network_request_channels();
    auto [ack_tx, ack_rx] = base::channel<network::status::AckSendRequest>([this] { take_acks(); });
    ack_rx_.emplace(std::move(ack_rx));
    senders.ack = std::move(ack_tx);
    app->network_requests.emplace(std::move(senders));
    unused_receivers_.emplace(std::move(receivers));
    // Rows are stored the way the program stores them.
    app->messaging.persist_rows = [this](ui::AppState& a, std::size_t contact, std::span<const MessageRow> rows,
                                         std::vector<std::uint64_t> signals) {
      record.persists.push_back({contact, {rows.begin(), rows.end()}});
      ui::route_conversation_rows(a, contact, std::move(signals));
    };
    app->messaging.flush_held = [this](ui::AppState&, std::size_t contact) { flushed.push_back(contact); };

    our_key = *types::party_id(app->identity, false);
    types::Contact& f = app->contacts[kFriend];
    f.pubkey = filled(kFriendDevice);
    f.clutch_state = types::ClutchState::Complete;
    f.friendship_id = filled(kInboundFriendship);
    types::Contact& s = app->contacts[kSibling];
    s.pubkey = filled(kSiblingDevice);
    s.clutch_state = types::ClutchState::Complete;
    app->friendships.emplace_back(filled(kInboundFriendship),
                                  two_lane_chains(filled(kInboundFriendship), {our_key, f.identity_key}));
  }
  void TearDown() override {
    if (app) app->chains_writer.stop();
    ConversationAppTest::TearDown();
  }

  static types::Key32 key_of(std::uint8_t v) { return types::Key32(std::span<const std::uint8_t, 32>(filled(v))); }

  // Chains under era key 0x51 with the friend's lane and ours, nothing received.
  static types::FriendshipChains two_lane_chains(const types::Id32& id, std::vector<types::Id32> participants) {
    auto c = types::make_friendship_chains(id, std::move(participants), {}, {}, {}, {}, {});
    c.lane_root = key_of(0x51);
    c.era_index = 1;
    types::open_lane(c, filled(kFriendLane), types::kCurrentEra);
    types::open_lane(c, filled(kOwnLane), types::kCurrentEra);
    c.our_label = filled(kOwnLane);
    return c;
  }

  // A group's chains over `participants`, held under its id, its frames under its token.
  void add_group_chains(const types::Id32& group, std::vector<types::Id32> participants) {
    auto g = two_lane_chains(group, std::move(participants));
    g.group = true;
    g.token = types::molecule_token_key(group);
    app->friendships.emplace_back(group, std::move(g));
  }

  types::FriendshipChains& chains(std::size_t i = 0) { return app->friendships[i].second; }

  // Stages the next era under key `v` on `c`, waiting for the acknowledgement
  // of our response at `resp` when given; its tag.
  static std::uint32_t stage_pending_era(types::FriendshipChains& c, std::uint8_t v,
                                         std::optional<std::int64_t> resp = std::nullopt) {
    types::PendingEra p;
    p.index = c.era_index + 1;
    p.root = key_of(v);
    p.tag = types::era_tag_of_key(p.root.span());
    p.resp_osc = resp;
    const std::uint32_t tag = p.tag;
    EXPECT_TRUE(types::set_pending_era(c, std::move(p)));
    return tag;
  }

  // The friend's own view of its lane: the application's copy writing it.
  static types::FriendshipChains sender_view(const types::FriendshipChains& receiver, const types::Id32& lane) {
    types::FriendshipChains s = receiver;
    s.our_label = lane;
    const auto at = std::find(s.lane_labels.begin(), s.lane_labels.end(), lane);
    const auto i = static_cast<std::size_t>(at - s.lane_labels.begin());
    s.last_sent_hash = i < s.last_received_hash.size() ? s.last_received_hash[i] : std::nullopt;
    return s;
  }

  static base::Bytes package_bytes(const conversation::ParsedPackage& p, std::int64_t time) {
    auto bytes = conversation::build_message_package(p, {}, time);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : base::Bytes{};
  }
  static conversation::ParsedPackage text_package(std::string body) {
    conversation::ParsedPackage p;
    p.body = std::move(body);
    return p;
  }

  // The friend encrypts `plaintext` on `lane` of the chains at `index`.
  crypto::ChainEncryptResult encrypt_as_friend(base::ByteView plaintext, std::int64_t time, std::size_t index = 0,
                                               std::uint8_t lane = kFriendLane) {
    auto [tx, rx] = base::channel<crypto::ChainEncryptResult>();
    crypto::chain_encrypt_worker({sender_view(chains(index), filled(lane)),
                                  base::SecretBytes(plaintext.begin(), plaintext.end()), time, tx, {}, {}});
    auto result = rx.try_recv();
    EXPECT_TRUE(result && result->ciphertext);
    return std::move(*result);
  }

  // Decrypts the friend's frame on the program's braid worker, against the
  // application's lane as it stands now, and leaves the result for braid_rx.
  void post_decrypt(const crypto::ChainEncryptResult& sent, std::size_t index = 0, std::uint8_t signer = kFriendDevice) {
    const types::FriendshipChains& c = chains(index);
    const types::Lane* lane = types::lane_of(c, sent.lane_id);
    ASSERT_NE(lane, nullptr);
    auto woke = std::make_shared<std::promise<void>>();
    auto ready = woke->get_future();
    ui::ChatFrameValues values{c.token, source, filled(signer)};
    const base::ByteView ident = types::last_ident_of(c, sent.lane_id);
    crypto::ChainDecryptJob job{app->worker_channels->chain_decryption.tx,
                                *lane,
                                sent.lane_id,
                                sent.prev_msg_hp,
                                base::Opaque::of(values),
                                base::Bytes(ident.begin(), ident.end()),
                                *sent.ciphertext,
                                sent.orven_time,
                                std::make_shared<const std::function<void(std::uint32_t)>>(
                                    [woke](std::uint32_t) { woke->set_value(); })};
    ASSERT_TRUE(ui::post_braid_job(app->braid_worker, std::move(job)));
    ASSERT_EQ(ready.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }

  // One frame of the friend, all the way through the drain.
  crypto::ChainEncryptResult deliver(base::ByteView plaintext, std::int64_t time, std::size_t index = 0,
                                     std::uint8_t signer = kFriendDevice, std::uint8_t lane = kFriendLane) {
    auto sent = encrypt_as_friend(plaintext, time, index, lane);
    post_decrypt(sent, index, signer);
    ui::check_status_updates(*app);
    return sent;
  }
  crypto::ChainEncryptResult deliver_text(std::string body, std::int64_t time) {
    return deliver(package_bytes(text_package(std::move(body)), time), time);
  }

  // Lets the chains writer finish, then the acknowledgements it released.
  std::vector<TakenAck> acks_after_writes() {
    EXPECT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    std::lock_guard lock(mu_);
    return acks_;
  }

  conversation::Conversation& friend_conversation() { return conversation_of(kFriend); }

  types::Id32 our_key{};
  network::SocketAddr source = network::SocketAddr::v4({127, 0, 0, 1}, 4444);
  std::vector<std::size_t> flushed;

 private:
  // Runs on the chains writer's thread as each acknowledgement is released.
  void take_acks() {
    while (auto t = ack_rx_->try_recv()) {
      auto stored = groups::gc_retired_lanes_at_load(filled(kInboundFriendship), *h.vault);
      std::optional<std::uint64_t> position;
      if (stored) position = types::position_of(*stored, filled(kFriendLane));
      std::lock_guard lock(mu_);
      acks_.push_back({*t, position});
    }
  }

  std::optional<base::Receiver<network::status::AckSendRequest>> ack_rx_;
  std::optional<network::status::NetworkRequestReceivers> unused_receivers_;
  std::mutex mu_;
  std::vector<TakenAck> acks_;
};

}  // namespace qorvat::testing
