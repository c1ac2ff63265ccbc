/*
 * Reads, writes and flushes spool files by descriptor and offset, through one stateless object
 * that every caller shares.
 */
#include "qorvat/app/pigeons/spool_files.hpp"

#include <unistd.h>

#include <cerrno>

namespace qorvat::app::sync {
namespace {

class SystemSpoolFiles final : public SpoolFiles {
 public:
  std::expected<std::size_t, int> read_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset) const override {
    for (;;) {
      // A call broken off by a signal is tried again; any other error goes back as its errno. The
      // count may be smaller than the span, and a read gives 0 at the end of the file, so callers
      // have to look at it.
      const ssize_t n = ::pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(errno);
    }
  }
  std::expected<std::size_t, int> write_at(int fd, base::ByteView bytes, std::uint64_t offset) const override {
    for (;;) {
      const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(errno);
    }
  }
  std::expected<void, int> flush(int fd) const override {
    for (;;) {
      if (::fdatasync(fd) == 0) return {};
      if (errno != EINTR) return std::unexpected(errno);
    }
  }
};

}  // namespace

std::shared_ptr<const SpoolFiles> system_spool_files() {
  static const auto files = std::make_shared<const SystemSpoolFiles>();
  return files;
}

}  // namespace qorvat::app::sync
