/*
 * Finds the newest row of the open conversation that is neither deleted nor a control row, walking
 * back from the end, and gives its contact, time and reference kind, or nothing if none qualifies.
 */
#include "qorvat/app/conversations/read_position.hpp"

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

std::optional<ReadPosition> current_read_position(AppState& app) {
  const std::optional<std::size_t> contact = current_contact_index(app);
  if (!contact) return std::nullopt;
  const conversation::Conversation* c = conversation_for_contact(app, *contact);
  if (c == nullptr) return std::nullopt;
  for (auto row = c->rows.rbegin(); row != c->rows.rend(); ++row) {
    if (row->deleted || row->control) continue;
    return ReadPosition{*contact, row->timestamp, row->ref_kind};
  }
  return std::nullopt;
}

}  // namespace qorvat::app
