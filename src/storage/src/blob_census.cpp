/*
 * Keeps in memory what is known about which blobs are held, so that asking about one need not read
 * the vault. blob_state answers from the cache and queues a hash on a miss; take_pending_census
 * hands that queue over, and probe_blob_state does the vault lookup and caches the result. The
 * tables are shared by the whole process, and a cached answer stands until another probe replaces
 * it or forget_blob_state drops it.
 */
#include "qorvat/storage/blob_census.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "qorvat/storage/blob_store.hpp"

namespace qorvat::storage {
namespace {

struct HashKey {
  std::size_t operator()(const Hash32& h) const noexcept {
    std::size_t v;
    std::memcpy(&v, h.data(), sizeof v);  // content hashes are uniform
    return v;
  }
};

// Four separate tables, each behind its own lock; no lock is held across a
// vault call or while another is taken.
struct Census {
  std::mutex mu;
  std::unordered_map<Hash32, std::uint8_t, HashKey> states;
};
struct ChunkedSet {
  std::mutex mu;
  std::unordered_set<Hash32, HashKey> hashes;
};
// The vector keeps arrival order and the set turns repeats away; both change under the one lock so
// that they name the same hashes.
struct Pending {
  std::mutex mu;
  std::vector<Hash32> order;
  std::unordered_set<Hash32, HashKey> queued;
};

Census& census() {
  static Census c;
  return c;
}
ChunkedSet& chunked() {
  static ChunkedSet c;
  return c;
}
Pending& pending() {
  static Pending p;
  return p;
}

void queue_probe(const Hash32& hash) {
  std::lock_guard lock(pending().mu);
  if (pending().queued.insert(hash).second) pending().order.push_back(hash);
}

}  // namespace

std::uint8_t blob_state(const Services& services, const Hash32& hash) {
  {
    std::lock_guard lock(census().mu);
    auto it = census().states.find(hash);
    if (it != census().states.end()) return it->second;
  }
  if (blob_vault_key(services, hash) && services.store_for_identity() != nullptr) queue_probe(hash);
  return kBlobUnknown;
}

std::uint8_t probe_blob_state(Services& services, const Hash32& hash) {
  auto vault = services.device_vault();
  auto key = blob_vault_key(services, hash);
  // This answer is not cached, so a later probe with a vault and a key still does the lookup.
  if (!vault || !key) return kBlobAbsent;
  std::uint8_t state = kBlobAbsent;
  auto raw = vault->get_raw(*key);
  if (raw && *raw) {
    state = kBlobPresent;
  } else if (blob_is_chunked_complete(hash)) {
    state = kBlobPresent;
  } else if (auto held = held_chunks_of_manifest(services, hash)) {
    // all_of is true for an empty list, so a manifest without chunks has to be ruled out
    // separately.
    const bool all = !held->empty() && std::all_of(held->begin(), held->end(), [](bool b) { return b; });
    if (all) {
      state = kBlobPresent;
      // Remembered so that the next probe can skip the manifest.
      set_blob_chunked(hash, true);
    }
  }
  std::lock_guard lock(census().mu);
  census().states[hash] = state;
  return state;
}

// The cached answer goes first, since blob_state would otherwise keep returning it until the
// queued probe has run.
void note_blob_key(const Hash32& hash) {
  forget_blob_state(hash);
  queue_probe(hash);
}

bool blob_fully_held(Services& services, const Hash32& hash) {
  return probe_blob_state(services, hash) == kBlobPresent;
}

void forget_blob_state(const Hash32& hash) {
  std::lock_guard lock(census().mu);
  census().states.erase(hash);
}

void set_blob_chunked(const Hash32& hash, bool complete) {
  std::lock_guard lock(chunked().mu);
  if (complete) {
    chunked().hashes.insert(hash);
  } else {
    chunked().hashes.erase(hash);
  }
}

bool blob_is_chunked_complete(const Hash32& hash) {
  std::lock_guard lock(chunked().mu);
  return chunked().hashes.contains(hash);
}

std::vector<Hash32> take_pending_census() {
  std::lock_guard lock(pending().mu);
  // Cleared along with the order, or a hash handed out once could never be queued again.
  pending().queued.clear();
  return std::exchange(pending().order, {});
}

}  // namespace qorvat::storage
