/*
 * Checks the pure parts of start-up inside the test process, without launching the program: option
 * parsing, the data folder choice, the names of update leftovers, the build's identity and the
 * refusal text. The tests hand no state to each other. Only the data folder test changes the
 * environment, so it alone runs on the sandbox fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/testing/sandbox.hpp"
#include "qorvat/network/updates/update_files.hpp"
#include "qorvat/startup/build_info.hpp"
#include "qorvat/startup/startup.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::startup {
namespace {

namespace fs = std::filesystem;

TEST(Options, PresentOnlyWhenAnArgumentEqualsThemExactly) {
  struct Case {
    std::vector<std::string_view> args;
    // The flags each row expects, in this order. A near miss such as "--lifeline=1" or "test-panic
    // " with its trailing space sets none, and a repeated option counts as given once.
    bool panic, lifeline, background;
  } cases[] = {
      {{"qorvat"}, false, false, false},
      {{"qorvat", "--background", "--lifeline"}, false, true, true},
      {{"test-panic"}, true, false, false},  // the program's own path counts
      {{"qorvat", "--Background", "--lifeline=1", "test-panic ", "-lifeline"}, false, false, false},
      {{"qorvat", "x", "--background", "--background"}, false, false, true},
  };
  for (const auto& c : cases) {
    Options o = parse_options(c.args);
    EXPECT_EQ(o.test_panic, c.panic);
    EXPECT_EQ(o.lifeline, c.lifeline);
    EXPECT_EQ(o.background, c.background);
  }
}

class DataDir : public base::testing::SandboxTest {};

TEST_F(DataDir, ConfigFolderOnlyWhenAbsoluteElseHome) {
  // Holds only while the sandbox points XDG_CONFIG_HOME at root()/config, since nothing here sets
  // it first.
  EXPECT_EQ(data_dir(), root() / "config" / "qorvat");
  // A relative value is treated like an unset one, so the folder does not depend on the working
  // directory.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(data_dir(), home() / ".config" / "qorvat");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(data_dir(), home() / ".config" / "qorvat");
}

TEST(UpdateLeftovers, ExtensionIsReplacedOrAddedAndDeletedVariantsFollow) {
  auto a = network::update_leftovers("/opt/q/qorvat");
  EXPECT_EQ(a[0], "/opt/q/qorvat.old");
  EXPECT_EQ(a[1], "/opt/q/qorvat.update-staged");
  EXPECT_EQ(a[2], "/opt/q/qorvat (deleted)");
  EXPECT_EQ(a[3], "/opt/q/qorvat (deleted).update-staged");
  EXPECT_EQ(a[4], "/opt/q/qorvat.update-partial");
  // ".bin" gives way to ".old", but " (deleted)" follows the full name, giving "qorvat.bin
  // (deleted)". Linux appends that suffix to the /proc/self/exe target once the running file is
  // unlinked.
  auto b = network::update_leftovers("/opt/q/qorvat.bin");
  EXPECT_EQ(b[0], "/opt/q/qorvat.old");
  EXPECT_EQ(b[1], "/opt/q/qorvat.update-staged");
  EXPECT_EQ(b[2], "/opt/q/qorvat.bin (deleted)");
  EXPECT_EQ(b[4], "/opt/q/qorvat.update-partial");
}

TEST(CurrentExePath, NamesThisTestProgram) {
  auto exe = network::current_exe_path();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  // Tied to the test binary's file name, so renaming that binary means changing this line.
  EXPECT_EQ(exe->filename(), "app_tests");
}

TEST(BuildInfo, VersionCommitAndTargets) {
  const BuildInfo& b = build_info();
  EXPECT_EQ(b.major, 0u);
  // A literal, so a version bump must change it here and in the description test below.
  EXPECT_EQ(b.minor, 118u);
  EXPECT_EQ(b.patch, 0u);
  EXPECT_TRUE(b.commit == "unknown" ||
              (b.commit.size() == 12 && b.commit.find_first_not_of("0123456789abcdef") == std::string::npos))
      << b.commit;
  EXPECT_EQ(b.update_target, "unsupported/unsupported");
  EXPECT_EQ(b.build_target, "linux-x86_64");
}

TEST(BuildInfo, TheFloorStampIsWhenTheBuildWasConfigured) {
  // After 2026-01-01 and not in the future.
  const std::int64_t jan_2026 = (1'767'225'600 + qxd::OrvenTime::epoch_before_unix_seconds) * qxd::OrvenTime::ticks_per_second;
  // Both sides are Orven ticks: the Unix seconds are shifted to the Orven epoch before they are
  // scaled.
  EXPECT_GT(build_info().floor_stamp, jan_2026);
  EXPECT_LE(build_info().floor_stamp, qxd::OrvenTime::now());
}

TEST(BuildInfo, DescriptionNamesVersionCommitSystemAndArchitecture) {
  EXPECT_EQ(build_description(BuildInfo{1, 2, 3, "0123456789ab", "linux/x86_64", "linux-x86_64"}),
            "v1.2.3 · 0123456789ab · linux x86_64");
  // This build's update target is "unsupported/unsupported", yet the text ends in "linux x86_64",
  // so that ending does not come from the update target.
  EXPECT_EQ(build_description(), "v0.118.0 · " + std::string(build_info().commit) + " · linux x86_64");
}

TEST(RefusalText, NamesTheDataFolder) {
  // The program test compares its output with refusal_text itself, so the literal here is what
  // pins the wording.
  EXPECT_EQ(refusal_text("/home/ana/.config/qorvat"),
            "qorvat: another instance is already running for this data dir:\n"
            "  /home/ana/.config/qorvat\n"
            "For a second instance (two-party testing) give it a data dir of its own: start it with another "
            "XDG_CONFIG_HOME (the data dir is $XDG_CONFIG_HOME/qorvat, or $HOME/.config/qorvat without an "
            "absolute XDG_CONFIG_HOME).\n");
}

}  // namespace
}  // namespace qorvat::startup
