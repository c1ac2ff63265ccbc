/*
 * Answers questions about single rows and finds a row's cached text under its author and list
 * index.
 */
#include "qorvat/conversation/row_display.hpp"

namespace qorvat::conversation {

bool is_unsettled(const MessageRow& row) noexcept { return !row.content.empty() && row.unsettled; }

bool is_edit_of(const MessageRow& row, std::int64_t target) noexcept {
  return !row.deleted && row.ref_kind == kEditRef && row.ref_ts == target;
}

RowTextKey row_text_key(const MessageRow& row, std::size_t index) noexcept {
  // A row without an author is keyed under the zero id.
  return {.sender = row.author.value_or(Id32{}), .index = index};
}

const std::string* cached_row_text(const Conversation& conversation, std::size_t index) noexcept {
  // The bound comes first because the key is built from the row itself.
  if (index >= conversation.rows.size()) return nullptr;
  const auto it = conversation.row_texts.find(row_text_key(conversation.rows[index], index));
  return it == conversation.row_texts.end() ? nullptr : &it->second;
}

}  // namespace qorvat::conversation
