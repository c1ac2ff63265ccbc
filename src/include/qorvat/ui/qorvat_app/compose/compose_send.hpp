#pragma once
// Sending what the compose box holds.

#include <array>
#include <cstdint>
#include <optional>

#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;


// The reference kinds the compose box sends with: an answer to a row, a
// reaction to one, and a command to a sibling's shell.
using conversation::kBridgeCommandRef;
using conversation::kReactionRef;
using conversation::kReplyRef;

// What the message being composed refers to: its reference kind and the
// referenced row's time (0 with none).
struct ComposeReference {
  std::uint8_t kind = 0;
  std::int64_t time = 0;
  friend bool operator==(const ComposeReference&, const ComposeReference&) = default;
};

// The reference of the compose box's message: a reaction, else an edit, else
// an answer; without one a plain message to a friend, or a command in a
// sibling's conversation.
ComposeReference compose_reference(const ComposeRefs& refs, bool sibling);

// Sends what the compose box holds to the open conversation. In a group whose
// record we hold it goes through post_group_message; without a live session
// the text stays in the box and the notice says why. Otherwise it goes to the
// open contact (post_message): a reaction cut to its first 8 characters and
// remembered, an edit, an answer, a plain message, or in a sibling's
// conversation a command, held in the box while the previous command is in
// flight ("BRIDGE: send held — …"). The row joins the conversation and
// storage at once and the pump's refold step sends it; only a posted message
// leaves the box, which is then emptied with its references. A refused post
// logs "CHAT: cannot send — {}" and keeps the text for another try. An empty
// submit disarms a pending row action, or with none pings the contact at once.
// Whether a message was posted.
bool send_compose_text(QorvatApp& app);

}  // namespace qorvat::ui
