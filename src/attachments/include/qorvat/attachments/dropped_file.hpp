#pragma once
// A file dropped on a sibling's conversation, read for its pigeon on the seal
// worker: hashed in 8 KiB reads (never held whole), stored as a blob from its
// path, and checked not to have changed between the two reads. The result goes to
// the UI thread, whose drain announces the pigeon; every failure is logged under
// "PIGEON:" and sends nothing, so the user drops the file again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/types/blob_manifest.hpp"

namespace qorvat::attachments {

struct StoredFile {
  types::Hash32 hash{};  // of what the store read
  std::optional<types::BlobManifest> manifest;  // present when it chunked the file
};

// The store as the job reaches it.
struct DroppedFileStore {
  std::function<bool(const types::Hash32&)> held;  // blob_fully_held
  std::function<std::expected<StoredFile, std::string>(const std::filesystem::path&)> store_file;
};

// The calls on `services` (which must outlive every copy) under the seed.
DroppedFileStore vault_dropped_file_store(services::Services& services, const std::array<std::uint8_t, 32>& seed);

struct DroppedFileResult {
  types::Hash32 sibling{};
  std::string name;
  types::Hash32 content_hash{};
  std::vector<types::Hash32> chunk_hashes;  // the content hash alone for one blob
  std::uint64_t size = 0;                   // a single blob's from the file's metadata, 0 when unknown
  bool single = true;
  bool already_stored = false;  // the blob was held before this drop
};

struct DroppedFileJob {
  base::Sender<DroppedFileResult> results;
  std::filesystem::path path;
  std::string name;  // the path's last component, not empty
  DroppedFileStore store;
  types::Hash32 sibling{};
  std::function<void()> wake;  // may be empty
};

void read_dropped_file(DroppedFileJob job);

}  // namespace qorvat::attachments
