#pragma once
// The platform file under a block device: positioned reads and writes, flush to
// stable storage and setting the length. Transfers may be short; the device layer
// loops until whole blocks have moved.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/bytes.hpp"

namespace belmistrad {

// The platform's error as text ("No such file or directory (os error 2)").
using FileError = std::string;

class BlockFile {
 public:
  virtual ~BlockFile() = default;

  // Reads up to out.size() bytes at `offset`; 0 means the end of the file.
  virtual std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                        std::span<std::uint8_t> out) = 0;
  // Writes up to data.size() bytes at `offset` and returns how many were written.
  virtual std::expected<std::size_t, FileError> write_at(std::uint64_t offset,
                                                         base::ByteView data) = 0;
  // Flushes written data to stable storage.
  virtual std::expected<void, FileError> sync() = 0;
  // Cuts or grows the file to `bytes`; grown bytes read as zeros.
  virtual std::expected<void, FileError> set_length(std::uint64_t bytes) = 0;
  virtual std::expected<std::uint64_t, FileError> length() = 0;
  // Says that `bytes` bytes from `offset` will be read soon, so the platform
  // may start reading them in large runs; a hint, without effect on results.
  virtual void will_read(std::uint64_t /*offset*/, std::uint64_t /*bytes*/) {}
};

// A file of the local file system. Every call that a signal interrupts is repeated.
class PosixBlockFile final : public BlockFile {
 public:
  enum class Create : std::uint8_t { no, if_missing };

  // Opens for reading and writing; a created file gets permission bits 0600.
  static std::expected<std::unique_ptr<PosixBlockFile>, FileError> open(
      const std::filesystem::path& path, Create create);

  ~PosixBlockFile() override;
  PosixBlockFile(const PosixBlockFile&) = delete;
  PosixBlockFile& operator=(const PosixBlockFile&) = delete;

  std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> out) override;
  std::expected<std::size_t, FileError> write_at(std::uint64_t offset,
                                                 base::ByteView data) override;
  std::expected<void, FileError> sync() override;
  std::expected<void, FileError> set_length(std::uint64_t bytes) override;
  std::expected<std::uint64_t, FileError> length() override;
  void will_read(std::uint64_t offset, std::uint64_t bytes) override;

  // Takes an exclusive advisory lock on the file, held until it is closed;
  // false when another open of the file holds it (in this process or another).
  std::expected<bool, FileError> try_lock();
  // Whether this is the same file as `other` (a hard or symbolic link to it).
  std::expected<bool, FileError> same_file(const std::filesystem::path& other);

 private:
  explicit PosixBlockFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace belmistrad
