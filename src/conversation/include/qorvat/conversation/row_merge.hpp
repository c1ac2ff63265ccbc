#pragma once
// Putting a row into a conversation: rows stay in ascending order of (time,
// BLAKE3 of the payload bytes); a row already held is folded into its copy; a
// blank row and the file row of the same time and direction become one; a
// confirmed row takes the place of a recovered one. Beside it the merge of a
// call outcome and the equality of two control payloads.

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/conversation/conversation.hpp"

namespace qorvat::conversation {

// Takes `row` over: it is inserted, replaces a recovered row, or is folded
// into the row it duplicates. Clears the digest cache.
void merge_message_row(Conversation& conversation, MessageRow row);
// The same for each of `rows` in turn, with one pass over the held rows for
// those whose time no held row has (a page of older rows moves the held rows
// once, not once per row).
void merge_message_rows(Conversation& conversation, std::vector<MessageRow> rows);

// Outcome 0 changes nothing; otherwise a row without an outcome takes it, and a
// row with one keeps the higher rank (1 < 6 < 2 < 3 < 4 < 5) and the longer
// seconds. An envelope is taken only by a row that has none.
void merge_wave_outcome(MessageRow& row, std::uint32_t wave_secs, std::uint8_t wave_out, base::ByteView wave_env);

// Whether two control payloads name the same control event.
bool message_payload_eq(const ControlValue& a, const ControlValue& b);

}  // namespace qorvat::conversation
