#pragma once
// The files of an in-place update: the running executable, what an update stages
// beside it and what it leaves behind, and the platform names update manifests use.

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorvat::network {

// This platform has no update builds.
inline constexpr std::string_view kUpdateOs = "unsupported";
inline constexpr std::string_view kUpdateArch = "unsupported";

// The running executable's path, with a trailing " (deleted)" removed; an error
// when it cannot be read or names no existing file.
std::expected<std::filesystem::path, std::string> current_exe_path();
// The same for the text of the executable's link.
std::expected<std::filesystem::path, std::string> exe_path_from_link(std::string link);

// Where an update is staged beside `exe`: its extension set to "update-staged"
// (added when it has none, replacing the last one when it has one).
std::filesystem::path staged_update_path(const std::filesystem::path& exe);
// Where a download is written before its hash is checked: the extension set to
// "update-partial".
std::filesystem::path partial_update_path(const std::filesystem::path& exe);

// What an earlier update can leave beside `exe`, in the order they are cleared:
// the extension set to "old", set to "update-staged", the path followed by
// " (deleted)", by " (deleted).update-staged", and the extension set to
// "update-partial".
std::array<std::filesystem::path, 5> update_leftovers(const std::filesystem::path& exe);

}  // namespace qorvat::network
