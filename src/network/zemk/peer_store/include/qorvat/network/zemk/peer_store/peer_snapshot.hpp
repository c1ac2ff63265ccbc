#pragma once
// The peer store in the device vault: the persist worker writes the newest
// posted copy of the rows as a signed phonebook-response document, and the
// loader reads it back, keeping the rows that verify and were seen in the last
// seven days.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::network::zemk {

// One copy of the rows to write. Dropping it wipes the signing secret and
// releases `ticket`, which the poster may use to count the write as pending.
struct PeerStorePersistRequest {
  std::vector<StoredPeer> rows;
  std::shared_ptr<yelb::DeviceVault> vault;
  primitives::Ed25519KeyPair signer;
  yelb::EntryKey entry_key{};
  std::shared_ptr<const void> ticket;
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
// One pass of the loop without waiting: writes the newest of the requests
// queued now; false when none was.
bool peer_store_persist_queued(base::Receiver<PeerStorePersistRequest>& requests, base::Clock& clock);

// Reads the snapshot at `key` and merges into `store`, under its lock, the rows
// that verify and were seen less than seven days ago (their last-seen stamped
// as an upsert does). The number merged, logged also when 0; none when the
// entry is absent or cannot be read (nothing logged) or does not decode as a
// peer list (logged).
std::expected<std::size_t, std::string> load_peer_snapshot(PeerStore& store, yelb::DeviceVault& vault,
                                                           const yelb::EntryKey& key);

}  // namespace qorvat::network::zemk
