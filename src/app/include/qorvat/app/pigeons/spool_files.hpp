#pragma once
// How a host's spool slots reach the disk: reads, writes and the flush at an
// open descriptor. The program's go to the system; a test puts in its own to
// make one of them fail.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "base/bytes.hpp"

namespace qorvat::app::sync {

class SpoolFiles {
 public:
  virtual ~SpoolFiles() = default;
  // The bytes read into `out` from `offset` (fewer at the file's end, 0 past it), or errno.
  virtual std::expected<std::size_t, int> read_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset) const = 0;
  // The bytes of `bytes` written at `offset` (maybe fewer), or errno.
  virtual std::expected<std::size_t, int> write_at(int fd, base::ByteView bytes, std::uint64_t offset) const = 0;
  // Makes the file's written content durable, or errno.
  virtual std::expected<void, int> flush(int fd) const = 0;
};

// The system's: pread, pwrite and fdatasync, retried when interrupted.
std::shared_ptr<const SpoolFiles> system_spool_files();

}  // namespace qorvat::app::sync
