/*
 * Turns a batch of rows from one contact into a single summary alert, whose text it returns, and
 * marks those rows as notified. An empty batch gives an empty text and touches nothing. `contact`
 * must be a valid index, while a conversation index out of range only skips the marking.
 */
#include "qorvat/ui/qorvat_app/messaging/row_batch.hpp"

#include <algorithm>
#include <string>

#include "base/bytes.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/platform/notification.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {

std::string notify_row_batch(QorvatApp& app, std::size_t contact, std::size_t conversation,
                             std::span<const std::int64_t> row_times) {
  if (row_times.empty()) return {};
  const types::Contact& c = app.contacts[contact];
  const std::string name = c.published_name.empty() ? zemk::pseudonym_words(c.id) : c.published_name;
  logging::info("NOTIFY: batch of {} undischarged row(s) from {} \u2014 one summary alert",
                {logging::LogValue::of_unsigned(row_times.size()), logging::LogValue::of_text(name)});
  std::string alert = text::ui_text(text::ui_key<92>(static_cast<std::uint64_t>(row_times.size()))).to_string();
  std::uint8_t first[8];
  base::store_u64_le(first, static_cast<std::uint64_t>(row_times.front()));
  // The target is the hash of the first row's timestamp as 8 little-endian bytes, so whatever
  // matches the target to a row must hash the timestamp in the same byte order.
  platform::desktop_notify_set_target(primitives::blake3(base::ByteView(first, 8)));
  if (conversation >= app.conversations.size()) return alert;
  for (conversation::MessageRow& row : app.conversations[conversation].rows) {
    // Rows are matched by timestamp alone, so every row in the conversation that shares a listed
    // time is marked.
    if (std::find(row_times.begin(), row_times.end(), row.timestamp) != row_times.end()) row.notified = true;
  }
  return alert;
}

}  // namespace qorvat::ui
