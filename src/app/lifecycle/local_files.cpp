#include "qorvat/app/lifecycle/local_files.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "logging/log.hpp"

namespace qorvat::app {
namespace {

namespace fs = std::filesystem;
using logging::LogValue;

std::optional<fs::path> folder_from(const char* variable, const char* under_home) {
  if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/') return fs::path(v);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return fs::path(home) / under_home;
  return std::nullopt;
}

LogValue path_value(const fs::path& p) { return LogValue::of_text(p.string()); }

void sweep_entry(std::string_view tag, const fs::path& entry, std::uint64_t& count) {
  std::error_code ec;
  const bool folder = fs::is_directory(fs::symlink_status(entry, ec));
  if (folder) {
    fs::remove_all(entry, ec);
  } else {
    fs::remove(entry, ec);
  }
  if (ec) {
    logging::info("{} WARN: could not delete {}: {}",
                  {LogValue::of_text(std::string(tag)), path_value(entry), LogValue::of_text(ec.message())});
    return;
  }
  logging::info("{} deleted {}", {LogValue::of_text(std::string(tag)), path_value(entry)});
  ++count;
}

}  // namespace

std::optional<fs::path> config_folder() { return folder_from("XDG_CONFIG_HOME", ".config"); }

std::optional<fs::path> data_folder() { return folder_from("XDG_DATA_HOME", ".local/share"); }

void clean_local_files(std::string_view tag, const std::optional<fs::path>& folder, std::uint64_t& count) {
  if (!folder) return;
  for (const char* name : {"qorvat", "Qorvat"}) {
    const fs::path dir = *folder / name;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      if (ec != std::errc::no_such_file_or_directory) {
        logging::info("{} WARN: read_dir {}: {}",
                      {LogValue::of_text(std::string(tag)), path_value(dir), LogValue::of_text(ec.message())});
      }
      continue;
    }
    // The entries are listed first: deleting while walking would skip some.
    std::vector<fs::path> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) sweep_entry(tag, entry, count);
  }
}

}  // namespace qorvat::app
