/*
 * Implements the file-system interface with POSIX calls, most of them relative to an open folder
 * descriptor, so a folder renamed meanwhile does not redirect them. Each call returns a value or a
 * FileError that pairs the step with the errno value. The one stateless instance is shared through
 * posix_file_system().
 */
#include "base/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/fd_io.hpp"
#include "base/format.hpp"

namespace base {

std::string FileError::message() const { return format("{} (os error {})", std::strerror(code), code); }

// Codes other than ENOENT and EEXIST count as io; the raw code stays in the error for the message.
FileError file_error(FileStep step, int code) {
  const FileErrorKind kind = code == ENOENT ? FileErrorKind::not_found
                             : code == EEXIST ? FileErrorKind::exists
                                              : FileErrorKind::io;
  return {kind, step, code};
}

namespace {

// The default argument reads errno at the moment of the call, so nothing that may change errno can
// come between the failing system call and this one.
std::unexpected<FileError> failed(FileStep step, int code = errno) { return std::unexpected(file_error(step, code)); }

int open_retrying(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(folder, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixFileSystem final : public FileSystem {
 public:
  FileResult<UniqueFd> open_folder(const std::filesystem::path& path) override {
    UniqueFd fd(open_retrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return failed(FileStep::open_folder);
    return fd;
  }

  FileResult<UniqueFd> create_new(int folder, const std::string& name, FileMode mode) override {
    const mode_t bits = mode == FileMode::private_file ? 0600 : 0666;
    // O_EXCL makes an existing name fail with EEXIST, which callers see as the kind exists. The
    // umask still applies to the bits: 0666 under umask 022 gives 0644.
    UniqueFd fd(open_retrying(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits));
    if (!fd) return failed(FileStep::create);
    // The umask may have taken bits the owner needs.
    if (mode == FileMode::private_file && ::fchmod(fd.get(), 0600) != 0) {
      // Saved first, because the close and the unlink below may overwrite errno.
      const int err = errno;
      fd.reset();
      ::unlinkat(folder, name.c_str(), 0);
      return failed(FileStep::protect, err);
    }
    return fd;
  }

  FileResult<UniqueFd> open_read(int folder, const std::string& name, Access access) override {
    // For an own file, O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK
    // keeps the open from waiting on a FIFO that has no writer.
    const int flags = access == Access::own_file ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
    UniqueFd fd(open_retrying(folder, name.c_str(), flags));
    if (!fd) return failed(FileStep::open);
    if (access == Access::own_file) {
      struct stat st {};
      if (::fstat(fd.get(), &st) != 0) return failed(FileStep::open);
      // The check is on the open descriptor, not the name, so it holds for the very file that will
      // be read. The error is built by hand because file_error() would turn EPERM into io.
      if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        return std::unexpected(FileError{FileErrorKind::refused, FileStep::open, EPERM});
      }
    }
    return fd;
  }

  FileResult<> write(int file, ByteView bytes) override {
    if (auto r = write_all(file, bytes); !r) return failed(FileStep::write, r.error());
    return {};
  }

  FileResult<std::size_t> read(int file, std::span<std::uint8_t> out) override {
    auto r = read_full(file, out);
    if (!r) return failed(FileStep::read, r.error());
    return *r;
  }

  FileResult<std::uint64_t> length(int file) override {
    struct stat st {};
    if (::fstat(file, &st) != 0) return failed(FileStep::length);
    return static_cast<std::uint64_t>(st.st_size);
  }

  FileResult<> seek(int file, std::uint64_t offset) override {
    // off_t is signed, so a larger offset would not survive the cast below.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return std::unexpected(file_error(FileStep::seek, EINVAL));
    }
    if (::lseek(file, static_cast<off_t>(offset), SEEK_SET) < 0) return failed(FileStep::seek);
    return {};
  }

  FileResult<> sync(int file) override {
    if (::fsync(file) != 0) return failed(FileStep::sync);
    return {};
  }

  FileResult<> close(UniqueFd file) override {
    // release() gives up ownership before the close, so the destructor cannot close the same
    // number again, even when close reports an error.
    if (::close(file.release()) != 0) return failed(FileStep::close);
    return {};
  }

  FileResult<> rename(int folder, const std::string& from, const std::string& to, Existing existing) override {
    if (existing == Existing::replace) {
      if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return failed(FileStep::rename);
      return {};
    }
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL and ENOSYS mean the no-replace flag or the call is unsupported; anything else, EEXIST
    // included, is the real outcome.
    if (errno != EINVAL && errno != ENOSYS) return failed(FileStep::rename);
    // A file system without no-replace renames: a hard link never replaces either.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return failed(FileStep::rename);
    ::unlinkat(folder, from.c_str(), 0);
    return {};
  }

  FileResult<> remove(int folder, const std::string& name) override {
    if (::unlinkat(folder, name.c_str(), 0) != 0) return failed(FileStep::remove);
    return {};
  }

  FileResult<> sync_folder(int folder) override {
    if (::fsync(folder) != 0) return failed(FileStep::sync_folder);
    return {};
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace base
