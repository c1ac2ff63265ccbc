#pragma once
// What a screen asks of a row before it shows it: whether its text is final,
// which rows are edits of it, and the text the conversation keeps for a row
// that carries none.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/conversation/row_kinds.hpp"

namespace qorvat::conversation {

// A row with text whose text is not final yet.
bool is_unsettled(const MessageRow& row) noexcept;

// `row` is a live edit of the row stamped `target`.
bool is_edit_of(const MessageRow& row, std::int64_t target) noexcept;

RowTextKey row_text_key(const MessageRow& row, std::size_t index) noexcept;

// The text kept for row `index`, or null.
const std::string* cached_row_text(const Conversation& conversation, std::size_t index) noexcept;

}  // namespace qorvat::conversation
