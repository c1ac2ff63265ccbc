#pragma once
// The command bridge's rows in a sibling's conversation: our commands (kind
// 6), the sibling's output rows (kind 4, referring to the command's time) and
// the exit status that makes an output final.

#include <cstdint>
#include <optional>

#include "qorvat/conversation/conversation.hpp"

namespace qorvat::conversation {

// The time of the command that holds the prompt: the newest delivered command
// of ours, unless an output row of it carries an exit status. A command not yet
// delivered holds nothing.
std::optional<std::int64_t> command_in_flight(const Conversation& c);

// The sibling's output row of the command at `command`, if one came.
MessageRow* command_output(Conversation& c, std::int64_t command);
const MessageRow* command_output(const Conversation& c, std::int64_t command);

// Whether an output row of the command at `command` carries an exit status.
bool has_final_output(const Conversation& c, std::int64_t command);

}  // namespace qorvat::conversation
