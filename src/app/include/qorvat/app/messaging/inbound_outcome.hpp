#pragma once
// The two halves of landing a chat frame and what passes between them:
// accepting the frame (the checks and the lane advance) fills the first part
// of an outcome, applying it (the row, the acknowledgement) the second, and
// the tail acts on every slot once. A dropped frame leaves every slot empty,
// except the fork flags its garbage may raise. The sender of a frame is a
// contact, or, in a group, a standing member who is no friend of ours, known
// by its folded fleet.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"

namespace qorvat::app {

// Who sent a chat frame, with what the receive path needs of any sender.
struct FrameSender {
  std::optional<std::size_t> contact;  // none: a group member known only by its fleet
  types::Id32 party{};                 // its identity key, the member id in a group
  types::Id32 handle{};                // its handle hash; logs show its first four bytes
  std::vector<types::Id32> fleet;      // a member's folded devices; empty for a contact
};

// The contact at `index` as a sender.
FrameSender contact_sender(const AppState& app, std::size_t index);

// The sender of a frame of the group chains `chains` signed by `device`: the
// first friend holding the device who is a participant of the chains and
// stands in the group (the standing seam); else the participant who is no
// friend whose folded fleet lists the device and whom the group trusts it for
// (folded_member_of_device). None for anyone else, our own devices included.
std::optional<FrameSender> group_frame_sender(AppState& app, const types::FriendshipChains& chains,
                                              const types::Id32& device);

// Whether an acknowledgement toward `sender` has a device to go to: a
// contact's device key, or the signing device of a member's frame.
bool ack_reaches(const AppState& app, const FrameSender& sender);

// The acknowledgement of a frame from `sender`, signed by `signer`, that came
// from `source`: a contact's device keys for the relay and its device key as
// the recipient (zero without one); a member's folded devices and the signing
// device. Token, time and hash are the caller's.
network::status::AckSendRequest ack_toward(const AppState& app, const FrameSender& sender, const types::Id32& signer,
                                           const network::SocketAddr& source);

struct InboundOutcome {
  // Filled by the acceptance.
  FrameSender sender;
  types::Id32 signer{};                // the device that signed the frame
  std::optional<std::size_t> contact;  // the sender's contact, when it is one
  std::optional<std::size_t> conversation;
  types::Id32 friendship_id{};
  bool group = false;
  bool accepted = false;
  bool redelivery = false;
  types::Id32 plaintext_hash{};
  types::Id32 msg_hp{};
  std::optional<types::Key32> head_before;
  bool cadence = false;
  bool sibling_reset = false;
  bool friend_rekey = false;
  std::optional<types::FriendshipChains> snapshot;
  std::vector<network::status::ChatMessage> replay;
  std::optional<conversation::ParsedPackage> package;
  std::string row_text;

  // Filled by the application.
  std::optional<network::status::AckSendRequest> ack;
  std::optional<conversation::MessageRow> announce;
  std::optional<conversation::ControlValue> era_row;
  std::optional<conversation::ControlValue> group_control;  // a molecule frame, with its row's time
  std::int64_t group_row_time = 0;
  std::optional<conversation::ControlValue> call_signal;
  std::optional<conversation::ShellPigeon> pigeon;
  bool bridge_command = false;
  bool probe = false;
  bool unread_changed = false;
  bool progress = false;
};

// The checks, the parse and the lane advance; fills the acceptance's slots.
void accept_chat_frame(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out);
// The row or control action of an accepted frame and its acknowledgement.
void apply_chat_frame(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out);
// The follow-ups, in order; also after a dropped frame.
void run_inbound_tail(AppState& app, InboundOutcome& out);

// The number of characters of a row text (bytes that start a UTF-8 sequence).
std::size_t row_text_chars(std::string_view text);
// The row text of a package: its control value's key bytes, else its file's,
// else its body.
std::string package_row_text(const conversation::ParsedPackage& package);

}  // namespace qorvat::app
