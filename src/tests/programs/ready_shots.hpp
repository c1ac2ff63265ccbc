#pragma once
// The screenshot driver's Ready states: friends without a published name
// beside a named one, and a message from a friend arriving while the Ready
// screen is shown, as the network thread hands it over.

#include <optional>

#include "qorvat/network/status/status_sender.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::shots {

// "ready-two-friends": two friends who published no name (each listed by its
// pseudonym words) and "Ada", each with a conversation of one row.
void add_unnamed_friends(ui::QorvatApp& app);

// "ready-message-arriving": "Ada" and two more friends, Ada's friendship with
// its chains, and her message encrypted on her lane and put in the
// application's network event channel (which this replaces). The drain, the
// decrypt worker and the landing are the program's own; the returned sender
// keeps the channel open. None when the message could not be made.
std::optional<network::status::StatusSender> send_message_from_friend(ui::QorvatApp& app);

// Whether Ada's message has landed: her conversation holds an unread row.
bool message_landed(ui::QorvatApp& app);

}  // namespace qorvat::shots
