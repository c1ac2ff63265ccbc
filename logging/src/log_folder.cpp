// The log folder: "qorvat-" plus the user word under the temporary folder. On a
// shared temporary folder another user could have made that path first, so it is
// only used when it is a real directory of ours with no access for anyone else;
// otherwise the log goes to a private folder under the user's runtime or state folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "log_file.hpp"
#include "logging/log.hpp"
#include "qxd/reader.hpp"

namespace logging {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !qxd::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::optional<fs::path> env_dir(const char* name) {
  auto v = env_text(name);
  if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
  return fs::path(*v);
}

std::string user_word() {
  if (auto u = env_text("USER")) return *u;
  if (auto u = env_text("USERNAME")) return *u;
  return "shared";
}

// Makes `dir` (0700) or accepts it when it exists as a directory of this user
// that is not a link; takes away any access of others.
bool ensure_private_dir(const fs::path& dir) {
  std::error_code ec;
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return false;
  return true;
}

std::optional<fs::path> config_home() {
  if (auto c = env_dir("XDG_CONFIG_HOME")) return *c;
  if (auto h = env_dir("HOME")) return *h / ".config";
  return std::nullopt;
}

std::optional<fs::path> state_home() {
  if (auto s = env_dir("XDG_STATE_HOME")) return *s;
  if (auto h = env_dir("HOME")) return *h / ".local" / "state";
  return std::nullopt;
}

void remove_legacy_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (auto c = config_home()) ::unlink((*c / "qorvat" / std::string(kLogFileName)).c_str());
  });
}

}  // namespace

std::expected<fs::path, std::string> log_dir() {
  fs::path tmp = env_dir("TMPDIR").value_or(fs::path("/tmp"));
  fs::path dir = tmp / ("qorvat-" + user_word());
  if (ensure_private_dir(dir)) {
    remove_legacy_log();
    return dir;
  }
  if (auto run = env_dir("XDG_RUNTIME_DIR")) {
    if (ensure_private_dir(*run / "qorvat-log")) return *run / "qorvat-log";
  }
  if (auto state = state_home()) {
    if (ensure_private_dir(*state / "qorvat")) return *state / "qorvat";
  }
  return std::unexpected(std::string("Log: no private log folder could be made"));
}

}  // namespace logging
