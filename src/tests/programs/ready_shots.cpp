#include "ready_shots.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include "media_shots.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::shots {
namespace {

constexpr std::int64_t kMinute = 60 * qxd::OrvenTime::ticks_per_second;
constexpr std::uint8_t kAda = 0x21;  // her contact id, identity and device bytes start here
constexpr std::uint8_t kAdaFriendship = 0x31;
constexpr std::uint8_t kAdaLane = 0x66;
constexpr std::uint8_t kOwnLane = 0x77;

types::Id32 own_party(ui::QorvatApp& app) { return *types::party_id(app.identity, false); }

// A friend named `name` (empty: none published) whose conversation holds one
// row from `minutes_ago` minutes back.
types::Contact& add_friend(ui::QorvatApp& app, std::string name, std::uint8_t n, std::int64_t minutes_ago) {
  types::Contact c;
  c.published_name = std::move(name);
  c.id = filled(n);
  c.identity_key = filled(static_cast<std::uint8_t>(n + 0x20));
  c.identity_hash = filled(static_cast<std::uint8_t>(n + 0x40));
  c.online = true;
  auto conv = session::contact_conversation(c, own_party(app));
  conversation::MessageRow& row = conv.rows.emplace_back();
  row.content = "See you then.";
  row.timestamp = qxd::OrvenTime::now(app.clock()) - minutes_ago * kMinute;
  app.conversations.push_back(std::move(conv));
  app.contacts.push_back(std::move(c));
  return app.contacts.back();
}

const conversation::Conversation* conversation_of(ui::QorvatApp& app, std::uint8_t n) {
  const auto c = std::ranges::find(app.contacts, filled(n), &types::Contact::id);
  if (c == app.contacts.end()) return nullptr;
  const auto conv = std::ranges::find(app.conversations, session::contact_conversation(*c, own_party(app)).token,
                                      &conversation::Conversation::token);
  return conv == app.conversations.end() ? nullptr : &*conv;
}

// The chains of a friendship of two, under one era key, with her lane and ours
// open and nothing received yet.
types::FriendshipChains two_lane_chains(const types::Id32& id, const types::Id32& own, const types::Id32& friend_party) {
  auto c = types::make_friendship_chains(id, {own, friend_party}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  c.era_index = 1;
  types::open_lane(c, filled(kAdaLane), types::kCurrentEra);
  types::open_lane(c, filled(kOwnLane), types::kCurrentEra);
  c.our_label = filled(kOwnLane);
  return c;
}

// `text` as Ada's device sends it: a message package encrypted on her lane of
// her copy of the chains.
std::optional<crypto::ChainEncryptResult> encrypt_as_ada(const types::FriendshipChains& chains, std::string text,
                                                         std::int64_t time) {
  conversation::ParsedPackage package;
  package.body = std::move(text);
  auto bytes = conversation::build_message_package(package, {}, time);
  if (!bytes) {
    std::cerr << "qorvat_shots: no message package: " << bytes.error() << "\n";
    return std::nullopt;
  }
  types::FriendshipChains hers = chains;
  hers.our_label = filled(kAdaLane);
  auto [tx, rx] = base::channel<crypto::ChainEncryptResult>();
  crypto::chain_encrypt_worker({std::move(hers), base::SecretBytes(bytes->begin(), bytes->end()), time, tx, {}, {}});
  auto sent = rx.try_recv();
  if (!sent || !sent->ciphertext) {
    std::cerr << "qorvat_shots: the friend's lane encrypted nothing\n";
    return std::nullopt;
  }
  return std::move(*sent);
}

}  // namespace

void add_unnamed_friends(ui::QorvatApp& app) {
  add_friend(app, "", 0x22, 3);
  add_friend(app, "", 0x23, 9);
  add_friend(app, "Ada", kAda, 20);
}

std::optional<network::status::StatusSender> send_message_from_friend(ui::QorvatApp& app) {
  const types::Id32 own = own_party(app);
  add_friend(app, "Bruno", 0x24, 5);
  add_friend(app, "", 0x25, 12);
  types::Contact& ada = add_friend(app, "Ada", kAda, 40);
  ada.pubkey = filled(static_cast<std::uint8_t>(kAda + 0x60));
  ada.clutch_state = types::ClutchState::Complete;
  ada.chain_woven = true;
  ada.friendship_id = filled(kAdaFriendship);
  app.friendships.emplace_back(*ada.friendship_id, two_lane_chains(*ada.friendship_id, own, ada.identity_key));
  const types::FriendshipChains& chains = app.friendships.back().second;

  const std::int64_t time = qxd::OrvenTime::now(app.clock());
  std::optional<crypto::ChainEncryptResult> sent = encrypt_as_ada(chains, "Are you coming on Saturday?", time);
  if (!sent) return std::nullopt;
  network::status::ChatMessage frame;
  frame.data = std::move(*sent->ciphertext);
  frame.era = sent->era_tag;
  frame.from = network::SocketAddr::v4({192, 168, 1, 20}, 4383);
  frame.tok = chains.token;
  frame.lane = sent->lane_id;
  frame.prev = sent->prev_msg_hp;
  frame.time = static_cast<std::uint64_t>(time);
  frame.signer = *ada.pubkey;

  // The network thread's side of the event channel.
  auto [events, received] = network::status::status_channel();
  app.network_events.emplace(std::move(received));
  network::status::send_wake_event(events, network::status::StatusUpdate(std::move(frame)));
  return std::move(events);
}

bool message_landed(ui::QorvatApp& app) {
  const conversation::Conversation* conv = conversation_of(app, kAda);
  return conv != nullptr && conv->unread > 0;
}

}  // namespace qorvat::shots
