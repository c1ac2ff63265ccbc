#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"

namespace logging {
namespace {

namespace fs = std::filesystem;

class LogFolder : public base::testing::SandboxTest {
 protected:
  fs::path expected() const { return root() / "tmp" / "qorvat-qorvat-test"; }
  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST_F(LogFolder, PrivateFolderUnderTheTemporaryFolder) {
  auto dir = log_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, expected());
  EXPECT_EQ(mode_of(*dir), 0700u);
}

TEST_F(LogFolder, UserWordFallsBackToUsernameThenShared) {
  unsetenv("USER");
  setenv("USERNAME", "other", 1);
  EXPECT_EQ(log_dir().value(), root() / "tmp" / "qorvat-other");
  setenv("USER", "bad\xff", 1);
  EXPECT_EQ(log_dir().value(), root() / "tmp" / "qorvat-other");
  unsetenv("USER");
  unsetenv("USERNAME");
  EXPECT_EQ(log_dir().value(), root() / "tmp" / "qorvat-shared");
}

TEST_F(LogFolder, ExistingFolderOfOursLosesAccessForOthers) {
  fs::create_directories(expected());
  ::chmod(expected().c_str(), 0777);
  EXPECT_EQ(log_dir().value(), expected());
  EXPECT_EQ(mode_of(expected()), 0700u);
}

// Someone else made the path first: a link, a file, a folder of another user.
TEST_F(LogFolder, PlantedPathsAreNotUsed) {
  fs::path victim = root() / "victim";
  fs::create_directories(victim);
  ::chmod(victim.c_str(), 0755);
  fs::path fallback = root() / "runtime" / "qorvat-log";

  fs::create_directory_symlink(victim, expected());
  EXPECT_EQ(log_dir().value(), fallback);
  EXPECT_EQ(mode_of(victim), 0755u);
  EXPECT_TRUE(fs::is_empty(victim));
  fs::remove(expected());

  std::ofstream(expected()) << "x";
  EXPECT_EQ(log_dir().value(), fallback);
  fs::remove(expected());

  if (::geteuid() == 0) {
    fs::create_directory(expected());
    ASSERT_EQ(::chown(expected().c_str(), 12345, 12345), 0);
    EXPECT_EQ(log_dir().value(), fallback);
  }
  EXPECT_EQ(mode_of(fallback), 0700u);
}

TEST_F(LogFolder, StateFolderWhenThereIsNoRuntimeFolder) {
  std::ofstream(expected()) << "x";
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(log_dir().value(), home() / ".local" / "state" / "qorvat");
  setenv("XDG_STATE_HOME", (root() / "state").c_str(), 1);
  EXPECT_EQ(log_dir().value(), root() / "state" / "qorvat");
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace logging

namespace logging {
namespace {

// Test processes run side by side: one that reads the log outside the sandbox
// fixture must still find only its own records, so every test process gets
// folders of its own before main, and the log folder lies inside them.
TEST(TestProcessFolders, TheLogOfATestOutsideTheFixtureIsTheProcesssOwn) {
  const char* tmp = std::getenv("TMPDIR");
  const char* home = std::getenv("HOME");
  ASSERT_NE(tmp, nullptr);
  ASSERT_NE(home, nullptr);
  const fs::path root = fs::path(tmp).parent_path();
  EXPECT_TRUE(root.filename().string().starts_with("qorvat-test-")) << root;
  EXPECT_EQ(fs::path(home).parent_path(), root);
  EXPECT_TRUE(fs::is_directory(tmp));
  auto dir = log_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(dir->parent_path(), fs::path(tmp));
}

}  // namespace
}  // namespace logging
