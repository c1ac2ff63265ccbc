#pragma once
// The user's download folder: the desktop's user-directories setting for
// downloads (`XDG_DOWNLOAD_DIR` in "user-dirs.dirs" of the configuration
// folder), else "Downloads" in the home folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qorvat::platform {

// Reads an environment variable; none when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

// The folder, created when missing; none without a home folder.
std::optional<std::filesystem::path> download_dir(const EnvLookup& env = process_environment());

// The download entry of a "user-dirs.dirs" text with "$HOME" expanded; none
// when the text has no usable entry (absent, empty, or not an absolute path).
std::optional<std::filesystem::path> download_entry(std::string_view text, const std::filesystem::path& home);

}  // namespace qorvat::platform
