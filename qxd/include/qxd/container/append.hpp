#pragma once
// Appending one finished generation (section bodies, header, trailer) to an image
// document file: the body and header reach stable storage before the trailer is
// written, and the trailer before the append returns. The file is held under an
// exclusive advisory lock while it is written, and a file that is no longer the
// size its generation was built for is refused: its offsets would name the wrong
// bytes. The platform sits behind AppendFile; tests use a double.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "base/bytes.hpp"
#include "qxd/container/errors.hpp"

namespace qxd {

class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Waits until this holder alone has the file.
  virtual std::expected<void, std::error_code> lock_exclusive() = 0;
  virtual std::expected<std::uint64_t, std::error_code> size() = 0;
  // One write at the end: the count written, which may be short, or the system
  // error (std::errc::interrupted included).
  virtual std::expected<std::size_t, std::error_code> write(std::span<const std::uint8_t> bytes) = 0;
  // To stable storage; interrupted is an error the caller retries.
  virtual std::expected<void, std::error_code> sync() = 0;
};

// An existing file opened for appending (never created), locked with flock(2);
// the lock goes with the descriptor, closed when the object dies.
class PosixAppendFile final : public AppendFile {
 public:
  static std::expected<PosixAppendFile, std::error_code> open(const std::filesystem::path& path);
  PosixAppendFile(PosixAppendFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  PosixAppendFile& operator=(PosixAppendFile&&) = delete;
  PosixAppendFile(const PosixAppendFile&) = delete;
  ~PosixAppendFile() override;

  std::expected<void, std::error_code> lock_exclusive() override;
  std::expected<std::uint64_t, std::error_code> size() override;
  std::expected<std::size_t, std::error_code> write(std::span<const std::uint8_t> bytes) override;
  std::expected<void, std::error_code> sync() override;

 private:
  explicit PosixAppendFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Parse "generation bytes shorter than a trailer" for fewer than 16 bytes; Source
// Io with the system's text for a failed lock, write or flush, and "the document
// changed while its generation was built" when `built_for` is given and the file's
// size under the lock differs from it.
std::expected<void, ContainerError> append_generation(AppendFile& file, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for = std::nullopt);
std::expected<void, ContainerError> append_generation(const std::filesystem::path& path, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for = std::nullopt);

}  // namespace qxd
