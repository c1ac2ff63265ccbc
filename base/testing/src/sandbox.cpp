/*
 * Gives each test a fresh root folder and an environment pointing at it, then restores the
 * variables and deletes the folder. A derived fixture that overrides SetUp must call this one
 * first.
 */
#include "base/testing/sandbox.hpp"

#include <cstdlib>

namespace base::testing {
namespace {

constexpr const char* kVars[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR",
                                 "USER",           "USERNAME"};

}  // namespace

void SandboxTest::SetUp() {
  for (const char* name : kVars) {
    const char* v = std::getenv(name);
    // Copied before the environment changes. nullopt records a variable that was not set, so that
    // TearDown removes it instead of leaving it empty.
    saved_env_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  root_ = make_sandbox_root();
  point_environment_at(root_);
}

void SandboxTest::TearDown() {
  for (auto& [name, value] : saved_env_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

}  // namespace base::testing
