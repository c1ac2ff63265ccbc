/*
 * Writes a conversation's rows to its durable table, touching just those that differ from what is
 * stored. Each row is turned into a key and a column list, the stored records under those keys are
 * loaded, and the differing ones go out in one write. Integer keys whose time matches a row are
 * removed afterwards. The catalog read at the start serves both the shortfall warning and, if
 * nothing was written, that removal.
 */
#include "qorvat/storage/message_persist.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "logging/log_value.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "qorvat/storage/log_helpers.hpp"
#include "qorvat/storage/row_fields.hpp"
#include "qorvat/storage/row_problem.hpp"

namespace qorvat::storage {
namespace {

yelb::YelbError table_error(pelkoro::TableError problem) {
  return yelb::YelbError::vault(corrupt_row_fmt(std::move(problem)));
}

// Logs carry the first 4 bytes of the token, which gives 8 hex digits.
std::string table_label(const conversation::Id32& token) { return base::to_hex(base::ByteView(token).first(4)); }

// Removes the records kept under an integer key equal to a row's time, one
// write group each; any failure skips that key. `listed` is the catalog when
// nothing was written since it was read.
void drop_integer_keys(pelkoro::ByteTable& table, const conversation::Conversation& c,
                       std::optional<std::vector<pelkoro::PkValue>> listed) {
  if (!listed) {
    auto fresh = table.catalog(c.token);
    if (!fresh) return;
    listed = std::move(*fresh);
  }
  std::vector<std::uint64_t> integer;
  for (const pelkoro::PkValue& pk : *listed) {
    if (const auto* k = std::get_if<std::uint64_t>(&pk)) integer.push_back(*k);
  }
  // Tables written since rows took byte keys list none.
  if (integer.empty()) return;
  std::set<std::uint64_t> times;
  // The same cast message_row_key applies to the timestamp, so integer keys and row times compare
  // as like values.
  for (const auto& r : c.rows) times.insert(static_cast<std::uint64_t>(r.timestamp));
  for (std::uint64_t k : integer) {
    if (!times.contains(k)) continue;
    // A write with no record removes the key.
    const pelkoro::RowWrite remove{pelkoro::PkValue(k), std::nullopt};
    (void)table.write_rows(c.token, std::span(&remove, 1));
  }
}

}  // namespace

std::expected<RowPersistReport, yelb::YelbError> persist_conversation_snapshot(
    const conversation::Conversation& c, const std::shared_ptr<yelb::DeviceVault>& vault) {
  RowPersistReport report;
  if (c.rows.empty()) return report;
  auto table = pelkoro::ByteTable::load(vault);
  if (!table) return std::unexpected(table_error(table.error()));

  // More keys stored than rows held: the vault has rows this snapshot lacks.
  auto listed = table->catalog(c.token);
  // A catalog that cannot be read just skips this warning; the persist goes on.
  if (listed && listed->size() > c.rows.size()) {
    log_info_values(
        "STORAGE: persist snapshot has {} row(s) but the durable table holds {} for conversation {} \u2014 RAM is "
        "missing rows the vault has (writing anyway; upserts can't erase)",
        {logging::LogValue::of_unsigned(c.rows.size()), logging::LogValue::of_unsigned(listed->size()),
         display_to_string(table_label(c.token))});
  }

  std::vector<pelkoro::PkValue> keys;
  std::vector<pelkoro::Row> fields;
  keys.reserve(c.rows.size());
  fields.reserve(c.rows.size());
  for (const conversation::MessageRow& r : c.rows) {
    const RowKey key = message_row_key(r);
    keys.emplace_back(base::Bytes(key.begin(), key.end()));
    fields.push_back(stored_row_fields(r));
  }
  // A record that cannot be read counts as different.
  auto stored = pelkoro::load_table_rows(*vault, c.token, keys);
  std::vector<pelkoro::RowWrite> writes;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Three cases lead to a write: the load failed, nothing is stored under the key, or the
    // columns differ.
    if (stored[i] && *stored[i] && **stored[i] == fields[i]) {
      ++report.identical;
      continue;
    }
    writes.push_back({std::move(keys[i]), pelkoro::encode_row_record(fields[i])});
  }
  // With 10 rows of which 7 are identical, written is 3 and the log line below reports 3 of 10.
  report.written = writes.size();
  if (!writes.empty()) {
    if (auto done = table->write_rows(c.token, writes); !done) return std::unexpected(table_error(done.error()));
  }
  if (report.identical > 0) {
    log_info_values("STORAGE: delta persist \u2014 {} of {} row(s) written ({} identical, skipped) for conversation {}",
                    {logging::LogValue::of_unsigned(report.written), logging::LogValue::of_unsigned(c.rows.size()),
                     logging::LogValue::of_unsigned(report.identical), display_to_string(table_label(c.token))});
  }
  std::optional<std::vector<pelkoro::PkValue>> unchanged;
  // After a write the catalog read earlier may be out of date, so it is handed on just when writes
  // is empty; otherwise drop_integer_keys reads a fresh one.
  if (writes.empty() && listed) unchanged = std::move(*listed);
  // Runs after the write has succeeded, so a record under an integer key goes away when its row is
  // already stored under a byte key. Its own failures do not change the report.
  drop_integer_keys(*table, c, std::move(unchanged));
  return report;
}

}  // namespace qorvat::storage
