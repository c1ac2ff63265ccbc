#pragma once
// Sending what the compose box holds, and switching the open conversation with
// its draft.

#include <array>
#include <cstdint>
#include <optional>

namespace qorvat::ui {

class QorvatApp;

// Sends the compose box's text to the open conversation's contact as one chat
// message. Only a message the friendship took leaves the box: its row joins
// the conversation and the box and its references are emptied. A refused send
// logs "CHAT: cannot send — {}" and keeps the text for another try. Whether it
// was sent.
bool send_compose_text(QorvatApp& app);

// Opens the conversation `token` (none closes it): the box's draft is stashed
// and written, the box emptied, and the new conversation's draft comes back
// with the next tick.
void switch_conversation(QorvatApp& app, std::optional<std::array<std::uint8_t, 32>> token);

}  // namespace qorvat::ui
