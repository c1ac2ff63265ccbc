/*
 * Keeps one row per pair of handle hash and device key in a vector sorted by handle hash. Both
 * writers look up the pair, then replace its row or insert a new one, dropping the row with the
 * smallest seen time when the store is full. They work under a lock the caller already holds,
 * while the two readers that pick recent rows take it themselves and return copies.
 */
#include "qorvat/network/zemk/peer_store/peer_store.hpp"

#include <algorithm>
#include <limits>

#include "logging/log.hpp"

namespace qorvat::network::zemk {

namespace {

// now - seen, saturating at the range of 64 bits.
std::int64_t age_of(std::int64_t now, std::int64_t seen) {
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now, seen, &age)) {
    return seen < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return age;
}

}  // namespace

// Binary search, so `rows` must be sorted by handle hash. Without a match the result is where the
// handle would go: with rows 2, 4, 4, 6, handle 4 gives 1 and handle 5 gives 3.
std::size_t peer_store_find(std::span<const StoredPeer> rows, const Key32& handle) {
  const auto it = std::lower_bound(rows.begin(), rows.end(), handle,
                                   [](const StoredPeer& row, const Key32& h) { return row.record.handle_proof < h; });
  return static_cast<std::size_t>(it - rows.begin());
}

namespace {

// Inserts `row` among the rows of its handle hash, first making room when the
// store is full; false when a store of capacity 0 keeps nothing.
bool insert_row(PeerStore::Locked& store, StoredPeer row, std::size_t at, bool& eviction_logged) {
  PeerStore& s = store.store();
  auto& rows = store.rows();
  if (rows.size() >= s.capacity() && !rows.empty()) {
    const auto oldest = std::min_element(rows.begin(), rows.end(),
                                         [](const StoredPeer& a, const StoredPeer& b) { return a.seen < b.seen; });
    if (!eviction_logged) {
      eviction_logged = true;
      logging::log_record(logging::Level::info, "PHONEBOOK: peer store full ({} rows); dropping the longest unseen",
                          {logging::LogValue::of_unsigned(rows.size())});
    }
    rows.erase(oldest);
    // Erasing shifts later rows down, so the caller's position may be stale: with `at` 2 and row 0
    // erased, the new row belongs at 1.
    at = peer_store_find(rows, row.record.handle_proof);
  }
  if (rows.size() >= s.capacity()) return false;
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return true;
}

// The row of (handle hash, device key), or null; `at` is where the handle's rows start.
StoredPeer* find_row(std::vector<StoredPeer>& rows, const PeerRecord& record, std::size_t& at) {
  at = peer_store_find(rows, record.handle_proof);
  for (std::size_t j = at; j < rows.size() && rows[j].record.handle_proof == record.handle_proof; ++j) {
    if (rows[j].record.device_key == record.device_key) return &rows[j];
  }
  return nullptr;
}

}  // namespace

void peer_store_upsert(PeerStore::Locked& store, PeerRecord record) {
  // A time ahead of our clock is stored as now, while record.last_seen keeps its own value.
  const std::int64_t seen = std::min(store.store().time_.now_ticks(), record.last_seen);
  if (record.addr.is_unspecified()) return;
  std::size_t at = 0;
  if (StoredPeer* row = find_row(store.rows(), record, at)) {
    // A record older than the row's would undo what a fresher one said.
    if (record.last_seen < row->record.last_seen) return;
    *row = StoredPeer{std::move(record), seen};
    return;
  }
  insert_row(store, StoredPeer{std::move(record), seen}, at, store.store().eviction_logged_);
}

// Unlike in peer_store_upsert, a tie keeps the row: stored 100 against an incoming 100 gives
// false, 101 replaces it. True means the store changed.
bool peer_store_merge(PeerStore::Locked& store, PeerRecord record) {
  const std::int64_t seen = std::min(store.store().time_.now_ticks(), record.last_seen);
  std::size_t at = 0;
  if (StoredPeer* row = find_row(store.rows(), record, at)) {
    if (row->seen >= seen) return false;
    *row = StoredPeer{std::move(record), seen};
    return true;
  }
  return insert_row(store, StoredPeer{std::move(record), seen}, at, store.store().eviction_logged_);
}

// An age of exactly kPeerRecentTicks is too old; a `seen` later than `now` gives a negative age
// and counts as recent.
bool peer_seen_recently(std::int64_t now, std::int64_t seen) { return age_of(now, seen) < kPeerRecentTicks; }

std::vector<StoredPeer> peer_store_recent(PeerStore& store) {
  const std::int64_t now = store.time().now_ticks();
  auto locked = store.lock();
  std::vector<StoredPeer> out;
  for (const StoredPeer& row : locked.rows()) {
    if (peer_seen_recently(now, row.seen)) out.push_back(row);
  }
  return out;
}

std::optional<StoredPeer> peer_store_recent_of(PeerStore& store, const Key32& device) {
  const std::int64_t now = store.time().now_ticks();
  auto locked = store.lock();
  for (const StoredPeer& row : locked.rows()) {
    // Rows are not sorted by device, so this scans them all; a device under several handles yields
    // its first recent row in handle order.
    if (row.record.device_key == device && peer_seen_recently(now, row.seen)) return row;
  }
  return std::nullopt;
}

}  // namespace qorvat::network::zemk
