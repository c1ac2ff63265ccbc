#pragma once
// The temporary plaintext files of attachments: "attach-raw-" + 16 hex digits +
// ".tmp" (a camera raw the raw reader reads from a path) and "attach-view-" + 16
// hex digits + "." + extension (a picture the image pipeline imports). They hold
// a friend's file in the clear, so each is made new (never over an existing file
// or through a link) with mode 0600 in the private runtime folder, removed once
// read, and any left by a run that ended early is swept at the next start.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace qorvat::attachments {

// The names, from the first 8 bytes of the content hash in lower-case hex.
std::string attach_raw_name(std::span<const std::uint8_t, 32> content_hash);
std::string attach_view_name(std::span<const std::uint8_t, 32> content_hash, std::string_view extension);

// Writes `bytes` to a new file `dir`/`name` (O_CREAT|O_EXCL|O_NOFOLLOW, 0600) and
// syncs nothing: the file lives only while it is read. A file already there is
// removed first when it is a regular file of ours (a leftover of the same hash);
// a link or anything else there fails. A short write removes what was written.
// Errors name the step and the system's reason.
std::expected<std::filesystem::path, std::string> write_private_temp(const std::filesystem::path& dir,
                                                                     const std::string& name, base::ByteView bytes);

// Removes every regular file of `dir` whose name has the form of either
// temporary file (links are unlinked, never followed); the count removed.
std::size_t sweep_attachment_temps(const std::filesystem::path& dir);

}  // namespace qorvat::attachments
