#pragma once
// The two halves of landing a chat frame and what passes between them:
// accepting the frame (the checks and the lane advance) fills the first part
// of an outcome, applying it (the row, the acknowledgement) the second, and
// the tail acts on every slot once. A dropped frame leaves every slot empty,
// except the fork flags its garbage may raise.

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
#include "qorvat/ui/qorvat_app/log_ids.hpp"
#include "qorvat/ui/qorvat_app/messaging/inbound_frame.hpp"

namespace qorvat::ui {

struct InboundOutcome {
  // Filled by the acceptance.
  std::optional<std::size_t> contact;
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
void accept_chat_frame(QorvatApp& app, const DecryptedChatFrame& frame, InboundOutcome& out);
// The row or control action of an accepted frame and its acknowledgement.
void apply_chat_frame(QorvatApp& app, const DecryptedChatFrame& frame, InboundOutcome& out);
// The follow-ups, in order; also after a dropped frame.
void run_inbound_tail(QorvatApp& app, InboundOutcome& out);

// The number of characters of a row text (bytes that start a UTF-8 sequence).
std::size_t row_text_chars(std::string_view text);
// The row text of a package: its control value's key bytes, else its file's,
// else its body.
std::string package_row_text(const conversation::ParsedPackage& package);

}  // namespace qorvat::ui
