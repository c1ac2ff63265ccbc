#pragma once
// The landing of a decrypted chat frame on the UI thread. The braid worker
// only proves that the ciphertext opened under a lane key; before the
// plaintext is believed, the friendship, the sender contact, its signing
// device and the lane must still be what they were when the job was posted.
// An accepted frame moves its lane, becomes a row (or a control action) of its
// conversation, and is acknowledged behind the durable chains write: the
// acknowledgement leaves only once the chains carrying the lane advance are
// stored. A plaintext that opened but does not parse is fork evidence, counted
// per contact (the garbage streak) and escalated only when one device writes
// the lane.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;

// What the chat arm hands the decrypt job beside the lane (its event values),
// and gets back with the plaintext.
struct ChatFrameValues {
  types::Id32 token{};
  network::SocketAddr source;  // where the frame came from; the acknowledgement goes there
  types::Id32 signer{};
};

// One decrypted chat frame, as the handler takes it over.
struct DecryptedChatFrame {
  base::SecretBytes plaintext;
  network::SocketAddr frame_key;  // the frame's source address
  types::Id32 token{};
  types::Id32 lane_id{};
  types::Id32 prev_hp{};  // the sender lane's head the decryption used
  std::int64_t orven_time = 0;
  types::Id32 signer{};
};

// The frame carried by a decrypt result; none when its event values are not
// a chat frame's.
std::optional<DecryptedChatFrame> decrypted_chat_frame(crypto::ChainDecryptResult result);

// Hand-overs to code that lands elsewhere; each is empty until its owner fills
// it, and an empty one is logged and not acted on.

// Where a call signal came from.
struct WaveSignalSource {
  // The offer lane's key: a live frame's lane head from before its advance,
  // or the key an express signal carried; none for history rows.
  std::optional<types::Key32> lane_key;
  // The carrying message's time (Orven ticks).
  std::int64_t time = 0;
  // A row of a sibling's history page, and whether one of our devices sent it.
  bool from_history = false;
  bool from_our_side = false;
};

struct InboundSeams {
  // Whether `party` stands in the group `group_id`; empty: nobody stands.
  std::function<bool(AppState&, const types::Id32& group_id, const types::Id32& party)> standing_member;
  // The era row a frame carried (the light ratchet), with its package.
  std::function<void(AppState&, std::size_t contact, const conversation::ControlValue&,
                     const conversation::ParsedPackage&)>
      era_row;
  // The cadence of current-era frames was reached on the friendship's chains.
  std::function<void(AppState&, std::size_t contact)> era_cadence;
  // A call signal for the call code: a live frame's, an express one's, or a
  // row of a sibling's history page.
  std::function<void(AppState&, std::size_t contact, const conversation::ControlValue&, const WaveSignalSource&)>
      handle_wave_signal;
  // A sibling's chains forked: reset them with the given random bytes.
  std::function<void(AppState&, std::size_t contact, const types::Id32& nonce)> chain_reset;
  // A sibling announced a pigeon payload.
  std::function<void(AppState&, std::size_t contact, const conversation::ShellPigeon&)> pigeon;
};

// What the receive path keeps in the application.
struct InboundFields {
  // (friendship id, signer device) -> the lane that signer last delivered a
  // parsed frame on. Memory only, never pruned.
  std::map<std::pair<types::Id32, types::Id32>, types::Id32> signer_lanes;
  // The time of the bridge command that holds the prompt (its final output
  // is awaited), if any.
  std::optional<std::int64_t> bridge_command_in_flight;
  // The bridge's Stop: the command its presses went to and the last press's
  // index (0 interrupt, 1 terminate, 2 kill).
  struct BridgeStop {
    std::int64_t command = 0;
    std::uint8_t press = 0;
  };
  std::optional<BridgeStop> bridge_stop;
  // The bridge's remote end as the last output told it.
  std::optional<std::string> bridge_host;
  std::optional<std::string> bridge_cwd;
  std::optional<types::Id32> bridge_peer;
  InboundSeams inbound;
};

// Lands one decrypted frame: checks, lane advance, row, acknowledgement and
// the follow-ups. UI thread only; nothing here blocks.
void handle_chat_frame(AppState& app, DecryptedChatFrame frame);

// The first conversation whose token is `token`.
std::optional<std::size_t> find_conversation_by_token(std::span<const conversation::Conversation> conversations,
                                                      const types::Id32& token);

// The line logged when a friendship's chains derive another conversation
// than its contact does: the chains' token, then the contact's.
inline constexpr std::string_view kShadowSeamLine =
    "CHAT: SHADOW SEAM \u2014 chains derive conversation {} but the contact derives {}; rows land in the contact's "
    "(the chains carry a stale-era participant set)";

// The conversation a frame of these chains lands in, appended when missing: a
// group's by its id; else the contact's (its stored rows loaded first), with
// `shadow_line` logged when the chains' participants derive another one. None
// without our party id for the contact.
std::optional<std::size_t> landing_conversation(AppState& app, const types::FriendshipChains& chains,
                                                std::size_t contact, std::string_view shadow_line);

// Removes from the chains' ahead-of-head buffer the frames that wait for
// `hp`, in buffer order; the rest keep their order.
std::vector<types::GapEntry> take_frames_waiting_on(types::FriendshipChains& chains, const types::Id32& hp);

// A buffered frame as the chat event it was first received as; the entry's
// first carried value is the signer, the second the source address's
// document form.
network::status::ChatMessage replay_event(const types::GapEntry& entry, const types::Id32& token);
// The carried values a buffered frame keeps for its replay.
std::array<types::Id32, 2> carried_frame_values(const types::Id32& signer, const network::SocketAddr& source);

// The first row stamped `stamp` whose content is `text`, byte for byte; the
// rows in ascending time, as a conversation keeps them.
const conversation::MessageRow* find_row_with_text(std::span<const conversation::MessageRow> rows,
                                                   std::int64_t stamp, std::string_view text);

// Whether a live sibling of ours holds the fleet's focus on the conversation
// `token` (its rows are then alerted there, not here).
bool focus_held_by_live_sibling(AppState& app, const types::Id32& token);

// A row that asks for attention on `token` while this device still holds the
// fleet's focus on it: the hold is stale, so it is dropped here and retracted
// at every sibling ("FOCUS: stale holder ..."). Nothing when we hold no focus
// on that conversation.
void drop_stale_focus(AppState& app, const types::Id32& token);

// Bridge output appended to a row keeps at most this many bytes, cut at a
// character boundary.
inline constexpr std::size_t kBridgeOutputCap = 65'536;
// Appends `more` and, past the cap, drops the oldest bytes up to the next
// UTF-8 character start.
void append_bridge_output(std::string& content, std::string_view more);

}  // namespace qorvat::app
