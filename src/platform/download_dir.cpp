/*
 * Finds the user's download folder from the XDG user directory settings. download_dir picks the
 * config folder through the given environment lookup, reads user-dirs.dirs there and passes the
 * text to download_entry. If that yields nothing, the folder is Downloads under HOME.
 */
#include "qorvat/platform/download_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace qorvat::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";

std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

// The last matching line decides, and one that names home or a relative path also clears an
// earlier hit. With home /home/ana, the value "$HOME/dl" becomes /home/ana/dl.
std::optional<fs::path> download_entry(std::string_view text, const fs::path& home) {
  std::optional<fs::path> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a newline the rest becomes empty, which ends the loop after the last line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    if (line.size() < 2 || line.front() != '"') continue;
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = line.substr(1, close - 1);
    std::string path;
    if (value.starts_with("$HOME")) {
      path = home.string() + std::string(value.substr(5));
    } else {
      path = std::string(value);
    }
    // "$HOME/" alone is how the desktop says the folder is switched off.
    const fs::path normal = fs::path(path).lexically_normal();
    // Normalizing keeps a trailing slash, and /home/ana and /home/ana/ compare as different paths,
    // so both spellings are tested.
    if (path.empty() || path.front() != '/' || normal == home.lexically_normal() || normal == (home / "").lexically_normal()) {
      found.reset();
      continue;
    }
    found = fs::path(path);
  }
  return found;
}

std::optional<fs::path> download_dir(const EnvLookup& env) {
  const std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) return std::nullopt;
  fs::path config = fs::path(*home) / ".config";
  // A relative XDG_CONFIG_HOME is ignored, like an empty one.
  if (const std::optional<std::string> xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    config = *xdg;
  }
  fs::path folder = fs::path(*home) / "Downloads";
  if (const std::optional<std::string> text = read_text(config / "user-dirs.dirs")) {
    if (std::optional<fs::path> entry = download_entry(*text, *home)) folder = std::move(*entry);
  }
  std::error_code ec;
  // The error is dropped: the folder is returned even if it could not be created.
  fs::create_directories(folder, ec);
  return folder;
}

}  // namespace qorvat::platform
