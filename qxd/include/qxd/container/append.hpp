#pragma once
// Appending one finished generation (section bodies, header, trailer) to an image
// document file: the body and header reach stable storage before the trailer is
// written, and the trailer before the append returns. The file is held under an
// exclusive advisory lock while it is written, and a file that is no longer the
// size its generation was built for is refused: its offsets would name the wrong
// bytes. Bytes a cut-short append left after the last whole generation are cut
// back, under the lock, before the new generation is written. The platform sits
// behind AppendFile; tests use a double.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

#include "base/bytes.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/container/positioned_file.hpp"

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
  // Cuts the file back to `size` bytes.
  virtual std::expected<void, std::error_code> truncate(std::uint64_t size) = 0;
};

// An existing file opened for reading and appending (never created), locked with
// flock(2); the lock goes with the descriptor, closed when the object dies. Its
// reader reads the same descriptor by position, so a holder of the lock reads
// what it is about to append to.
class PosixAppendFile final : public AppendFile {
 public:
  static std::expected<PosixAppendFile, std::error_code> open(const std::filesystem::path& path);
  PosixAppendFile(PosixAppendFile&& o) noexcept : fd_(o.fd_), reader_(fd_) { o.fd_ = -1; o.reader_ = Reader(-1); }
  PosixAppendFile& operator=(PosixAppendFile&&) = delete;
  PosixAppendFile(const PosixAppendFile&) = delete;
  ~PosixAppendFile() override;

  std::expected<void, std::error_code> lock_exclusive() override;
  std::expected<std::uint64_t, std::error_code> size() override;
  std::expected<std::size_t, std::error_code> write(std::span<const std::uint8_t> bytes) override;
  std::expected<void, std::error_code> sync() override;
  std::expected<void, std::error_code> truncate(std::uint64_t size) override;
  const PositionedFile& reader() const { return reader_; }

 private:
  class Reader final : public PositionedFile {
   public:
    explicit Reader(int fd) : fd_(fd) {}
    std::optional<std::uint64_t> size() const override;
    std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                        std::span<std::uint8_t> into) const override;

   private:
    int fd_ = -1;
  };
  explicit PosixAppendFile(int fd) : fd_(fd), reader_(fd) {}
  int fd_ = -1;
  Reader reader_;
};

// A generation as built for one file: its bytes, the offset where it begins (the
// end of the file's last whole generation) and the file's size when it was built
// (larger than `start` when a cut-short append left bytes behind).
struct BuiltGeneration {
  base::Bytes bytes;
  std::uint64_t start = 0;
  std::uint64_t file_size = 0;
};

// Parse "generation bytes shorter than a trailer" for fewer than 16 bytes; Source
// Io with the system's text for a failed lock, write or flush, and "the document
// changed while its generation was built" when `built_for` is given and the file's
// size under the lock differs from it.
std::expected<void, ContainerError> append_generation(AppendFile& file, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for = std::nullopt);
std::expected<void, ContainerError> append_generation(const std::filesystem::path& path, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for = std::nullopt);
// Under the lock: refused as above when the size is no longer `file_size`; a
// stale tail past `start` is cut back; then the bytes are appended as above.
std::expected<void, ContainerError> append_generation(AppendFile& file, const BuiltGeneration& generation);

}  // namespace qxd
