#include "pemv/session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/utf8.hpp"
#include "private_dir.hpp"

namespace pemv {
namespace {

namespace fs = std::filesystem;
using detail::DirUse;
using detail::PrivatePath;
using detail::system_error_text;

constexpr const char* kFileName = "session";

// Set (an empty value counts) and valid UTF-8.
std::optional<std::string> user_word_from(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string text(v);
  if (base::utf8_lossy(text) != text) return std::nullopt;
  return text;
}

PrivatePath session_folder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run != nullptr && *run != '\0') return {fs::path(run), {"pemv"}};
  std::string user = user_word_from("USER").value_or(user_word_from("USERNAME").value_or("user"));
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
  return {base, {"pemv-" + user, "pemv"}};
}

fs::path folder_path(const PrivatePath& where) {
  fs::path p = where.base;
  for (const auto& f : where.folders) p /= f;
  return p;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A fresh name beside the session file for the file being written.
std::string temp_name(int attempt) {
  static std::atomic<unsigned> counter{0};
  return ".session." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(attempt);
}

}  // namespace

fs::path session_runtime_dir() { return folder_path(session_folder()) / kFileName; }

std::expected<void, std::string> seal_session(const SessionSecret& secret) {
  const PrivatePath where = session_folder();
  const fs::path folder = folder_path(where);
  auto dir = detail::open_private_dir(where, DirUse::create);
  if (!dir) return std::unexpected(dir.error());

  std::string tmp;
  base::UniqueFd fd;
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    tmp = temp_name(attempt);
    fd.reset(::openat(dir->get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) return std::unexpected(system_error_text("create", folder / tmp, errno));
  }
  if (!fd) return std::unexpected(system_error_text("create", folder / tmp, EEXIST));

  auto fail = [&](std::string_view what, int err) -> std::expected<void, std::string> {
    fd.reset();
    ::unlinkat(dir->get(), tmp.c_str(), 0);
    return std::unexpected(system_error_text(what, folder / kFileName, err));
  };
  if (::fchmod(fd.get(), 0600) != 0) return fail("protect", errno);
  for (const auto& part : secret.parts) {
    if (!write_all(fd.get(), part.data(), part.size())) return fail("write", errno ? errno : EIO);
  }
  if (::fsync(fd.get()) != 0) return fail("sync", errno);
  if (::close(fd.release()) != 0) return fail("close", errno);
  if (::renameat(dir->get(), tmp.c_str(), dir->get(), kFileName) != 0) return fail("replace", errno);
  ::fsync(dir->get());  // the rename is done; a folder that cannot sync keeps it all the same
  return {};
}

std::optional<SessionSecret> open_session() {
  auto dir = detail::open_private_dir(session_folder(), DirUse::read);
  if (!dir) return std::nullopt;
  base::UniqueFd fd(::openat(dir->get(), kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;

  // One byte more than a secret, to tell a longer file from a whole one.
  base::Secret<kSessionFileSize + 1> buf;
  std::size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = ::read(fd.get(), buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != kSessionFileSize) return std::nullopt;
  SessionSecret secret;
  for (std::size_t i = 0; i < secret.parts.size(); ++i) {
    std::memcpy(secret.parts[i].data(), buf.data() + 32 * i, 32);
  }
  return secret;
}

void forget_session() {
  auto dir = detail::open_private_dir(session_folder(), DirUse::remove);
  if (dir) ::unlinkat(dir->get(), kFileName, 0);
}

}  // namespace pemv
