#pragma once
// Vault keys of the blob store. A blob's content hash is never a vault key
// itself: every key is a keyed BLAKE3 under the blob key of the services value,
// which is derived from the signed-in identity's blob-name secret.

#include <cstdint>
#include <optional>
#include <span>

#include "qorvat/services/services.hpp"
#include "qorvat/types/blob_manifest.hpp"
#include "yelb/request.hpp"

namespace qorvat::storage {

using services::Services;
using types::Hash32;
using BlobSecret = std::span<const std::uint8_t, 32>;

// Blobs up to this size are one value; longer ones are cut into chunks of it.
inline constexpr std::size_t kBlobChunkSize = 262'144;

// keyed(blob key, hash): the key of a whole blob and of every chunk.
// None while the services value holds no blob key.
std::optional<yelb::EntryKey> blob_vault_key(const Services& services, const Hash32& hash);
// keyed(blob key, "manifest" || hash).
std::optional<yelb::EntryKey> blob_manifest_vault_key(const Services& services, const Hash32& hash);
// keyed(blob key, "holders" || hash): the blobs that use a stored value as a chunk.
std::optional<yelb::EntryKey> blob_holders_vault_key(const Services& services, const Hash32& hash);

}  // namespace qorvat::storage
