#pragma once
// A file the user attaches becomes an attachment: the UI thread only looks at the
// file's size (one stat) and posts a PrepareJob; the seal worker reads the file,
// works out its kind, stores the blob, makes its micro picture or snippet and
// its AV1 preview, stores its head, and sends one PreparedAttachment back.
// Nothing of the file is read on the UI thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "qorvat/attachments/blob_access.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/types/blob_manifest.hpp"

namespace qorvat::attachments {

// The largest file that is attached.
inline constexpr std::uint64_t kAttachFileLimit = 268'435'456;

struct AttachFileRefusal {
  enum class Kind : std::uint8_t {
    unreadable,  // no such file, not a regular file, or the system refused
    empty,       // nothing to attach
    too_large,   // above kAttachFileLimit
  };
  Kind kind = Kind::unreadable;
  std::uint64_t size = 0;  // what the file held when it was looked at
  std::string text;        // the system's reason, for the log
};

// The file's size when it may be attached; a refusal otherwise. One stat, no read.
std::expected<std::uint64_t, AttachFileRefusal> check_attach_file(const std::filesystem::path& path);

// The whole file, refused as check_attach_file refuses; a file that grew past the
// limit since it was looked at is refused without reading past it.
std::expected<base::Bytes, AttachFileRefusal> read_attach_file(const std::filesystem::path& path);

// The last component of the path as text (invalid UTF-8 replaced by U+FFFD);
// "file" when there is none.
std::string attach_file_name(const std::filesystem::path& path);

struct PreparedAttachment {
  std::string name;
  std::uint64_t size = 0;  // the file's bytes
  types::AttachKind kind = types::AttachKind::File;
  types::Hash32 content_hash{};
  types::Hash32 token{};  // the conversation the file is for
  base::Bytes micro;      // the micro picture or the text snippet; may be empty
  std::optional<base::Bytes> preview_document;
  std::optional<types::Hash32> preview_hash;  // BLAKE3 of the preview document
  // The source size of a decoded picture.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> source_size;
  // The manifest the store wrote when it stored the blob in chunks.
  std::optional<types::BlobManifest> manifest;
  // Set only when the head was built and stored.
  std::optional<types::Hash32> head_hash;
  // A camera raw's temporary copy; release_prepared_temp removes it once the
  // drain has taken the result in.
  std::optional<std::filesystem::path> temp_raw_file;
};

struct PrepareJob {
  base::Sender<PreparedAttachment> results;
  std::filesystem::path path;
  std::string name;
  BlobAccess blobs;
  types::Hash32 token{};
  // The private runtime folder, where a camera raw's temporary copy goes.
  std::optional<std::filesystem::path> runtime_dir;
  // Wakes the UI thread after a result is sent (may be empty).
  std::function<void()> wake;
};

// The job's body on the seal worker. Logs under "attach:"; only a file that
// cannot be read or a blob that cannot be stored ends it without a result.
void prepare_attachment(PrepareJob job);

// Removes the result's temporary raw file, if any (a failure is ignored).
void release_prepared_temp(PreparedAttachment& prepared);

}  // namespace qorvat::attachments
