/*
 * Checks that an open file is exactly the artefact a manifest entry describes.
 * open_verified_staged opens the path and passes the descriptor to verify_artefact_file, then
 * returns that same descriptor, so a caller that keeps using it works on the file that was checked
 * even if the path is later renamed or replaced.
 */
#include "staged_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/format.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::network {

std::expected<std::uint64_t, std::string> verify_artefact_file(int fd, const ManifestEntry& entry) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  // A second hard link would be another name through which the same contents could be changed.
  if (st.st_nlink != 1) return std::unexpected(std::string("the file has other links"));
  if (st.st_uid != ::geteuid()) return std::unexpected(std::string("the file belongs to another user"));
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (entry.size() != 0 && length != entry.size()) {
    return std::unexpected(base::format("{} bytes where the signed manifest gives {}", length, entry.size()));
  }
  primitives::Blake3 hasher;
  std::vector<std::uint8_t> buf(std::size_t{1} << 20);
  std::uint64_t read = 0;
  for (;;) {
    // Reading at an explicit offset ignores the descriptor's own position and leaves it unmoved. A
    // file of 2.5 MiB takes reads of up to 1 MiB until one returns 0.
    const ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(read));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (n == 0) break;
    hasher.update(base::ByteView(buf.data(), static_cast<std::size_t>(n)));
    read += static_cast<std::uint64_t>(n);
  }
  // Catches a file that grew or shrank after fstat, which matters most when the entry gives no
  // size.
  if (read != length) return std::unexpected(std::string("the file changed while it was read"));
  if (hasher.finalize() != entry.hash()) {
    return std::unexpected(std::string("the file's hash differs from the signed manifest"));
  }
  return length;
}

std::expected<StagedFile, std::string> open_verified_staged(const std::filesystem::path& path,
                                                            const ManifestEntry& entry) {
  // O_NOFOLLOW refuses a symbolic link as the last path component. O_NONBLOCK keeps the open from
  // waiting on a FIFO with no writer, which the regular-file test then rejects.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(std::string(std::strerror(errno)));
  auto length = verify_artefact_file(fd.get(), entry);
  if (!length) return std::unexpected(length.error());
  return StagedFile{std::move(fd), *length};
}

}  // namespace qorvat::network
