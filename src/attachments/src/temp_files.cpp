/*
 * Writes attachment bytes to owner-only temporary files and clears leftovers of them from a
 * folder. The two name builders and the sweep's name test share the prefixes and the 16-digit hash
 * part, so a change to one form has to be made on both sides, or the sweep stops finding the
 * files. The writer replaces an older file of the same name and returns the path only once the
 * data is written and the file closed.
 */
#include "qorvat/attachments/temp_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/format.hpp"

namespace qorvat::attachments {
namespace {

constexpr std::string_view kRawPrefix = "attach-raw-", kViewPrefix = "attach-view-";

// Uses the first 8 of the 32 hash bytes, high half first: bytes 0x0A 0xF3 give "0af3". Hashes that
// agree in those 8 bytes get the same name.
std::string hex16(std::span<const std::uint8_t, 32> hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    out.push_back(kDigits[hash[i] >> 4]);
    out.push_back(kDigits[hash[i] & 0xF]);
  }
  return out;
}

bool hex_digits(std::string_view s) {
  return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// "attach-raw-" + 16 hex + ".tmp", or "attach-view-" + 16 hex + "." + something.
bool temp_name(std::string_view name) {
  if (name.starts_with(kRawPrefix)) {
    const std::string_view rest = name.substr(kRawPrefix.size());
    // 20 is 16 hex digits plus the 4 characters of ".tmp".
    return rest.size() == 20 && hex_digits(rest.substr(0, 16)) && rest.substr(16) == ".tmp";
  }
  if (name.starts_with(kViewPrefix)) {
    const std::string_view rest = name.substr(kViewPrefix.size());
    // More than 17 means 16 digits, the dot and at least one character after it.
    return rest.size() > 17 && hex_digits(rest.substr(0, 16)) && rest[16] == '.';
  }
  return false;
}

// Call this before any cleanup: a later close or unlink may change errno.
std::string errno_text() { return std::strerror(errno); }

}  // namespace

std::string attach_raw_name(std::span<const std::uint8_t, 32> content_hash) {
  return std::string(kRawPrefix) + hex16(content_hash) + ".tmp";
}

std::string attach_view_name(std::span<const std::uint8_t, 32> content_hash, std::string_view extension) {
  return std::string(kViewPrefix) + hex16(content_hash) + "." + std::string(extension);
}

std::expected<std::filesystem::path, std::string> write_private_temp(const std::filesystem::path& dir,
                                                                     const std::string& name, base::ByteView bytes) {
  const std::filesystem::path path = dir / name;
  // A leftover of the same name from a run that ended early: ours to replace, but
  // only when it is a plain file (lstat: a link is not followed).
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
      return std::unexpected(base::format("{} exists and is not our file", path.string()));
    }
    if (::unlink(path.c_str()) != 0) return std::unexpected(base::format("remove {}: {}", path.string(), errno_text()));
  }
  // O_EXCL makes the open fail if something takes the name after the check above, so an existing
  // file is never written into.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(base::format("create {}: {}", path.string(), errno_text()));
  // The process mask cannot widen 0600, but a mask is not ours to trust either.
  (void)::fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered, so the next one starts at done. Empty input skips
    // the loop and leaves an empty file.
    const ::ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? errno_text() : std::string("no progress");
      ::close(fd);
      ::unlink(path.c_str());
      return std::unexpected(base::format("write {}: {}", path.string(), why));
    }
    done += static_cast<std::size_t>(n);
  }
  // close can still report a write error, so the path is not handed out before it succeeds.
  if (::close(fd) != 0) {
    const std::string why = errno_text();
    ::unlink(path.c_str());
    return std::unexpected(base::format("close {}: {}", path.string(), why));
  }
  return path;
}

std::size_t sweep_attachment_temps(const std::filesystem::path& dir) {
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!temp_name(name)) continue;
    // symlink_status: a link is looked at, never followed, and removed as a link.
    const auto status = it->symlink_status(ec);
    // The loop's increment sets ec anew, so one entry whose status cannot be read does not end the
    // sweep.
    if (ec) continue;
    // A folder with a matching name is left alone and not counted.
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
      if (::unlink(it->path().c_str()) == 0) ++removed;
    }
  }
  return removed;
}

}  // namespace qorvat::attachments
