#pragma once
// The peer store: the signed address records (PeerRecord) of other identities'
// devices that this device has learned from the discovery service or from
// peers, one row per (handle hash, device key), sorted by handle hash. One
// mutex guards the rows; every operation below runs with it held.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/peer_record.hpp"

namespace qorvat::network::zemk {

using wire::Key32;
using wire::PeerRecord;

// One row: the record as signed, and when this device last stored it (local
// only, never signed nor written into documents).
struct StoredPeer {
  PeerRecord record;
  std::int64_t seen = 0;  // OrvenTime ticks
  friend bool operator==(const StoredPeer&, const StoredPeer&) = default;
};

// Rows arrive from peers' gossip: the store keeps at most this many and makes
// room by dropping the row seen longest ago.
inline constexpr std::size_t kPeerStoreCap = 65'536;
// Seven days in ticks: the reach of peer_store_recent.
inline constexpr std::int64_t kPeerRecentTicks = 859'062'653'164'800;

class PeerStore {
 public:
  explicit PeerStore(TimeBase& time, std::size_t capacity = kPeerStoreCap) : time_(time), capacity_(capacity) {}
  PeerStore(const PeerStore&) = delete;
  PeerStore& operator=(const PeerStore&) = delete;

  // The rows with the store's mutex held for the guard's life.
  class Locked {
   public:
    std::vector<StoredPeer>& rows() { return store_.rows_; }
    PeerStore& store() { return store_; }

   private:
    friend class PeerStore;
    explicit Locked(PeerStore& s) : store_(s), lock_(s.mu_) {}
    PeerStore& store_;
    std::unique_lock<std::mutex> lock_;
  };
  Locked lock() { return Locked(*this); }

  TimeBase& time() { return time_; }
  std::size_t capacity() const { return capacity_; }

 private:
  friend void peer_store_upsert(Locked& store, PeerRecord record);
  friend bool peer_store_merge(Locked& store, PeerRecord record);
  TimeBase& time_;
  const std::size_t capacity_;
  std::mutex mu_;
  std::vector<StoredPeer> rows_;
  bool eviction_logged_ = false;
};

// The first row whose handle hash is not below `handle` (unsigned bytes); the
// row count when every row is smaller.
std::size_t peer_store_find(std::span<const StoredPeer> rows, const Key32& handle);

// Stamps the row's last-seen (now, or the record's own time when that is
// earlier), then inserts the record or replaces the row of its (handle hash,
// device key) unless that row holds a newer record. A record with an
// unspecified IP is ignored; the port is not checked. A new device of a known
// handle goes in front of its older rows.
void peer_store_upsert(PeerStore::Locked& store, PeerRecord record);

// True when `seen` lies less than seven days before `now` (the difference saturates).
bool peer_seen_recently(std::int64_t now, std::int64_t seen);

// A record a peer passed on: stamped like an upsert, it replaces the row of its
// (handle hash, device key) only when that row was last seen earlier, and is
// stored whatever its address. True when it was stored.
bool peer_store_merge(PeerStore::Locked& store, PeerRecord record);

// Copies, in store order, of the rows seen less than seven days before now.
std::vector<StoredPeer> peer_store_recent(PeerStore& store);
// The first row of peer_store_recent that belongs to `device`, without copying the others.
std::optional<StoredPeer> peer_store_recent_of(PeerStore& store, const Key32& device);

}  // namespace qorvat::network::zemk
