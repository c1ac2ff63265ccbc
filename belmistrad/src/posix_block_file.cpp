/*
 * Carries out block-file operations over one POSIX descriptor, which the object owns from open
 * until its destructor closes it. Reads and writes pass their own offset, so they share no file
 * position, and either may move fewer bytes than asked; the caller gets the count. Calls made in a
 * loop are repeated when a signal interrupts them, and other failures become error text. Growing a
 * file goes through the same positioned write, and what was written is made durable by a later
 * sync.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/format.hpp"
#include "belmistrad/block_file.hpp"

namespace belmistrad {
namespace {

FileError os_error(int code) { return base::format("{} (os error {})", std::strerror(code), code); }

// Of a file's growth, the part written with zeros at once: blocks the file
// system has allocated take later writes without a change to its own
// records, so a data sync of them is one flush of the device instead of a
// journal commit as well. Beyond it a growth stays sparse, so that doubling
// a large vault does not stall on writing all of it.
constexpr std::uint64_t kAllocatedGrowth = 64ull << 20;
constexpr std::size_t kZeroRun = 1 << 20;

}  // namespace

std::expected<std::unique_ptr<PosixBlockFile>, FileError> PosixBlockFile::open(
    const std::filesystem::path& path, Create create) {
  int flags = O_RDWR | O_CLOEXEC;
  if (create == Create::if_missing) flags |= O_CREAT;
  int fd;
  do {
    // The mode applies only when this call creates the file: owner read and write, nothing for
    // others. An existing file keeps its permissions.
    fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(os_error(errno));
  return std::unique_ptr<PosixBlockFile>(new PosixBlockFile(fd));
}

PosixBlockFile::~PosixBlockFile() { ::close(fd_); }

std::expected<std::size_t, FileError> PosixBlockFile::read_at(std::uint64_t offset,
                                                              std::span<std::uint8_t> out) {
  for (;;) {
    // A short count is a success, and zero for a non-empty span means the offset is at or past the
    // end of the file.
    ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
}

std::expected<std::size_t, FileError> PosixBlockFile::write_at(std::uint64_t offset,
                                                               base::ByteView data) {
  for (;;) {
    ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
}

std::expected<void, FileError> PosixBlockFile::sync() {
  for (;;) {
    if (::fdatasync(fd_) == 0) return {};
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
}

// Growing from 10 MiB to 100 MiB gives end = min(100, 10 + 64) = 74 MiB: 64 runs of 1 MiB are
// written and the last 26 MiB stay sparse. A failure while writing zeros leaves the file at its
// new length.
std::expected<void, FileError> PosixBlockFile::set_length(std::uint64_t bytes) {
  auto before = length();
  if (!before) return std::unexpected(before.error());
  for (;;) {
    if (::ftruncate(fd_, static_cast<off_t>(bytes)) == 0) break;
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
  if (bytes <= *before) return {};
  static const std::vector<std::uint8_t> zeros(kZeroRun, 0);
  const std::uint64_t end = std::min(bytes, *before + kAllocatedGrowth);
  for (std::uint64_t at = *before; at < end;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kZeroRun, end - at));
    auto wrote = write_at(at, base::ByteView(zeros.data(), n));
    if (!wrote) return std::unexpected(wrote.error());
    // A count of zero would leave `at` where it is and repeat the loop forever.
    if (*wrote == 0) return std::unexpected(FileError("zero-length write while growing a file"));
    at += *wrote;
  }
  return {};
}

std::expected<std::uint64_t, FileError> PosixBlockFile::length() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::unexpected(os_error(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

void PosixBlockFile::will_read(std::uint64_t offset, std::uint64_t bytes) {
  (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(bytes),
                        POSIX_FADV_WILLNEED);
}

// The lock belongs to this open of the file, not to the process, so a second open in the same
// process is refused too. False means another holder has it.
std::expected<bool, FileError> PosixBlockFile::try_lock() {
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
}

// Device and inode are compared rather than paths, so links to this file match as well. A path
// that does not exist is simply a different file.
std::expected<bool, FileError> PosixBlockFile::same_file(const std::filesystem::path& other) {
  struct stat mine {};
  if (::fstat(fd_, &mine) != 0) return std::unexpected(os_error(errno));
  struct stat theirs {};
  if (::stat(other.c_str(), &theirs) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected(os_error(errno));
  }
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace belmistrad
