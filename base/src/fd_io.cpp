/*
 * Repeats partial reads and writes until the whole buffer is done, retrying after a signal and
 * returning errno on failure.
 */
#include "base/fd_io.hpp"

#include <unistd.h>

#include <cerrno>

namespace base {

std::expected<void, int> write_all(int fd, ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    // No progress and no errno: an error here keeps the loop from spinning forever.
    if (n == 0) return std::unexpected(EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<std::size_t, int> read_full(int fd, std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    // End of input is no error; the caller sees it as a count below out.size().
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace base
