/*
 * Gives random access to a raw's bytes, held in memory or in a regular file. Reads check their
 * range first and either fill the whole span or fail. The file source made by open_raw_file serves
 * reads with pread and maps the file only when view() is first called, so parsing a directory
 * needs no map.
 */
#include "hespur/raw_source.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/unique_fd.hpp"

namespace hespur {

bool MemorySource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Subtracting after the first test cannot underflow, whereas offset + size could wrap.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

namespace {

// A read-only map of a whole file, unmapped when dropped.
class FileMap {
 public:
  FileMap() = default;
  FileMap(void* at, std::size_t size) : at_(at), size_(size) {}
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;
  ~FileMap() {
    if (at_ != nullptr) ::munmap(at_, size_);
  }
  base::ByteView bytes() const { return {static_cast<const std::uint8_t*>(at_), size_}; }

 private:
  void* at_ = nullptr;
  std::size_t size_ = 0;
};

class FileSource final : public RawSource {
 public:
  FileSource(base::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

  std::uint64_t size() const override { return size_; }

  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      // A signal or a short read just continues the loop; 0 means the file ended before its
      // recorded size.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  std::optional<base::ByteView> view() const override {
    // Concurrent callers share one map. A failed attempt is not repeated, and the view lasts only
    // as long as this source.
    std::call_once(mapped_once_, [this] {
      if (size_ == 0) return;
      void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_.get(), 0);
      if (at != MAP_FAILED) map_ = std::make_unique<FileMap>(at, size_);
    });
    if (!map_) return std::nullopt;
    return map_->bytes();
  }

 private:
  base::UniqueFd fd_;
  std::uint64_t size_;
  mutable std::once_flag mapped_once_;
  mutable std::unique_ptr<FileMap> map_;
};

}  // namespace

std::unique_ptr<RawSource> open_raw_file(const std::filesystem::path& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return nullptr;
  struct stat st {};
  // For a regular file st_size bounds the reads; pipes and devices are refused.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::make_unique<FileSource>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

}  // namespace hespur
