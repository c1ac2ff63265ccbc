/*
 * Moves blobs between plain files and the vault. Imports hash the content while reading it and
 * save it either as one value or as chunks under a manifest, depending on the file's size. Exports
 * go the other way: the bytes are collected in a pending file, which gets its visible name only
 * once it is complete, and blobs from the vault must also match their hash by then.
 */
#include "qorvat/storage/blob_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/atomic_file.hpp"
#include "base/fd_io.hpp"
#include "base/format.hpp"
#include "base/unique_fd.hpp"
#include "blob_holders.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"

namespace qorvat::storage {
namespace {

namespace fs = std::filesystem;

// "name (n).ext" for n > 0; the extension starts at the last dot that does
// not open the name.
std::string numbered(const std::string& name, unsigned n) {
  // With n = 2, "photo.jpg" becomes "photo (2).jpg" and "a.tar.gz" becomes "a.tar (2).gz";
  // ".profile" has its only dot at position 0, so it counts as having no extension and becomes
  // ".profile (2)".
  if (n == 0) return name;
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  return base::format("{} ({}){}", stem, n, ext);
}

// A file being written in the export folder: under a private name until it is
// complete and checked.
constexpr base::AtomicWrite kExportFile{
    .temp_prefix = ".qorvat-export-", .temp_suffix = ".part", .mode = base::FileMode::shared_file};

// Publishes `file` under the first free name of `name`, " (1)", ...
std::optional<std::string> publish(base::PendingFile& file, const std::string& name) {
  // Trying to publish is itself the test for a free name, so there is no gap between a check and
  // the use of the name. Only a name already taken moves on to the next number; any other error
  // ends the search, as does running out after n = 9999.
  for (unsigned n = 0; n < 10'000; ++n) {
    const std::string candidate = numbered(name, n);
    auto published = file.publish(candidate, base::Existing::keep);
    if (published) return candidate;
    if (published.error().kind != base::FileErrorKind::exists) return std::nullopt;
  }
  return std::nullopt;
}

// Reads the whole file into memory and saves it under the hash of its bytes. The size serves only
// to reserve space: the loop runs to the end of the file, so a wrong or zero size does not cut the
// content short.
std::expected<ImportedBlob, std::string> import_small(Services& services, BlobSecret secret, int fd,
                                                      std::uint64_t size) {
  base::Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::uint8_t buf[65'536];
  for (;;) {
    auto n = base::read_full(fd, buf);
    if (!n) return std::unexpected(base::format("blob: read: {}", std::strerror(n.error())));
    bytes.insert(bytes.end(), buf, buf + *n);
    // A short read marks the end of the file. A file of exactly 65,536 bytes takes a second read,
    // which returns 0 bytes and ends the loop.
    if (*n < sizeof buf) break;
  }
  ImportedBlob out;
  out.hash = primitives::blake3(bytes);
  auto saved = save_blob(services, secret, out.hash, bytes);
  if (!saved) return std::unexpected(saved.error());
  out.manifest = std::move(*saved);
  return out;
}

// Holds one chunk in memory at a time, feeding each piece to the running hash of the whole content
// and also hashing it alone to name the chunk. The manifest is saved last, when every chunk it
// lists has been stored or was already known to be held.
std::expected<ImportedBlob, std::string> import_streaming(Services& services, BlobSecret secret, int fd) {
  primitives::Blake3 running;
  base::Bytes chunk(kBlobChunkSize);
  BlobManifest manifest;
  manifest.chunk_size = kBlobChunkSize;
  for (;;) {
    auto n = base::read_full(fd, chunk);
    if (!n) return std::unexpected(base::format("blob: read: {}", std::strerror(n.error())));
    if (*n == 0) break;
    const base::ByteView piece(chunk.data(), *n);
    running.update(piece);
    const Hash32 chunk_hash = primitives::blake3(piece);
    // A chunk already known to be held is not saved again, but its hash still goes into the
    // manifest, which needs every piece in file order, repeats included.
    if ((blob_state(services, chunk_hash) & 1) == 0) {
      auto saved = detail::save_chunk(services, secret, chunk_hash, piece);
      if (!saved) return std::unexpected(saved.error());
    }
    manifest.chunk_hashes.push_back(chunk_hash);
    manifest.total_size += *n;
    if (*n < kBlobChunkSize) break;
  }
  ImportedBlob out;
  out.hash = running.finalize();
  auto saved = save_blob_chunked(services, secret, out.hash, manifest);
  if (!saved) return std::unexpected(saved.error());
  out.manifest = std::move(manifest);
  return out;
}

}  // namespace

std::expected<ImportedBlob, std::string> save_blob_from_file(Services& services, BlobSecret secret,
                                                          const fs::path& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(base::format("blob: open {}: {}", path.string(), std::strerror(errno)));
  struct stat st {};
  // When fstat fails the size counts as 0, which selects the in-memory import.
  const std::uint64_t size = ::fstat(fd.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (size <= kBlobChunkSize) return import_small(services, secret, fd.get(), size);
  return import_streaming(services, secret, fd.get());
}

// Keeps what follows the last slash: "a/b/photo.jpg" gives "photo.jpg", while "a/" leaves nothing
// and is refused. Bytes from 0x80 up pass, so UTF-8 names survive.
std::optional<std::string> export_file_name(std::string_view name) {
  const auto slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  for (unsigned char c : last) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;  // NUL and the other control characters
  }
  return std::string(last);
}

// Returns the bare name that was free, which may carry a number, whereas export_blob_to_file
// returns the path with its directory.
std::optional<std::string> export_bytes_to_file(const fs::path& directory, const std::string& name,
                                                base::ByteView bytes, base::FileSystem& files) {
  auto dir = files.open_folder(directory);
  if (!dir) return std::nullopt;
  auto file = base::PendingFile::create(files, dir->get(), kExportFile);
  if (!file || !file->append(bytes)) return std::nullopt;
  return publish(*file, name);
}

std::optional<std::string> export_blob_to_file(Services& services, BlobSecret secret, const Hash32& hash,
                                               const fs::path& directory, std::string_view name,
                                               base::FileSystem& files) {
  auto file_name = export_file_name(name);
  if (!file_name) return std::nullopt;
  std::error_code ec;
  // The error is not looked at here; if the directory cannot be used, open_folder below fails and
  // ends the export.
  fs::create_directories(directory, ec);
  services.ensure_blob_key(secret);
  auto key = blob_vault_key(services, hash);
  auto vault = services.device_vault();
  if (!key || !vault) return std::nullopt;
  auto dir = files.open_folder(directory);
  if (!dir) return std::nullopt;
  auto published = [&](base::PendingFile& file) -> std::optional<std::string> {
    auto written = publish(file, *file_name);
    if (!written) return std::nullopt;
    return (directory / *written).string();
  };

  auto whole = vault->get(*key);
  if (whole && *whole) {
    // The whole value is in memory, so it is checked before any file is created.
    if (primitives::blake3(**whole) != hash) return std::nullopt;
    auto file = base::PendingFile::create(files, dir->get(), kExportFile);
    if (!file || !file->append(**whole)) return std::nullopt;
    return published(*file);
  }
  auto manifest = load_blob_manifest(services, hash);
  if (!manifest) return std::nullopt;
  auto file = base::PendingFile::create(files, dir->get(), kExportFile);
  if (!file) return std::nullopt;
  primitives::Blake3 running;
  // Chunks are written as they are read, so the hash of the whole is known only after the last
  // one. Publishing therefore waits for the comparison below, and a missing chunk or a failed
  // write returns before the target name exists.
  for (const auto& chunk_hash : manifest->chunk_hashes) {
    auto chunk = read_whole_blob(services, chunk_hash);
    if (!chunk) return std::nullopt;
    running.update(*chunk);
    if (!file->append(*chunk)) return std::nullopt;
  }
  if (running.finalize() != hash) {
    logging::log_info("blob: chunked content hash mismatch on save \xE2\x80\x94 file removed");
    return std::nullopt;
  }
  return published(*file);
}

}  // namespace qorvat::storage
