#pragma once
// The blob store as the preparation, preview and head jobs reach it: the three
// calls they make, as values a job can own and a test can stand in for. The
// vault form binds them to the storage service under the identity's seed.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/types/blob_manifest.hpp"

namespace qorvat::attachments {

struct BlobAccess {
  // The blob's bytes when stored and their hash matches (load_blob_verified).
  std::function<std::optional<base::Bytes>(const types::Hash32&)> load;
  // Whole up to one chunk, else chunks and the manifest returned (save_blob).
  std::function<std::expected<std::optional<types::BlobManifest>, std::string>(const types::Hash32&, base::ByteView)>
      save;
  // One value under the hash (save_blob_single).
  std::function<std::expected<void, std::string>(const types::Hash32&, base::ByteView)> save_single;
};

// The calls on `services` (which must outlive every copy) under the blob-name
// secret `seed`, copied into the value.
BlobAccess vault_blob_access(services::Services& services, const std::array<std::uint8_t, 32>& seed);

}  // namespace qorvat::attachments
