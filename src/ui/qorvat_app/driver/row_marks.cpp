/*
 * Decides which row the action chips act on. A marked row wins; without one it is the newest
 * visible row, unless that was dismissed. tap_row moves a row between these states, and rows are
 * remembered by conversation token, time and side, so a mark still fits after indexes shift.
 */
#include "qorvat/ui/qorvat_app/driver/row_marks.hpp"

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

std::optional<std::size_t> newest_shown_row(std::span<const MessageRow> rows, std::uint8_t filter,
                                            const BondOfferTest& bond_offer) {
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (message_row_visible(rows, rows[i], filter, bond_offer)) return i;
  }
  return std::nullopt;
}

std::optional<RowRef> tap_row(RowMarks& marks, const RowRef& tapped, const std::optional<RowRef>& newest) {
  const std::optional<RowRef> before = marks.marked;
  // The newest row is active without a mark, so the first tap on it dismisses it. A second tap
  // marks it, and a third dismisses it again.
  if (!marks.marked && newest == tapped) {
    if (marks.dismissed == tapped) {
      marks.dismissed.reset();
      marks.marked = tapped;
    } else {
      marks.dismissed = tapped;
    }
  } else if (marks.marked == tapped) {
    marks.dismissed = tapped;
    marks.marked.reset();
  } else {
    marks.dismissed.reset();
    marks.marked = tapped;
  }
  // Returns the row that lost its mark: with A marked, a tap on B returns A. A first mark returns
  // nothing.
  if (before && marks.marked != before) return before;
  return std::nullopt;
}

RowRef row_ref(const conversation::Conversation& conversation, std::size_t index) {
  const MessageRow& row = conversation.rows[index];
  return RowRef{conversation.token, row.timestamp, row.is_outgoing};
}

std::optional<ActiveRow> current_active_row(QorvatApp& app) {
  const std::optional<std::size_t> contact = current_contact_index(app);
  if (!contact) return std::nullopt;
  conversation::Conversation* c = conversation_for_contact(app, *contact);
  if (c == nullptr) return std::nullopt;
  const ConversationScreen& v = app.conversation_screen;
  std::optional<std::size_t> index;
  if (v.marked_row) {
    // A mark from another conversation gives no active row at all, with no fallback to the newest
    // one.
    if (v.marked_row->conversation != c->token) return std::nullopt;
    index = find_row(c->rows, v.marked_row->time, v.marked_row->mine);
  } else {
    index = newest_shown_row(c->rows, v.row_filter, v.seams.is_bond_offer);
    if (index && v.dismissed_row == row_ref(*c, *index)) index.reset();
  }
  if (!index) return std::nullopt;
  return ActiveRow{*contact, c, *index, row_ref(*c, *index)};
}

}  // namespace qorvat::ui
