#pragma once
// The drain's end to the command bridge's waits that nothing else would end.
// A command to a sibling whose delivery the timed retransmission gave up gets
// a fresh lane for its friendship (the dead frames dropped) and a local final
// answer that frees the prompt; a delivered command whose host went offline
// before its final answer gets its output closed as lost. A final answer is a
// bridge output row of the command with an exit status, so neither fires
// twice for one command.

#include <cstdint>
#include <string_view>

namespace qorvat::conversation {
struct Conversation;
}

namespace qorvat::app {

struct AppState;
struct StatusCall;

// Makes the command's output final with `text`: appended to the sibling's
// output row of the command, with exit status -1; without one, a new output
// row of ours (a fresh stamp, status -1) holding the text without its leading
// line break.
void close_command_output(AppState& app, conversation::Conversation& conv, std::int64_t command, std::string_view text);

// Rotates our lane of each sibling friendship with a message given up in the
// call (once per friendship) and stores the rotated chains; then answers each
// given-up command row of those conversations with "undeliverable" and frees
// its prompt.
void give_up_bridge_commands(AppState& app, StatusCall& call);

// For each offline sibling whose presence was seen: when its conversation's
// newest delivered command has no final answer, closes the command's output
// (or adds one) as lost and frees its prompt.
void close_streams_of_lost_hosts(AppState& app, StatusCall& call);

}  // namespace qorvat::app
