#pragma once
// The files the program keeps in the user's folders, swept away when the
// device is wiped: everything inside the configuration and data folders'
// program subfolders, which stay in place, empty.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qorvat::app {

// XDG_CONFIG_HOME when absolute, else ~/.config; none without a home.
std::optional<std::filesystem::path> config_folder();
// XDG_DATA_HOME when absolute, else ~/.local/share; none without a home.
std::optional<std::filesystem::path> data_folder();

// Deletes every entry of folder/"qorvat" and folder/"Qorvat" (a folder with
// all it holds), adding one to `count` per entry deleted and logging each
// under `tag`; a missing subfolder is skipped, an entry that cannot go is
// logged and left. Nothing without a folder.
void clean_local_files(std::string_view tag, const std::optional<std::filesystem::path>& folder, std::uint64_t& count);

}  // namespace qorvat::app
