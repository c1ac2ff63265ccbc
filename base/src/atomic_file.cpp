/*
 * Writes a file under a temporary name in its destination folder and renames it into place only
 * when complete, so the final name never shows half-written content. The path runs create, append,
 * publish; write_file_atomically makes that trip in one call. A file dropped without a successful
 * publish has its temporary removed by the destructor.
 */
#include "base/atomic_file.hpp"

#include <unistd.h>

#include <atomic>
#include <utility>

#include "base/format.hpp"

namespace base {

FileResult<PendingFile> PendingFile::create(FileSystem& fs, int folder, const AtomicWrite& how) {
  static std::atomic<unsigned> counter{0};
  // Sixteen tries at most: only a taken name leads to another, and any other error returns at
  // once. The counter is shared by the whole process, so concurrent calls draw different numbers.
  for (int attempt = 0;; ++attempt) {
    std::string temp = format("{}{}.{}{}", how.temp_prefix, ::getpid(), counter++, how.temp_suffix);
    auto fd = fs.create_new(folder, temp, how.mode);
    if (fd) return PendingFile(fs, folder, std::move(temp), std::move(*fd));
    // A name left by an earlier process of the same number: try the next.
    if (fd.error().kind != FileErrorKind::exists || attempt == 15) return std::unexpected(fd.error());
  }
}

PendingFile::PendingFile(FileSystem& fs, int folder, std::string temp, UniqueFd fd)
    : fs_(&fs), folder_(folder), temp_(std::move(temp)), fd_(std::move(fd)) {}

// Clearing the source's live_ keeps its destructor from removing the temporary that this object
// now owns.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : fs_(other.fs_), folder_(other.folder_), temp_(std::move(other.temp_)), fd_(std::move(other.fd_)),
      live_(std::exchange(other.live_, false)) {}

PendingFile::~PendingFile() {
  if (fd_) (void)fs_->close(std::move(fd_));
  if (live_) (void)fs_->remove(folder_, temp_);
}

FileResult<> PendingFile::append(ByteView bytes) { return fs_->write(fd_.get(), bytes); }

FileResult<> PendingFile::publish(const std::string& name, Existing existing) {
  if (fd_) {
    // The data is synced before the rename, so that after a crash the new name does not stand for
    // content that never reached the disk. An early return leaves live_ set.
    if (auto r = fs_->sync(fd_.get()); !r) return r;
    if (auto r = fs_->close(std::move(fd_)); !r) return r;
  }
  if (auto r = fs_->rename(folder_, temp_, name, existing); !r) return r;
  live_ = false;
  (void)fs_->sync_folder(folder_);
  return {};
}

FileResult<> write_file_atomically(FileSystem& fs, int folder, const std::string& name, ByteView bytes,
                                   const AtomicWrite& how, Existing existing) {
  auto file = PendingFile::create(fs, folder, how);
  if (!file) return std::unexpected(file.error());
  if (auto r = file->append(bytes); !r) return r;
  return file->publish(name, existing);
}

FileResult<std::size_t> read_file(FileSystem& fs, int folder, const std::string& name, std::span<std::uint8_t> out,
                                  Access access) {
  auto fd = fs.open_read(folder, name, access);
  if (!fd) return std::unexpected(fd.error());
  return fs.read(fd->get(), out);
}

}  // namespace base
