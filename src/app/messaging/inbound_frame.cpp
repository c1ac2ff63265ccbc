#include "qorvat/app/messaging/inbound_frame.hpp"

#include <algorithm>
#include <utility>

#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

std::optional<DecryptedChatFrame> decrypted_chat_frame(crypto::ChainDecryptResult result) {
  const ChatFrameValues* values = result.event_values.get<ChatFrameValues>();
  if (values == nullptr) return std::nullopt;
  DecryptedChatFrame frame;
  frame.plaintext = std::move(result.plaintext);
  frame.frame_key = values->source;
  frame.token = values->token;
  frame.lane_id = result.lane_id;
  frame.prev_hp = result.prev_hash;
  frame.orven_time = result.orven_time;
  frame.signer = values->signer;
  return frame;
}

void handle_chat_frame(AppState& app, DecryptedChatFrame frame) {
  if (!app.identity.user_identity_seed || app.services->device_keys() == nullptr) return;
  InboundOutcome out;
  out.signer = frame.signer;
  accept_chat_frame(app, frame, out);
  if (out.accepted) apply_chat_frame(app, frame, out);
  run_inbound_tail(app, out);
}

std::optional<std::size_t> find_conversation_by_token(std::span<const conversation::Conversation> conversations,
                                                      const types::Id32& token) {
  for (std::size_t i = 0; i < conversations.size(); ++i) {
    if (conversations[i].token == token) return i;
  }
  return std::nullopt;
}

std::vector<types::GapEntry> take_frames_waiting_on(types::FriendshipChains& chains, const types::Id32& hp) {
  std::vector<types::GapEntry> taken;
  std::deque<types::GapEntry> kept;
  for (types::GapEntry& entry : chains.gap_buffer) {
    if (entry.prev_hash == hp) {
      taken.push_back(std::move(entry));
    } else {
      kept.push_back(std::move(entry));
    }
  }
  chains.gap_buffer = std::move(kept);
  return taken;
}

std::array<types::Id32, 2> carried_frame_values(const types::Id32& signer, const network::SocketAddr& source) {
  std::array<types::Id32, 2> carried{};
  carried[0] = signer;
  const base::Bytes addr = network::encode_socket_addr(source);
  carried[1][0] = static_cast<std::uint8_t>(addr.size());
  std::copy_n(addr.begin(), std::min<std::size_t>(addr.size(), 31), carried[1].begin() + 1);
  return carried;
}

network::status::ChatMessage replay_event(const types::GapEntry& entry, const types::Id32& token) {
  network::status::ChatMessage m;
  m.data = entry.ciphertext;
  m.tok = token;
  m.lane = entry.label;
  m.prev = entry.prev_hash;
  m.time = static_cast<std::uint64_t>(entry.orven_time);
  m.signer = entry.carried[0];
  const std::size_t length = std::min<std::size_t>(entry.carried[1][0], 31);
  if (auto addr = network::decode_socket_addr(base::ByteView(entry.carried[1].data() + 1, length))) m.from = *addr;
  return m;
}

const conversation::MessageRow* find_row_with_text(std::span<const conversation::MessageRow> rows,
                                                   std::int64_t stamp, std::string_view text) {
  // Rows are kept in time order: only the run stamped `stamp` is looked at.
  auto at = std::lower_bound(rows.begin(), rows.end(), stamp,
                             [](const conversation::MessageRow& r, std::int64_t t) { return r.timestamp < t; });
  for (; at != rows.end() && at->timestamp == stamp; ++at) {
    if (at->content == text) return &*at;
  }
  return nullptr;
}

void append_bridge_output(std::string& content, std::string_view more) {
  content.append(more);
  if (content.size() <= kBridgeOutputCap) return;
  std::size_t cut = content.size() - kBridgeOutputCap;
  while (cut < content.size() && (static_cast<std::uint8_t>(content[cut]) & 0xC0) == 0x80) ++cut;
  content.erase(0, cut);
}

}  // namespace qorvat::app
