#pragma once
// Files read by position: no read moves a file position, so several readers may
// share one open file. The platform sits behind PositionedFile; tests use a
// double that scripts short reads, interruptions and failures.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "base/bytes.hpp"

namespace qxd {

class PositionedFile {
 public:
  virtual ~PositionedFile() = default;
  // The file's size, or nothing when the platform cannot tell.
  virtual std::optional<std::uint64_t> size() const = 0;
  // One positioned read of at most into.size() bytes: the count read (0 at the
  // end of the file) or the system error, std::errc::interrupted included.
  virtual std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                              std::span<std::uint8_t> into) const = 0;
};

// An open descriptor read with pread(2); closed when the object dies.
class PosixFile final : public PositionedFile {
 public:
  // Opens an existing file for reading only: "{path}: {system error}" on failure.
  static std::expected<PosixFile, std::string> open_read(const std::filesystem::path& path);
  // Takes over an open descriptor.
  explicit PosixFile(int fd) : fd_(fd) {}
  PosixFile(PosixFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  PosixFile& operator=(PosixFile&& o) noexcept;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override;

  int fd() const { return fd_; }
  std::optional<std::uint64_t> size() const override;
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                      std::span<std::uint8_t> into) const override;

 private:
  int fd_ = -1;
};

// Fills `buffer` from `offset` on, repeating short reads and retrying interrupted
// ones. Fails with the system error's text, or "failed to fill whole buffer" when
// the file ends first. An empty buffer succeeds at once.
std::expected<void, std::string> fill_buffer_at(const PositionedFile& file, std::uint64_t offset,
                                                std::span<std::uint8_t> buffer);

// Exactly `n` bytes at `offset`, through fill_buffer_at. Never reserves memory for
// bytes the file cannot hold: a span that reaches past the file's known size
// fails with "failed to fill whole buffer" before anything is read.
std::expected<base::Bytes, std::string> read_span_at(const PositionedFile& file, std::uint64_t offset,
                                                     std::uint64_t n);

}  // namespace qxd
