#pragma once
// Blobs to and from files: a streaming import that never holds more than one
// chunk of a large file, and an export that writes a whole file or nothing.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_system.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::storage {

struct ImportedBlob {
  Hash32 hash{};
  std::optional<BlobManifest> manifest;  // present when stored chunked
};

// Errors as save_blob, and "blob: open {}: {}" / "blob: read: {}".
std::expected<ImportedBlob, std::string> save_blob_from_file(Services& services, BlobSecret secret,
                                                                 const std::filesystem::path& path);

// Writes the blob into `directory` under the last path component of `name` and
// returns the path written. The name is refused when empty, "." or "..", or when
// it holds NUL or control characters; a name already taken gets " (n)" before
// its extension. The file appears only once complete and checked.
std::optional<std::string> export_blob_to_file(Services& services, BlobSecret secret, const Hash32& hash,
                                               const std::filesystem::path& directory, std::string_view name,
                                               base::FileSystem& files = base::posix_file_system());

// The name an export writes under, or none when it is refused.
std::optional<std::string> export_file_name(std::string_view name);

// Writes `bytes` into `directory` under `name` as export_blob_to_file does (a
// private name until complete, then the first free name of `name`, " (1)", …;
// nothing is replaced and no link is followed). The file name written, or none.
std::optional<std::string> export_bytes_to_file(const std::filesystem::path& directory, const std::string& name,
                                                base::ByteView bytes, base::FileSystem& files = base::posix_file_system());

}  // namespace qorvat::storage
