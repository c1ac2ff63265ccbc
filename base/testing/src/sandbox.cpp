#include "base/testing/sandbox.hpp"

#include <cstdlib>
#include <random>

namespace base::testing {
namespace {

constexpr const char* kVars[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR",
                                 "USER",           "USERNAME"};

}  // namespace

void SandboxTest::SetUp() {
  for (const char* name : kVars) {
    const char* v = std::getenv(name);
    saved_env_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::random_device rd;
  auto base_tmp = std::filesystem::temp_directory_path();
  root_ = base_tmp / ("qorvat-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(root_);
  for (const char* sub : {"home", "config", "data", "cache", "runtime", "tmp"}) {
    std::filesystem::create_directories(root_ / sub);
  }
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  setenv("HOME", (root_ / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  setenv("USER", "qorvat-test", 1);
  setenv("USERNAME", "qorvat-test", 1);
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
