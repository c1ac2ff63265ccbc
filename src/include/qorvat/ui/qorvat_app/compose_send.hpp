#pragma once
// Sending what the compose box holds.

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

}  // namespace qorvat::ui
