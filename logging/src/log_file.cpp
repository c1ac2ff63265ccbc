#include "log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <limits>

namespace logging::detail {

base::UniqueFd open_private_file(const std::filesystem::path& path, int flags) {
  base::UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  if (!fd) return fd;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return base::UniqueFd();
  // Back to blocking I/O now that a FIFO can no longer stall the open.
  int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

bool pwrite_all(int fd, base::ByteView data, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done,
                         static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::uint64_t> file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Reads from offset 0 until the end of the file or `max` bytes.
std::optional<base::Bytes> read_from_start(int fd, std::size_t max, std::size_t hint) {
  base::Bytes out(std::min(max, std::max<std::size_t>(hint, 4096)));
  std::size_t got = 0;
  while (got < max) {
    if (got == out.size()) out.resize(std::min(max, out.size() * 2));
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace

std::optional<base::Bytes> read_prefix(int fd, std::size_t max) {
  return read_from_start(fd, max, max);
}

std::optional<base::Bytes> read_whole(int fd) {
  auto size = file_size(fd);
  if (!size) return std::nullopt;
  // One spare byte so a file that grew meanwhile is still read to its end.
  return read_from_start(fd, std::numeric_limits<std::size_t>::max(),
                         static_cast<std::size_t>(*size) + 1);
}

}  // namespace logging::detail
