/*
 * Brings a dropped file into the blob store and sends a description of it to the receiver of the
 * job's results. The file is read twice, once to hash it and once to store it, and the two hashes
 * must agree. The store is reached through two callbacks that share a Services pointer, so the
 * services must outlive them. Failures are logged and send no result.
 */
#include "qorvat/attachments/dropped_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_files.hpp"

namespace qorvat::attachments {
namespace {

void log_pigeon(std::string_view message, std::string value) {
  logging::log_record(logging::Level::info, message, {logging::LogValue::of_text(std::move(value))});
}

// BLAKE3 of the whole file, read in 8 KiB pieces.
std::expected<types::Hash32, std::string> hash_file(const std::filesystem::path& path) {
  // Non-blocking and then checked: a pipe or a device dropped here would hold the
  // worker in open() or read() for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string("not a regular file"));
  }
  primitives::Blake3 hasher;
  std::uint8_t buffer[8192];
  for (;;) {
    const ::ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before any data arrives; that is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is taken before close(), which may overwrite errno.
      const std::string why = std::strerror(errno);
      ::close(fd);
      return std::unexpected(why);
    }
    if (n == 0) break;
    hasher.update(base::ByteView(buffer, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return hasher.finalize();
}

}  // namespace

DroppedFileStore vault_dropped_file_store(services::Services& services, const std::array<std::uint8_t, 32>& seed) {
  services::Services* s = &services;
  DroppedFileStore store;
  store.held = [s](const types::Hash32& hash) { return storage::blob_fully_held(*s, hash); };
  store.store_file = [s, seed](const std::filesystem::path& path) -> std::expected<StoredFile, std::string> {
    auto imported = storage::save_blob_from_file(*s, seed, path);
    if (!imported) return std::unexpected(std::move(imported.error()));
    return StoredFile{imported->hash, std::move(imported->manifest)};
  };
  return store;
}

void read_dropped_file(DroppedFileJob job) {
  const auto hash = hash_file(job.path);
  if (!hash) {
    log_pigeon("PIGEON: could not read the dropped file: {}", hash.error());
    return;
  }
  // Must be asked before storing, because afterwards the answer would no longer tell whether the
  // blob was there already.
  const bool already = job.store.held(*hash);
  auto stored = job.store.store_file(job.path);
  if (!stored) {
    log_pigeon("PIGEON: could not store the dropped file: {}", stored.error());
    return;
  }
  // Different hashes mean the content changed between the two reads, so the result would describe
  // something other than what was stored.
  if (stored->hash != *hash) {
    logging::log_record(logging::Level::info, "PIGEON: the dropped file changed while it was read — drop it again");
    return;
  }
  DroppedFileResult result{job.sibling, job.name, *hash, {}, 0, !stored->manifest.has_value(), already};
  if (stored->manifest) {
    result.chunk_hashes = stored->manifest->chunk_hashes;
    result.size = stored->manifest->total_size;
  } else {
    // Without a manifest the blob is a single piece, and the file's own hash serves as its only
    // chunk hash. The size then comes from the file system.
    result.chunk_hashes = {*hash};
    std::error_code ec;
    const auto size = std::filesystem::file_size(job.path, ec);
    result.size = ec ? 0 : size;
  }
  // The wake-up follows a successful send, so the receiver is not roused for a result that was not
  // delivered. The callback may be empty.
  if (job.results.send(std::move(result)) && job.wake) job.wake();
}

}  // namespace qorvat::attachments
