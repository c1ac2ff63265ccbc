/*
 * Clears the vault's folders of whatever is not a vault file, the log or the way to the mirror
 * file, folders with their contents included. run_census takes the config-side folder and, when it
 * differs, the data-side one; each is swept first and then loses its "Qorvat" sibling. A failed
 * removal is logged and the work goes on with the next entry.
 */
#include "yelb/census.hpp"

#include <algorithm>
#include <vector>

#include "logging/log.hpp"

namespace yelb {
namespace fs = std::filesystem;
namespace {

using logging::Level;
using logging::LogValue;

void could_not_remove(const std::string& what, const std::error_code& ec) {
  logging::log_record(Level::info, "STORAGE: census \xE2\x80\x94 could not remove {}: {}",
                      {LogValue::of_text(what), LogValue::of_text(ec.message())});
}

// The first name of `inner` below `outer`, when `inner` lies inside it.
std::optional<fs::path> first_step_inside(const fs::path& outer, const fs::path& inner) {
  // With outer /c/qorvat and inner /c/qorvat/m/x.qxd this gives "m". Equal paths, or an inner path
  // that leaves outer, give nothing.
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return std::nullopt;
  }
  if (i == inner.end()) return std::nullopt;
  return *i;
}

void sweep(const fs::path& folder, const VaultPaths& paths) {
  const std::string keep[] = {paths.token + ".qxd", paths.token + ".shadow.qxd",
                              paths.token + ".secret", std::string(logging::kLogFileName)};
  // The mirror file may sit in a subfolder of the swept folder; without this step that subfolder
  // would be deleted with the mirror in it.
  const auto mirror_step = first_step_inside(folder, paths.mirror_file);

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  // Names are gathered before anything is deleted, since whether a running directory iterator sees
  // such changes is unspecified.
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    if (std::find(std::begin(keep), std::end(keep), name) != std::end(keep)) continue;
    if (mirror_step && entry.filename() == *mirror_step) continue;
    if (is_vault_file_name(name)) {
      logging::log_record(Level::info,
                          "STORAGE: census \xE2\x80\x94 {} kept (a vault file of another device "
                          "id, possibly open)",
                          {LogValue::of_text(name)});
      continue;
    }
    std::error_code err;
    // The status of the entry itself, not of a link's target: a link to a folder goes to the plain
    // remove, and the folder it points to stays.
    const auto st = fs::symlink_status(entry, err);
    if (!err && fs::is_directory(st)) {
      fs::remove_all(entry, err);
    } else {
      err.clear();
      fs::remove(entry, err);
    }
    if (err) {
      could_not_remove(name, err);
    } else {
      logging::log_record(Level::info,
                          "STORAGE: census \xE2\x80\x94 {} deleted (the census is the vault ring + "
                          "the log, nothing else)",
                          {LogValue::of_text(name)});
    }
  }
}

void remove_legacy(const fs::path& folder) {
  const fs::path legacy = folder.parent_path() / "Qorvat";
  std::error_code ec;
  const auto st = fs::symlink_status(legacy, ec);
  if (ec || !fs::exists(st)) return;
  std::error_code a, b;
  // On a file system that ignores case, "Qorvat" and "qorvat" are one folder; comparing the
  // resolved paths keeps the live vault from being deleted.
  const fs::path cl = fs::canonical(legacy, a);
  const fs::path cf = fs::canonical(folder, b);
  if (!a && !b && cl == cf) return;
  std::error_code err;
  fs::remove_all(legacy, err);
  if (err) {
    could_not_remove(legacy.string(), err);
    return;
  }
  logging::log_record(Level::info,
                      "STORAGE: census \xE2\x80\x94 legacy dir {} deleted (the fleet is the backup)",
                      {LogValue::of_text(legacy.string())});
}

}  // namespace

void run_census(const VaultPaths& paths) {
  std::vector<fs::path> folders{paths.primary_dir};
  if (paths.data_dir && *paths.data_dir != paths.primary_dir) folders.push_back(*paths.data_dir);
  for (const fs::path& folder : folders) {
    sweep(folder, paths);
    remove_legacy(folder);
  }
}

}  // namespace yelb
