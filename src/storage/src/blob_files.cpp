#include "qorvat/storage/blob_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/format.hpp"
#include "base/unique_fd.hpp"
#include "blob_holders.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "yelb/process_vault.hpp"

namespace qorvat::storage {
namespace {

namespace fs = std::filesystem;

// Reads until `out` is full or the file ends; the bytes read, or errno.
std::expected<std::size_t, int> fill(int fd, std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool write_all(int fd, base::ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// "name (n).ext" for n > 0; the extension starts at the last dot that does
// not open the name.
std::string numbered(const std::string& name, unsigned n) {
  if (n == 0) return name;
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  return base::format("{} ({}){}", stem, n, ext);
}

// A file being written in the export folder under a private name; removed
// unless it was published.
class PendingFile {
 public:
  static std::optional<PendingFile> create(int dir) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = base::format(".qorvat-export-{}-{}.part", ::getpid(), counter++);
      int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) return PendingFile(dir, std::move(name), fd);
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }
  PendingFile(PendingFile&& o) noexcept : dir_(o.dir_), name_(std::move(o.name_)), fd_(std::move(o.fd_)), live_(o.live_) {
    o.live_ = false;
  }
  PendingFile(const PendingFile&) = delete;
  ~PendingFile() {
    fd_.reset();
    if (live_) ::unlinkat(dir_, name_.c_str(), 0);
  }

  bool write(base::ByteView bytes) { return write_all(fd_.get(), bytes); }

  // Syncs the file and gives it the first free name of `name`, " (1)", ...
  std::optional<std::string> publish(const std::string& name) {
    if (::fsync(fd_.get()) != 0) return std::nullopt;
    if (::close(fd_.release()) != 0) return std::nullopt;
    for (unsigned n = 0; n < 10'000; ++n) {
      const std::string candidate = numbered(name, n);
      if (::renameat2(dir_, name_.c_str(), dir_, candidate.c_str(), RENAME_NOREPLACE) == 0) {
        live_ = false;
        ::fsync(dir_);
        return candidate;
      }
      if (errno == EEXIST) continue;
      if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
      // A file system without no-replace renames: a hard link never replaces either.
      if (::linkat(dir_, name_.c_str(), dir_, candidate.c_str(), 0) == 0) {
        ::unlinkat(dir_, name_.c_str(), 0);
        live_ = false;
        ::fsync(dir_);
        return candidate;
      }
      if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  PendingFile(int dir, std::string name, int fd) : dir_(dir), name_(std::move(name)), fd_(fd) {}

  int dir_;
  std::string name_;
  base::UniqueFd fd_;
  bool live_ = true;
};

std::expected<ImportedBlob, std::string> import_small(BlobSecret secret, int fd, std::uint64_t size) {
  base::Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::uint8_t buf[65'536];
  for (;;) {
    auto n = fill(fd, buf);
    if (!n) return std::unexpected(base::format("blob: read: {}", std::strerror(n.error())));
    bytes.insert(bytes.end(), buf, buf + *n);
    if (*n < sizeof buf) break;
  }
  ImportedBlob out;
  out.hash = primitives::blake3(bytes);
  auto saved = save_blob(secret, out.hash, bytes);
  if (!saved) return std::unexpected(saved.error());
  out.manifest = std::move(*saved);
  return out;
}

std::expected<ImportedBlob, std::string> import_streaming(BlobSecret secret, int fd) {
  primitives::Blake3 running;
  base::Bytes chunk(kBlobChunkSize);
  BlobManifest manifest;
  manifest.chunk_size = kBlobChunkSize;
  for (;;) {
    auto n = fill(fd, chunk);
    if (!n) return std::unexpected(base::format("blob: read: {}", std::strerror(n.error())));
    if (*n == 0) break;
    const base::ByteView piece(chunk.data(), *n);
    running.update(piece);
    const Hash32 chunk_hash = primitives::blake3(piece);
    if ((blob_state(chunk_hash) & 1) == 0) {
      auto saved = detail::save_chunk(secret, chunk_hash, piece);
      if (!saved) return std::unexpected(saved.error());
    }
    manifest.chunk_hashes.push_back(chunk_hash);
    manifest.total_size += *n;
    if (*n < kBlobChunkSize) break;
  }
  ImportedBlob out;
  out.hash = running.finalize();
  auto saved = save_blob_chunked(secret, out.hash, manifest);
  if (!saved) return std::unexpected(saved.error());
  out.manifest = std::move(manifest);
  return out;
}

}  // namespace

std::expected<ImportedBlob, std::string> save_blob_from_file(BlobSecret secret, const fs::path& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(base::format("blob: open {}: {}", path.string(), std::strerror(errno)));
  struct stat st {};
  const std::uint64_t size = ::fstat(fd.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (size <= kBlobChunkSize) return import_small(secret, fd.get(), size);
  return import_streaming(secret, fd.get());
}

std::optional<std::string> export_file_name(std::string_view name) {
  const auto slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  for (unsigned char c : last) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;  // NUL and the other control characters
  }
  return std::string(last);
}

std::optional<std::string> export_blob_to_file(BlobSecret secret, const Hash32& hash, const fs::path& directory,
                                               std::string_view name) {
  auto file_name = export_file_name(name);
  if (!file_name) return std::nullopt;
  std::error_code ec;
  fs::create_directories(directory, ec);
  ensure_blob_key(secret);
  auto key = blob_vault_key(hash);
  auto vault = yelb::open_device_vault();
  if (!key || !vault) return std::nullopt;
  base::UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::nullopt;

  auto publish = [&](PendingFile& file) -> std::optional<std::string> {
    auto written = file.publish(*file_name);
    if (!written) return std::nullopt;
    return (directory / *written).string();
  };

  auto whole = vault->get(*key);
  if (whole && *whole) {
    if (primitives::blake3(**whole) != hash) return std::nullopt;
    auto file = PendingFile::create(dir.get());
    if (!file || !file->write(**whole)) return std::nullopt;
    return publish(*file);
  }
  auto manifest = load_blob_manifest(hash);
  if (!manifest) return std::nullopt;
  auto file = PendingFile::create(dir.get());
  if (!file) return std::nullopt;
  primitives::Blake3 running;
  for (const auto& chunk_hash : manifest->chunk_hashes) {
    auto chunk = read_whole_blob(chunk_hash);
    if (!chunk) return std::nullopt;
    running.update(*chunk);
    if (!file->write(*chunk)) return std::nullopt;
  }
  if (running.finalize() != hash) {
    logging::log_info("blob: chunked content hash mismatch on save \xE2\x80\x94 file removed");
    return std::nullopt;
  }
  return publish(*file);
}

}  // namespace qorvat::storage
