/*
 * Picks a folder for runtime files that only the current user can enter. runtime_dir tries one
 * candidate from XDG_RUNTIME_DIR or the temporary folder, then one under the state folder, and
 * ensure_private_dir must accept whichever is returned.
 */
#include "qorvat/platform/runtime_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/unique_fd.hpp"
#include "base/utf8.hpp"

namespace qorvat::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  std::string text(v);
  // Text that changes under the lossy conversion is not valid UTF-8 and counts as unset.
  if (base::utf8_lossy(text) != text) return std::nullopt;
  return text;
}

std::optional<fs::path> env_absolute(const char* name) {
  auto v = env_text(name);
  if (!v || (*v)[0] != '/') return std::nullopt;
  return fs::path(*v);
}

std::optional<fs::path> private_fallback() {
  if (auto state = env_absolute("XDG_STATE_HOME")) return *state / "qorvat" / "run";
  if (auto home = env_absolute("HOME")) return *home / ".local" / "state" / "qorvat" / "run";
  return std::nullopt;
}

}  // namespace

bool ensure_private_dir(const fs::path& dir) {
  std::error_code ec;
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
  // An existing entry is fine here, since the checks below decide whether it is usable.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // O_NOFOLLOW refuses a link as the last component. The later checks use this descriptor, so they
  // concern the same folder even if the path is replaced meanwhile.
  base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  // Only group and other bits trigger the change: 0750 becomes 0700.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), st.st_mode & 0700) != 0) return false;
  return true;
}

std::expected<fs::path, std::string> runtime_dir() {
  fs::path first;
  if (auto run = env_text("XDG_RUNTIME_DIR")) {
    first = fs::path(*run) / "qorvat";
  } else {
    fs::path tmp = env_text("TMPDIR").value_or("/tmp");
    first = tmp / "qorvat";
  }
  if (ensure_private_dir(first)) return first;
  if (auto fallback = private_fallback(); fallback && ensure_private_dir(*fallback)) {
    return *fallback;
  }
  return std::unexpected("no private runtime folder at " + first.string());
}

}  // namespace qorvat::platform
