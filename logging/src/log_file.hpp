#pragma once
// Plain POSIX file access for the log and crash files. Every open refuses a final
// symbolic link and anything that is not a regular file, and creates files 0600.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/bytes.hpp"

namespace logging::detail {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// `flags` are the access flags (O_RDONLY, O_WRONLY | O_APPEND, ...); O_CREAT may be added.
Fd open_private_file(const std::filesystem::path& path, int flags);

bool write_all(int fd, base::ByteView data);
bool pwrite_all(int fd, base::ByteView data, std::uint64_t offset);
std::optional<std::uint64_t> file_size(int fd);
// Up to `max` bytes from the start of the file.
std::optional<base::Bytes> read_prefix(int fd, std::size_t max);
std::optional<base::Bytes> read_whole(int fd);

}  // namespace logging::detail
