#pragma once
// The peer store in the device vault: the persist worker writes the newest
// posted copy of the rows as a signed phonebook-response document, the loader
// reads it back once per run, and the poster decides when a copy is due.

#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/peer_store.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::network::zemk {

// One copy of the rows to write. Dropping it wipes the signing secret.
struct PeerStorePersistRequest {
  std::vector<StoredPeer> rows;
  std::shared_ptr<yelb::DeviceVault> vault;
  primitives::Ed25519KeyPair signer;
  yelb::EntryKey entry_key{};
};

// BLAKE3("QORVAT_PEERSTORE_SNAPSHOT_v1"): the snapshot's provenance value.
Key32 peer_snapshot_digest();

// The snapshot document: a signed "pb_resp" of the rows that verify, in order,
// stamped `time` (empty when it cannot be built), and how many rows it holds.
struct PeerSnapshot {
  base::Bytes doc;
  std::size_t rows = 0;
};
PeerSnapshot encode_peer_snapshot(std::span<const StoredPeer> rows, const primitives::Ed25519KeyPair& signer,
                                  std::int64_t time);

// The worker's loop: takes requests until the channel closes, writing only the
// newest of those already queued.
void peer_store_persist_worker(base::Receiver<PeerStorePersistRequest>& requests, base::Clock& clock);

// The sending end, with the worker thread started on the first post.
class PeerStorePersister {
 public:
  explicit PeerStorePersister(base::Clock& clock) : clock_(clock) {}
  ~PeerStorePersister();  // closes the channel and waits for the worker
  PeerStorePersister(const PeerStorePersister&) = delete;
  PeerStorePersister& operator=(const PeerStorePersister&) = delete;

  void post(PeerStorePersistRequest request);

 private:
  base::Clock& clock_;
  std::optional<base::Sender<PeerStorePersistRequest>> sender_;
  std::thread worker_;
};

// Reads the snapshot at `key` and upserts every row that verifies; the number
// of rows loaded, or the reason the snapshot was not used (already logged).
std::expected<std::size_t, std::string> load_peer_snapshot(PeerStore& store, yelb::DeviceVault& vault,
                                                           const yelb::EntryKey& key);

// The tick's side: a changed flag and the 30 s spacing of posts.
class PeerSnapshotPoster {
 public:
  static constexpr std::chrono::seconds kSpacing{30};

  void mark_changed() { changed_.store(true, std::memory_order_relaxed); }
  bool changed() const { return changed_.load(std::memory_order_relaxed); }

  // On a due tick (changed, and the first post or 30 s past the last): clears
  // the flag, stamps the time and, when the vault, store and keys are all
  // there, posts a copy of the rows. True when it posted.
  bool tick(base::Clock::Monotonic now, PeerStore* store, std::shared_ptr<yelb::DeviceVault> vault,
            const primitives::Ed25519KeyPair* signer, const yelb::EntryKey& key, PeerStorePersister& persister);

  // Once per run, on the first tick where the vault, store and keys are all
  // there: loads the snapshot. True when the load ran (whatever it found).
  bool load_once(PeerStore* store, yelb::DeviceVault* vault, bool have_identity, const yelb::EntryKey& key);

 private:
  std::atomic<bool> changed_{false};
  std::optional<base::Clock::Monotonic> last_post_;
  bool loaded_ = false;
};

}  // namespace qorvat::network::zemk
