/*
 * Applies the message writer's answers to the rows they speak of. Each signal is a row timestamp,
 * and a successful answer turns the matching rows to delivered, pushes copies of them to the fleet
 * history and persists the conversation again. A refused write leaves the rows as they are and
 * shows a notice instead. The return value tells the caller whether something changed.
 */
#include "qorvat/app/messaging/persist_results.hpp"

#include <algorithm>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

void refused(AppState& app, const qorvat::app::PersistDone& done) {
  logging::info("STORAGE CRITICAL: durable write refused for {} self row(s) \u2014 staying faint, sibling push withheld: {}",
                {LogValue::of_unsigned(done.signals.size()), LogValue::of_text(*done.error)});
  show_notice(app, text::ui_text(text::ui_key<100>()).to_string());
}

// The first row stamped `time`: by halving when the rows are in time order
// (as merged rows are), else by a walk.
conversation::MessageRow* first_row_at(std::vector<conversation::MessageRow>& rows, bool ordered, std::int64_t time) {
  const auto at = ordered ? std::ranges::lower_bound(rows, time, {}, &conversation::MessageRow::timestamp)
                          : std::ranges::find(rows, time, &conversation::MessageRow::timestamp);
  return at != rows.end() && at->timestamp == time ? &*at : nullptr;
}

}  // namespace

bool apply_persist_done(AppState& app, const qorvat::app::PersistDone& done) {
  // This also ends the chain: the persist requested at the bottom carries no signals, so its own
  // answer stops here.
  if (done.signals.empty()) return false;
  if (done.error) {
    refused(app, done);
    return true;
  }
  const auto conv = std::ranges::find(app.conversations, done.token, &conversation::Conversation::token);
  if (conv == app.conversations.end()) return false;
  // Tested once for the whole batch. Halving over unordered rows could miss a row that is there.
  const bool ordered = std::ranges::is_sorted(conv->rows, {}, &conversation::MessageRow::timestamp);
  std::vector<conversation::MessageRow> solid;
  for (const std::uint64_t time : done.signals) {
    conversation::MessageRow* row = first_row_at(conv->rows, ordered, static_cast<std::int64_t>(time));
    // A repeated signal finds its row already delivered and is skipped, so the row is not pushed
    // twice.
    if (row == nullptr || row->delivered) continue;
    row->delivered = true;
    solid.push_back(row->clone());
  }
  if (solid.empty()) return false;
  if (const std::optional<std::size_t> contact = contact_index_for_token(app, done.token)) {
    push_fleet_history_for_contact(app, *contact, solid, false);
    persist_conversation_rows(app, *contact, {});
  }
  return true;
}

}  // namespace qorvat::app
