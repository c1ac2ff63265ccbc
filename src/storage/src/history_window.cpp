/*
 * Builds one page of a table's history older than a given time. Keys are filtered and ranked from
 * the catalog alone, so rows are loaded just for the newest keys below the bound. Decoding runs
 * from newest to oldest until a byte budget is passed, and the kept rows are then turned oldest
 * first.
 */
#include "qorvat/storage/history_window.hpp"

#include <algorithm>
#include <vector>

#include "pelkoro/db.hpp"
#include "qorvat/storage/message_rows.hpp"
#include "qorvat/storage/row_catalog.hpp"
#include "qorvat/storage/row_key.hpp"

namespace qorvat::storage {

std::expected<HistoryPage, yelb::YelbError> read_history_window(const std::shared_ptr<yelb::DeviceVault>& vault,
                                                                const pelkoro::TableId& table, std::int64_t before,
                                                                std::uint32_t limit) {
  if (auto store = pelkoro::ByteTable::load(vault); !store) return std::unexpected(table_vault_error(store.error()));
  auto keys = stored_row_catalog(*vault, table);
  if (!keys) return std::unexpected(keys.error());

  // A zero or negative bound becomes 0, and no unsigned time lies below 0, so the page comes back
  // empty.
  const std::uint64_t bound = before > 0 ? static_cast<std::uint64_t>(before) : 0;
  std::vector<OrderedRowKey> candidates;
  for (const pelkoro::PkValue& pk : *keys) {
    if (auto k = ordered_row_key(pk); k && k->time < bound) candidates.push_back(*k);
  }
  HistoryPage page;
  page.oldest = before;
  if (candidates.empty() || limit == 0) return page;
  // Taken before the trim drops the oldest keys, because page.more compares it with the oldest
  // kept row.
  const std::uint64_t first_time = std::min_element(candidates.begin(), candidates.end())->time;
  // At most `limit` candidates are ever counted: only the newest are ordered.
  if (candidates.size() > limit) {
    std::nth_element(candidates.begin(), candidates.end() - limit, candidates.end());
    candidates.erase(candidates.begin(), candidates.end() - limit);
  }
  std::sort(candidates.begin(), candidates.end());

  std::vector<pelkoro::PkValue> wanted;
  wanted.reserve(candidates.size());
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) wanted.push_back(*it->key);
  auto loaded = pelkoro::load_table_rows(*vault, table, wanted);

  std::vector<conversation::MessageRow> kept;
  std::size_t total = 0;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // Checked before a row is added, so a single row larger than the budget still makes a page.
    if (total > kHistoryPageBudget) break;
    auto& stored = loaded[i];
    if (!stored) return std::unexpected(table_vault_error(std::move(stored.error())));
    if (!*stored) continue;
    // wanted runs opposite to candidates: with 5 of them, i = 0 pairs with index 4.
    const std::uint64_t time = candidates[candidates.size() - 1 - i].time;
    auto row = decode_message_row(**stored, static_cast<std::int64_t>(time));
    if (!row) continue;
    total += std::max(row->content.size(), row_pk_bytes(*row).size());
    kept.push_back(std::move(*row));
  }
  std::ranges::reverse(kept);
  if (kept.empty()) return page;
  // Control rows count here although they are left out of page.rows, so paging can move past a run
  // of them.
  page.oldest = kept.front().timestamp;
  page.more = static_cast<std::int64_t>(first_time) < kept.front().timestamp;
  for (const conversation::MessageRow& r : kept) {
    if (!r.control) page.rows.push_back(clone_row_record(r));
  }
  return page;
}

}  // namespace qorvat::storage
