#pragma once
// Which conversations' rows may be written and how they reach the message
// persist writer. Rows of a sibling conversation are never written. A
// conversation whose stored rows were never merged in is hydrated first (late:
// the stored rows under the ones in memory, equal rows merged once), because a
// snapshot without them could shadow them. Signals are the times of our own new
// rows that wait for the write; a post that does not reach the writer answers
// them at once with its reason.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qorvat/conversation/conversation.hpp"

namespace qorvat::app {

struct AppState;

// The contact's conversation (the messaging seams' persist_rows).
void route_conversation_rows(AppState& app, std::size_t contact, std::vector<std::uint64_t> signals);

// The conversation of `token` (groups, conversations found by token), no signals.
void persist_conversation_by_token(AppState& app, const conversation::Id32& token);

}  // namespace qorvat::app
