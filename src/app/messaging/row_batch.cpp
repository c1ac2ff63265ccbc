/*
 * Turns a batch of rows into one summary alert and marks those rows as notified, so that they need
 * no alert of their own. The text is returned to the caller, while the notification target is set
 * here.
 */
#include "qorvat/app/messaging/row_batch.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/platform/notification.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/app_state.hpp"
#include "zemk/pair.hpp"

namespace qorvat::app {

std::string notify_row_batch(AppState& app, std::size_t contact, std::size_t conversation,
                             std::span<const std::int64_t> row_times) {
  if (row_times.empty()) return {};
  // The contact index is not checked, so it must be valid; the conversation index may be out of
  // range.
  const types::Contact& c = app.contacts[contact];
  const std::string name = c.published_name.empty() ? zemk::pseudonym_words(c.id) : c.published_name;
  logging::info("NOTIFY: batch of {} undischarged row(s) from {} \u2014 one summary alert",
                {logging::LogValue::of_unsigned(row_times.size()), logging::LogValue::of_text(name)});
  std::string alert = text::ui_text(text::ui_key<92>(static_cast<std::uint64_t>(row_times.size()))).to_string();
  std::uint8_t first[8];
  // The target is a hash of the first time as the caller passed it, before sorting, so the order
  // of row_times matters.
  base::store_u64_le(first, static_cast<std::uint64_t>(row_times.front()));
  platform::desktop_notify_set_target(primitives::blake3(base::ByteView(first, 8)), app.services->holds_ball());
  if (conversation >= app.conversations.size()) return alert;
  std::vector<std::int64_t> times(row_times.begin(), row_times.end());
  std::sort(times.begin(), times.end());
  auto& rows = app.conversations[conversation].rows;
  const auto by_time = [](const conversation::MessageRow& a, const conversation::MessageRow& b) {
    return a.timestamp < b.timestamp;
  };
  if (std::is_sorted(rows.begin(), rows.end(), by_time)) {
    // Rows are kept in time order: each time's rows are one run.
    auto from = rows.begin();
    for (const std::int64_t t : times) {
      // The times ascend, so each search starts where the last one ended. A repeated time finds
      // the same run again, which does no harm.
      from = std::lower_bound(from, rows.end(), t,
                              [](const conversation::MessageRow& r, std::int64_t v) { return r.timestamp < v; });
      for (auto it = from; it != rows.end() && it->timestamp == t; ++it) it->notified = true;
    }
    return alert;
  }
  // Unordered rows cannot be searched by halving, so each row is looked up in the sorted times
  // instead.
  for (conversation::MessageRow& row : rows) {
    if (std::binary_search(times.begin(), times.end(), row.timestamp)) row.notified = true;
  }
  return alert;
}

}  // namespace qorvat::app
