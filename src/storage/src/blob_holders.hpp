#pragma once
// Who uses a stored blob value: per value hash, the list of blobs whose
// manifest names it as a chunk, and the value's own hash when it was also saved
// as a blob of its own. Kept in the vault beside the values.

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/types/blob_manifest.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::storage::detail {

// Held across every change of a holder list and every decision to remove a
// value, so that no holder is added while a removal looks away.
std::mutex& holders_lock();

// The holders of `value` (empty when none are recorded); an error when the
// record cannot be read or is damaged.
std::expected<std::vector<Hash32>, std::string> read_holders(const Services& services, yelb::DeviceVault& vault,
                                                             const Hash32& value);
// Replaces the list; an empty list removes the record.
std::expected<void, std::string> write_holders(const Services& services, yelb::DeviceVault& vault,
                                               const Hash32& value, const std::vector<Hash32>& holders);
// Adds `holder` unless it is listed already.
std::expected<void, std::string> add_holder(const Services& services, yelb::DeviceVault& vault, const Hash32& value,
                                            const Hash32& holder);

// The stored manifest of `hash`: none when absent or malformed, an error when the
// vault could not be read.
std::expected<std::optional<types::BlobManifest>, std::string> read_manifest(
    const Services& services, yelb::DeviceVault& vault, const Hash32& hash);

}  // namespace qorvat::storage::detail

namespace qorvat::storage::detail {

// A chunk's value under its whole-value key, for a manifest to name (it is not
// listed as a blob of its own).
std::expected<void, std::string> save_chunk(Services& services, BlobSecret secret, const Hash32& hash,
                                            base::ByteView bytes);

}  // namespace qorvat::storage::detail
