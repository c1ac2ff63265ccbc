/*
 * Reads byte ranges from a file by explicit offset, through a POSIX descriptor that closes itself.
 * A single read may come back short, so the fill function repeats reads until its buffer is full,
 * and the span function builds on that to return exactly the bytes asked for or an error.
 */
#include "qxd/container/positioned_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace qxd {

namespace {

constexpr const char* short_file = "failed to fill whole buffer";
// Reads into a growing buffer in steps of this size when the file's size is unknown.
constexpr std::uint64_t unknown_size_step = 16u << 20;

}  // namespace

std::expected<PosixFile, std::string> PosixFile::open_read(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(path.string() + ": " + std::error_code(errno, std::generic_category()).message());
  }
  return PosixFile(fd);
}

// Closes the descriptor held so far and leaves -1 in the source object, so exactly one object
// closes the descriptor taken over.
PosixFile& PosixFile::operator=(PosixFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> PosixFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::expected<std::size_t, std::error_code> PosixFile::read_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> into) const {
  // pread takes a signed off_t, and a larger offset would turn negative in the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
  if (n < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  return static_cast<std::size_t>(n);
}

std::expected<void, std::string> fill_buffer_at(const PositionedFile& file, std::uint64_t offset,
                                                std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    std::uint64_t at = 0;
    // No file holds a byte past 2^64 - 1.
    if (__builtin_add_overflow(offset, done, &at)) return std::unexpected(short_file);
    auto n = file.read_at(at, buffer.subspan(done));
    if (!n) {
      // A read interrupted by a signal delivered nothing, so the same position is tried again.
      if (n.error() == std::errc::interrupted) continue;
      return std::unexpected(n.error().message());
    }
    if (*n == 0) return std::unexpected(short_file);
    // The clamp keeps done within the buffer even if a PositionedFile reports more bytes than it
    // was offered room for.
    done += std::min(*n, buffer.size() - done);
  }
  return {};
}

std::expected<base::Bytes, std::string> read_span_at(const PositionedFile& file, std::uint64_t offset,
                                                     std::uint64_t n) {
  base::Bytes out;
  if (auto size = file.size()) {
    // Checked before allocating, and by subtraction so nothing wraps: with size 100 and offset 90,
    // an n of 20 exceeds the 10 bytes left.
    if (offset > *size || n > *size - offset) return std::unexpected(short_file);
    out.resize(static_cast<std::size_t>(n));
    auto r = fill_buffer_at(file, offset, out);
    if (!r) return std::unexpected(std::move(r.error()));
    return out;
  }
  // Size unknown: grow the buffer only as far as the reads get.
  while (out.size() < n) {
    std::size_t have = out.size();
    // A 40 MiB request grows by 16, 16 and 8 MiB, so a huge n allocates little beyond what the
    // file really delivers.
    std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n - have, unknown_size_step));
    std::uint64_t at = 0;
    if (__builtin_add_overflow(offset, have, &at)) return std::unexpected(short_file);
    out.resize(have + step);
    auto r = fill_buffer_at(file, at, std::span(out).subspan(have));
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return out;
}

}  // namespace qxd
