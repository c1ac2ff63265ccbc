/*
 * Makes a sandbox folder tree and points the environment into it. The root is created under the
 * current temporary folder, so a sandbox made after TMPDIR was redirected nests inside the earlier
 * one.
 */
#include "base/testing/sandbox_root.hpp"

#include <cstdlib>
#include <random>
#include <string>

namespace base::testing {

std::filesystem::path make_sandbox_root() {
  std::random_device rd;
  const std::filesystem::path base_tmp = std::filesystem::temp_directory_path();
  // Two random numbers in the name keep test processes running side by side apart.
  std::filesystem::path root = base_tmp / ("qorvat-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(root);
  for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"}) {
    std::filesystem::create_directories(root / sub);
  }
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
  return root;
}

// Changes the whole process's environment, overwriting existing values; the folders must already
// exist for later users of them.
void point_environment_at(const std::filesystem::path& root) {
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  setenv("USER", "qorvat-test", 1);
  setenv("USERNAME", "qorvat-test", 1);
}

}  // namespace base::testing
