#pragma once

#include "qorvat/ui/qorvat_app/app_names.hpp"
// Which conversation is open: opening a contact's conversation with a focus
// claim to our other devices, and switching the conversation the compose box
// serves, the draft of the one left saved and the next one's restored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qorvat::ui {

class QorvatApp;

// Opens contact `contact`'s conversation (none: the index is out of range or
// we have no party for its kind), drops the screen's row filter, marked row
// and dismissed row, and claims the focus for it.
void open_conversation(QorvatApp& app, std::size_t contact);

// Opens the conversation `token` (none closes it); nothing happens when it is
// the open one already. The compose box is stashed into the draft of the
// conversation left, which is written when the drafts are unsaved; the box
// and its references are emptied, and the new conversation's draft comes back
// with the next tick.
void switch_conversation(QorvatApp& app, std::optional<std::array<std::uint8_t, 32>> token);

}  // namespace qorvat::ui
