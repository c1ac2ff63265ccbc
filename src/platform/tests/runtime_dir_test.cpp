/*
 * Tests which folder runtime_dir chooses and that it ends up with mode 0700. Each test shapes the
 * sandbox through environment variables and folders made beforehand, then compares the result with
 * the expected path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/testing/sandbox.hpp"
#include "qorvat/platform/runtime_dir.hpp"

namespace qorvat::platform {
namespace {

namespace fs = std::filesystem;

class RuntimeDir : public base::testing::SandboxTest {
 protected:
  // lstat does not follow links, so a link would show its own mode. The mask also keeps the
  // setuid, setgid and sticky bits, so a stray one fails the comparison.
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST_F(RuntimeDir, UnderXdgRuntimeDirCreatedPrivate) {
  auto dir = runtime_dir();
  ASSERT_TRUE(dir.has_value()) << dir.error();
  EXPECT_EQ(*dir, root() / "runtime" / "qorvat");
  EXPECT_EQ(mode(*dir), 0700u);
}

TEST_F(RuntimeDir, EmptyOrUnsetXdgFallsBackToTmpdir) {
  for (bool empty : {true, false}) {
    if (empty) {
      setenv("XDG_RUNTIME_DIR", "", 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    auto dir = runtime_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, root() / "tmp" / "qorvat");
  }
}

TEST_F(RuntimeDir, OpenSharedFolderOfOursIsClosedToOthers) {
  unsetenv("XDG_RUNTIME_DIR");
  fs::create_directories(root() / "tmp" / "qorvat");
  // Set explicitly, because the umask limits the mode create_directories gives.
  ASSERT_EQ(::chmod((root() / "tmp" / "qorvat").c_str(), 0777), 0);
  auto dir = runtime_dir();
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, root() / "tmp" / "qorvat");
  EXPECT_EQ(mode(*dir), 0700u);
}

// Another local user planted the predictable folder, or a link in its place.
TEST_F(RuntimeDir, PlantedSharedFolderIsNotUsed) {
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path planted = root() / "tmp" / "qorvat";
  const fs::path fallback = home() / ".local" / "state" / "qorvat" / "run";
  struct Plant {
    const char* what;
    // The link case comes first, so it is still checked when the second case skips the test for
    // lack of root.
    bool link;
  } plants[] = {{"link to a folder of ours", true}, {"folder of another user", false}};
  for (const auto& p : plants) {
    SCOPED_TRACE(p.what);
    // Removes a link itself and leaves its target alone.
    fs::remove_all(planted);
    if (p.link) {
      fs::create_directories(root() / "elsewhere");
      fs::create_directory_symlink(root() / "elsewhere", planted);
    } else {
      if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
      fs::create_directories(planted);
      ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);
    }
    auto dir = runtime_dir();
    ASSERT_TRUE(dir.has_value());
    // The refused folder leads to the fallback under HOME, which applies only while XDG_STATE_HOME
    // gives no absolute path.
    EXPECT_EQ(*dir, fallback);
    EXPECT_EQ(mode(fallback), 0700u);
  }
}

TEST_F(RuntimeDir, NoPrivateFolderAnywhereIsAnError) {
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("HOME");
  unsetenv("XDG_STATE_HOME");
  fs::create_directories(root() / "elsewhere");
  // The link rules out the first candidate, and without HOME and XDG_STATE_HOME there is no
  // fallback to try.
  fs::create_directory_symlink(root() / "elsewhere", root() / "tmp" / "qorvat");
  EXPECT_FALSE(runtime_dir().has_value());
}

}  // namespace
}  // namespace qorvat::platform
