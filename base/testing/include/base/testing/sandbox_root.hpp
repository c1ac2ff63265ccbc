#pragma once
// The folders of a test sandbox: a fresh folder under the temporary folder
// that HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR
// and TMPDIR point into, with USER a test name.

#include <filesystem>

namespace base::testing {

// The fresh folder, with the subfolders the environment is pointed at (the
// runtime one private to the user).
std::filesystem::path make_sandbox_root();
// Points the variables into `root`.
void point_environment_at(const std::filesystem::path& root);

}  // namespace base::testing
