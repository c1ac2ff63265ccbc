#pragma once
// The user's home folder as the system's user database records it.

#include <filesystem>
#include <optional>

namespace qorvat::platform {

// The home folder of this process's user (getpwuid_r), none when the database
// has no entry or the entry names none.
std::optional<std::filesystem::path> user_home_dir();

}  // namespace qorvat::platform
