#pragma once
// The blob census: a cached presence state per content hash that the UI thread
// reads without touching the vault. A miss answers "unknown" and queues the
// hash once for a probe; the status drain takes the queue each pass and runs
// the probes on a job worker.
//
// Beside it, the set of blobs known to be stored completely in chunked form,
// which spares probes the per-chunk reads.

#include <cstdint>
#include <vector>

#include "qorvat/storage/blob_keys.hpp"

namespace qorvat::storage {

inline constexpr std::uint8_t kBlobAbsent = 0;
inline constexpr std::uint8_t kBlobPresent = 1;
inline constexpr std::uint8_t kBlobUnknown = 2;

// The cached state; on a miss queues a probe (only while the services value
// holds a blob key and an identity's vault) and answers kBlobUnknown. Never
// touches the vault.
std::uint8_t blob_state(const Services& services, const Hash32& hash);
// Finds the state in the vault, records it and returns it (0 or 1); 0 without
// touching the census when there is no vault or no blob key.
std::uint8_t probe_blob_state(Services& services, const Hash32& hash);
void forget_blob_state(const Hash32& hash);

// A blob whose stored form just changed (a chunk or a manifest came in): its
// cached state is dropped and a probe queued, so the next read finds it afresh.
void note_blob_key(const Hash32& hash);
// Whether the blob is here whole: stored as one value, or its manifest stored
// with a value under every chunk hash. Records the answer in the census (and a
// complete chunked blob in the chunked set). Reads the vault.
bool blob_fully_held(Services& services, const Hash32& hash);

void set_blob_chunked(const Hash32& hash, bool complete);
bool blob_is_chunked_complete(const Hash32& hash);

// The hashes waiting for a probe, in the order queued; the queue is left empty.
std::vector<Hash32> take_pending_census();

}  // namespace qorvat::storage
