/*
 * Appends the bytes of a built generation to a document and flushes them to storage. The append
 * functions take the exclusive lock first, compare the file's size with the one the bytes were
 * built for when they know it, and then write and flush in two steps. They go through AppendFile,
 * which PosixAppendFile implements over a file descriptor. System failures come up as
 * std::error_code and are turned into ContainerError by io_fault.
 */
#include "qxd/container/append.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qxd {

namespace {

// Reads errno, so it must run straight after the failed call, before another call can overwrite
// it.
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
    // A write that reports success with no progress counts as a fault; otherwise the loop would
    // spin forever on the same bytes.
    if (*n == 0) return std::unexpected(io_fault(std::make_error_code(std::errc::io_error)));
    // Writes may be short: if 4 of 10 bytes went out, the next round offers the remaining 6.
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

// Without O_CREAT a missing file is an error. O_APPEND puts each write at the current end of the
// file, so no seek is needed, even after truncate.
std::expected<PosixAppendFile, std::error_code> PosixAppendFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  return PosixAppendFile(fd);
}

// Closing the descriptor also gives up the lock taken through it; a negative fd_ owns nothing.
PosixAppendFile::~PosixAppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Blocks until the lock is granted. The lock is advisory, so it holds back only writers that also
// take it.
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

// One system call, with no retry: write_all deals with short writes and interruptions.
std::expected<std::size_t, std::error_code> PosixAppendFile::write(std::span<const std::uint8_t> bytes) {
  const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

std::expected<void, std::error_code> PosixAppendFile::sync() {
  if (::fsync(fd_) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<void, std::error_code> PosixAppendFile::truncate(std::uint64_t size) {
  // A larger value would turn negative in the cast to off_t.
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  return {};
}

std::optional<std::uint64_t> PosixAppendFile::Reader::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Uses pread, so the descriptor's file position stays put. The count may be less than asked, and
// is 0 at the end of the file.
std::expected<std::size_t, std::error_code> PosixAppendFile::Reader::read_at(std::uint64_t offset,
                                                                            std::span<std::uint8_t> into) const {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

namespace {

ContainerError changed_under_writer() {
  return ContainerError(SourceError(SourceError::Io{"the document changed while its generation was built"}));
}

// The body and header, flushed, then the trailer, flushed.
std::expected<void, ContainerError> write_generation(AppendFile& file, base::ByteView bytes) {
  // The order matters: the trailer is written only once the body and header are flushed, so a
  // crash in between leaves a tail without its trailer, not a trailer that points at lost bytes.
  // For 500 bytes, 484 go first and 16 last. Callers must have checked that there are at least 16,
  // or the subtraction wraps.
  if (auto ok = write_all(file, bytes.first(bytes.size() - 16)); !ok) return ok;
  if (auto ok = sync_retrying(file); !ok) return ok;
  if (auto ok = write_all(file, bytes.last(16)); !ok) return ok;
  return sync_retrying(file);
}

}  // namespace

std::expected<void, ContainerError> append_generation(AppendFile& file, const BuiltGeneration& generation) {
  const base::ByteView bytes = generation.bytes;
  if (bytes.size() < 16) return std::unexpected(ContainerError(ContainerError::Parse{"generation bytes shorter than a trailer"}));
  if (generation.start > generation.file_size) return std::unexpected(changed_under_writer());
  // The lock comes before the size check, so another writer that honours it cannot grow the file
  // between the check and the write.
  if (auto locked = file.lock_exclusive(); !locked) return std::unexpected(io_fault(locked.error()));
  auto size = file.size();
  if (!size) return std::unexpected(io_fault(size.error()));
  if (*size != generation.file_size) return std::unexpected(changed_under_writer());
  // Offsets inside the generation count from its start, so whatever lies past that point must go
  // first. With a start of 1000 and a file of 1200 bytes, the last 200 are cut and the cut is
  // flushed before new bytes land.
  if (*size > generation.start) {
    if (auto cut = file.truncate(generation.start); !cut) return std::unexpected(io_fault(cut.error()));
    if (auto ok = sync_retrying(file); !ok) return ok;
  }
  return write_generation(file, bytes);
}

std::expected<void, ContainerError> append_generation(AppendFile& file, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for) {
  if (bytes.size() < 16) return std::unexpected(ContainerError(ContainerError::Parse{"generation bytes shorter than a trailer"}));
  if (auto locked = file.lock_exclusive(); !locked) return std::unexpected(io_fault(locked.error()));
  // With no built_for the size is not compared and the bytes go to whatever the end is. This
  // overload does not truncate either.
  if (built_for) {
    auto size = file.size();
    if (!size) return std::unexpected(io_fault(size.error()));
    if (*size != *built_for) return std::unexpected(changed_under_writer());
  }
  return write_generation(file, bytes);
}

std::expected<void, ContainerError> append_generation(const std::filesystem::path& path, base::ByteView bytes,
                                                      std::optional<std::uint64_t> built_for) {
  auto file = PosixAppendFile::open(path);
  if (!file) return std::unexpected(io_fault(file.error()));
  return append_generation(*file, bytes, built_for);
}

}  // namespace qxd
