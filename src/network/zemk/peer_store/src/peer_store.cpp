#include "qorvat/network/zemk/peer_store.hpp"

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

std::size_t peer_store_find(std::span<const StoredPeer> rows, const Key32& handle) {
  const auto it = std::lower_bound(rows.begin(), rows.end(), handle,
                                   [](const StoredPeer& row, const Key32& h) { return row.record.handle_proof < h; });
  return static_cast<std::size_t>(it - rows.begin());
}

void peer_store_upsert(PeerStore::Locked& store, PeerRecord record) {
  PeerStore& s = store.store();
  const std::int64_t now = s.time_.now_ticks();
  const std::int64_t seen = std::min(now, record.last_seen);
  if (record.addr.is_unspecified()) return;

  auto& rows = store.rows();
  std::size_t i = peer_store_find(rows, record.handle_proof);
  for (std::size_t j = i; j < rows.size() && rows[j].record.handle_proof == record.handle_proof; ++j) {
    if (rows[j].record.device_key != record.device_key) continue;
    // A record older than the row's would undo what a fresher one said.
    if (record.last_seen < rows[j].record.last_seen) return;
    rows[j] = StoredPeer{std::move(record), seen};
    return;
  }
  if (rows.size() >= s.capacity_ && !rows.empty()) {
    const auto oldest = std::min_element(rows.begin(), rows.end(),
                                         [](const StoredPeer& a, const StoredPeer& b) { return a.seen < b.seen; });
    if (!s.eviction_logged_) {
      s.eviction_logged_ = true;
      logging::log_record(logging::Level::info, "PHONEBOOK: peer store full ({} rows); dropping the longest unseen",
                          {logging::LogValue::of_unsigned(rows.size())});
    }
    rows.erase(oldest);
    i = peer_store_find(rows, record.handle_proof);
  }
  if (rows.size() >= s.capacity_) return;  // a store of capacity 0 keeps nothing
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), StoredPeer{std::move(record), seen});
}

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

}  // namespace qorvat::network::zemk
