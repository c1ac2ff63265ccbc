#pragma once
// Which row of the open conversation is active, and what a tap on a row body
// does to the marked and the dismissed row.

#include <cstddef>
#include <optional>
#include <span>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"

namespace qorvat::ui {

class QorvatApp;

// The newest row the list shows under `filter`, walking from the newest end.
std::optional<std::size_t> newest_shown_row(std::span<const MessageRow> rows, std::uint8_t filter,
                                            const BondOfferTest& bond_offer);

// The two slots a tap changes.
struct RowMarks {
  std::optional<RowRef> marked;
  std::optional<RowRef> dismissed;
  friend bool operator==(const RowMarks&, const RowMarks&) = default;
};

// A tap on row `tapped` with `newest` the newest shown row: the newest row
// unmarked toggles between dismissed and marked, a marked row is dismissed,
// any other row takes the mark. Gives the row that stopped being marked.
std::optional<RowRef> tap_row(RowMarks& marks, const RowRef& tapped, const std::optional<RowRef>& newest);

// The open conversation's contact, rows and the key of its active row.
struct ActiveRow {
  std::size_t contact = 0;
  conversation::Conversation* conversation = nullptr;
  std::size_t index = 0;  // into the conversation's rows
  RowRef key;
};
std::optional<ActiveRow> current_active_row(QorvatApp& app);

// The key of row `index` of `conversation`.
RowRef row_ref(const conversation::Conversation& conversation, std::size_t index);

}  // namespace qorvat::ui
