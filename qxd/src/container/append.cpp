#include "qxd/container/append.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qxd {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

ContainerError io_fault(const std::error_code& e) { return ContainerError(SourceError(SourceError::Io{e.message()})); }

bool interrupted(const std::error_code& e) { return e == std::errc::interrupted; }

std::expected<void, ContainerError> write_all(AppendFile& file, base::ByteView bytes) {
  while (!bytes.empty()) {
    auto n = file.write(bytes);
    if (!n) {
      if (interrupted(n.error())) continue;
      return std::unexpected(io_fault(n.error()));
    }
    if (*n == 0) return std::unexpected(io_fault(std::make_error_code(std::errc::io_error)));
    bytes = bytes.subspan(*n);
  }
  return {};
}

std::expected<void, ContainerError> sync_retrying(AppendFile& file) {
  for (;;) {
    auto ok = file.sync();
    if (ok) return {};
    if (!interrupted(ok.error())) return std::unexpected(io_fault(ok.error()));
  }
}

}  // namespace

std::expected<PosixAppendFile, std::error_code> PosixAppendFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  return PosixAppendFile(fd);
}

PosixAppendFile::~PosixAppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::error_code> PosixAppendFile::lock_exclusive() {
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  return {};
}

std::expected<std::uint64_t, std::error_code> PosixAppendFile::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(st.st_size);
}

std::expected<std::size_t, std::error_code> PosixAppendFile::write(std::span<const std::uint8_t> bytes) {
  const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

std::expected<void, std::error_code> PosixAppendFile::sync() {
  if (::fsync(fd_) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<void, ContainerError> append_generation(AppendFile& file, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for) {
  if (bytes.size() < 16) return std::unexpected(ContainerError(ContainerError::Parse{"generation bytes shorter than a trailer"}));
  if (auto locked = file.lock_exclusive(); !locked) return std::unexpected(io_fault(locked.error()));
  if (built_for) {
    auto size = file.size();
    if (!size) return std::unexpected(io_fault(size.error()));
    if (*size != *built_for) {
      return std::unexpected(ContainerError(SourceError(SourceError::Io{"the document changed while its generation was built"})));
    }
  }
  if (auto ok = write_all(file, bytes.first(bytes.size() - 16)); !ok) return ok;
  if (auto ok = sync_retrying(file); !ok) return ok;
  if (auto ok = write_all(file, bytes.last(16)); !ok) return ok;
  return sync_retrying(file);
}

std::expected<void, ContainerError> append_generation(const std::filesystem::path& path, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for) {
  auto file = PosixAppendFile::open(path);
  if (!file) return std::unexpected(io_fault(file.error()));
  return append_generation(*file, bytes, built_for);
}

}  // namespace qxd
