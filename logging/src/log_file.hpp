#pragma once
// Plain POSIX file access for the log and crash files. Every open refuses a final
// symbolic link and anything that is not a regular file, and creates files 0600.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/bytes.hpp"
#include "base/unique_fd.hpp"

namespace logging::detail {

// `flags` are the access flags (O_RDONLY, O_WRONLY | O_APPEND, ...); O_CREAT may be added.
base::UniqueFd open_private_file(const std::filesystem::path& path, int flags);

bool pwrite_all(int fd, base::ByteView data, std::uint64_t offset);
std::optional<std::uint64_t> file_size(int fd);
// Up to `max` bytes from the start of the file.
std::optional<base::Bytes> read_prefix(int fd, std::size_t max);
std::optional<base::Bytes> read_whole(int fd);

}  // namespace logging::detail
