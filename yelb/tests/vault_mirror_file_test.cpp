// The mirror file as the opener finds it: a file that cannot serve as a
// second copy leaves the vault running from the primary, degraded and said
// so, and is rebuilt once it can be written; and one writer per vault.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/clock.hpp"
#include "base/format.hpp"
#include "log_capture.hpp"
#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

namespace fs = std::filesystem;
using testing::key_of;
using testing::value_of;

class VaultMirrorFileTest : public testing::VaultFilesTest {
 protected:
  // New files holding keys 0-19.
  void twenty_values() {
    fs::remove(paths().primary_file);
    fs::remove(paths().mirror_file);
    auto v = open();
    ASSERT_TRUE(v);
    fill(*v->vault, 0, 20, 5, 300);
  }
  // Keys 0-19 read back from `vault`.
  static void expect_twenty(PassVault& vault) {
    auto seen = read(vault, 20);
    ASSERT_EQ(seen.size(), 20u);
    for (const auto& [k, value] : seen) EXPECT_EQ(value, value_of(k, 300)) << k;
  }
  // The mirror file alone holds keys 0-19: the primary is moved aside while
  // the mirror is opened in its place, then put back.
  void expect_mirror_holds_twenty() {
    const fs::path aside = paths().primary_file.string() + ".aside";
    fs::rename(paths().primary_file, aside);
    fs::copy_file(paths().mirror_file, paths().primary_file);
    {
      auto v = open();
      ASSERT_TRUE(v);
      expect_twenty(*v->vault);
    }
    fs::remove(paths().primary_file);
    fs::rename(aside, paths().primary_file);
  }
};

struct MirrorFileCase {
  const char* what;
  std::function<void(const VaultPaths&)> spoil;
  std::function<void(const VaultPaths&)> mend;  // none: the open mends it itself
  bool degraded;
  const char* why;  // start of the reason the log gives
};

const MirrorFileCase kMirrorFileCases[] = {
    {"a directory",
     [](const VaultPaths& p) {
       fs::remove(p.mirror_file);
       fs::create_directory(p.mirror_file);
     },
     [](const VaultPaths& p) { fs::remove(p.mirror_file); }, true,
     "it cannot be opened for writing: Is a directory"},
    {"a hard link to the primary",
     [](const VaultPaths& p) {
       fs::remove(p.mirror_file);
       fs::create_hard_link(p.primary_file, p.mirror_file);
     },
     [](const VaultPaths& p) { fs::remove(p.mirror_file); }, true,
     "it is a link to the primary file"},
    {"a symbolic link to the primary",
     [](const VaultPaths& p) {
       fs::remove(p.mirror_file);
       fs::create_symlink(p.primary_file, p.mirror_file);
     },
     [](const VaultPaths& p) { fs::remove(p.mirror_file); }, true,
     "it is a link to the primary file"},
    {"5 bytes longer than a block multiple",
     [](const VaultPaths& p) {
       std::ofstream(p.mirror_file, std::ios::binary | std::ios::app) << "12345";
     },
     nullptr, false, ""},
    {"read-only",
     [](const VaultPaths& p) {
       fs::permissions(p.mirror_file, fs::perms::owner_read, fs::perm_options::replace);
     },
     [](const VaultPaths& p) {
       fs::permissions(p.mirror_file, fs::perms::owner_read | fs::perms::owner_write,
                       fs::perm_options::replace);
     },
     true, "it cannot be opened for writing: Permission denied"},
};

// A lost mirror file is rebuilt by the open: how far the copy came is told
// through the engine's events, kept for the vault's health and logged, and
// ends with every block it copies.
TEST_F(VaultMirrorFileTest, ALostMirrorFileIsRebuiltWithItsProgressTold) {
  twenty_values();
  fs::remove(paths().mirror_file);
  testing::LogCapture log;
  {
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->mirror_diverged);
    ASSERT_TRUE(v->repairs);
    const auto restore = v->repairs->restore();
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->file, belmistrad::VaultFile::secondary);
    EXPECT_GT(restore->total, 20u);
    EXPECT_EQ(restore->done, restore->total);
    EXPECT_EQ(log.count_starting(base::format("yelb: rebuilding the mirror vault file from the "
                                              "primary \xE2\x80\x94 {} of {} blocks copied",
                                              restore->total, restore->total)),
              1u);
    expect_twenty(*v->vault);
  }
  expect_mirror_holds_twenty();
}

TEST_F(VaultMirrorFileTest, AMirrorFileThatCannotServeNeverStopsTheVault) {
  for (const MirrorFileCase& c : kMirrorFileCases) {
    SCOPED_TRACE(c.what);
    // Permission bits do not hold back the superuser.
    if (std::string_view(c.what) == "read-only" && ::geteuid() == 0) continue;
    twenty_values();
    if (::testing::Test::HasFatalFailure()) return;
    c.spoil(paths());
    {
      testing::LogCapture log;
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
      EXPECT_EQ(v->vault->degraded(), c.degraded);
      ASSERT_TRUE(v->repairs);
      EXPECT_EQ(v->repairs->alone(), c.degraded ? std::optional(belmistrad::VaultFile::primary)
                                                : std::nullopt);
      expect_twenty(*v->vault);
      write(*v->vault, {{key_of(100), value_of(100, 300)}});
      EXPECT_EQ(log.count_starting(base::format("yelb: mirror file {} refused ({}",
                                                paths().mirror_file.string(), c.why)),
                c.degraded ? 1u : 0u);
      if (c.degraded) {
        EXPECT_EQ(log.count_starting("yelb: mirror degraded"), 1u);
      }
    }
    if (c.mend) c.mend(paths());
    {
      // Once it can be written, the mirror file is rebuilt.
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_FALSE(v->vault->degraded());
      EXPECT_EQ(v->repairs->alone(), std::nullopt);
      EXPECT_EQ(v->mirror_diverged, c.degraded);
      auto got = v->vault->lookup(key_of(100));
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, value_of(100, 300));
    }
    EXPECT_EQ(fs::file_size(paths().mirror_file) % belmistrad::kBlockSize, 0u);
    expect_mirror_holds_twenty();
  }
}

// A primary put back to an older copy whose heal from the mirror file fails
// (the platform refuses writes past a size limit) never serves: the vault
// runs from the mirror file alone and holds every value; once the primary
// can be written, the next open brings it up.
TEST_F(VaultMirrorFileTest, AnOlderPrimaryThatCannotBeHealedNeverServes) {
  twenty_values();
  const fs::path older = paths().primary_file.string() + ".older";
  fs::copy_file(paths().primary_file, older);
  {
    auto v = open();
    ASSERT_TRUE(v);
    fill(*v->vault, 20, 10, 5, 300);
  }
  fs::copy_file(older, paths().primary_file, fs::copy_options::overwrite_existing);
  const auto state = testing::file_state(paths().mirror_file);
  ASSERT_TRUE(state);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* const saved_handler = ::signal(SIGXFSZ, SIG_IGN);
  {
    // Writes at the tract's start and beyond fail.
    rlimit small = saved;
    small.rlim_cur = state->tract_start * belmistrad::kBlockSize;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::LogCapture log;
    auto v = open();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->vault->degraded());
    EXPECT_EQ(log.count_starting("yelb: the primary file is behind the mirror file and could not "
                                 "be healed"),
              1u);
    auto seen = read(*v->vault, 30);
    EXPECT_EQ(seen.size(), 30u);
  }
  ::signal(SIGXFSZ, saved_handler);
  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->vault->degraded());
  EXPECT_TRUE(v->mirror_diverged);
  v.reset();
  fs::remove(paths().mirror_file);
  auto alone = open();
  ASSERT_TRUE(alone);
  EXPECT_EQ(read(*alone->vault, 30).size(), 30u);
}

// A second opener of an open vault, in this process or another, is refused
// with an error that names the vault; the first one goes on, and once it is
// closed the vault opens again.
TEST_F(VaultMirrorFileTest, ASecondOpenerOfAnOpenVaultIsRefused) {
  twenty_values();
  auto first = open();
  ASSERT_TRUE(first);
  auto second = open_vault_engine(paths());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, YelbError::Kind::InUse);
  EXPECT_NE(second.error().text.find(paths().token), std::string::npos) << second.error().text;
  EXPECT_NE(second.error().text.find("one writer per vault"), std::string::npos);
  write(*first->vault, {{key_of(100), value_of(100, 300)}});
  expect_twenty(*first->vault);
  first.reset();
  auto again = open();
  ASSERT_TRUE(again);
  expect_twenty(*again->vault);
}

// Either file held elsewhere refuses the open: the lock is taken on both.
TEST_F(VaultMirrorFileTest, EitherFileHeldElsewhereRefusesTheOpen) {
  twenty_values();
  for (bool hold_primary : {true, false}) {
    SCOPED_TRACE(hold_primary ? "primary held" : "mirror held");
    auto held = open_block_device(hold_primary ? paths().primary_file : paths().mirror_file);
    ASSERT_TRUE(held);
    auto refused = open_vault_engine(paths());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, YelbError::Kind::InUse);
    auto busy = open_block_device(hold_primary ? paths().primary_file : paths().mirror_file);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().kind, belmistrad::VaultErrorKind::Busy);
  }
  auto v = open();
  ASSERT_TRUE(v);
  expect_twenty(*v->vault);
}

// A clock whose waits pass at once and may let a holder of the files go.
class ReleasingClock final : public base::Clock {
 public:
  Monotonic monotonic_now() override { return manual_.monotonic_now(); }
  Wall wall_now() override { return manual_.wall_now(); }
  void sleep_for(std::chrono::nanoseconds d) override {
    manual_.sleep_for(d);
    ++sleeps;
    if (sleeps == release_after && on_release) on_release();
  }
  std::chrono::nanoseconds slept() const { return manual_.slept(); }

  int sleeps = 0;
  int release_after = -1;
  std::function<void()> on_release;

 private:
  base::ManualClock manual_;
};

// A start that finds the files held (a process just killed whose lock is not
// let go yet) tries again for a while, with one line: it opens once the
// holder is gone, and reports In use when the holder stays.
TEST_F(VaultMirrorFileTest, AHeldVaultIsTriedAgainForAWhileWithOneLine) {
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "let go during the wait" : "held throughout");
    twenty_values();
    auto held = open_block_device(paths().primary_file);
    ASSERT_TRUE(held);
    ReleasingClock clock;
    if (released) {
      clock.release_after = 7;
      clock.on_release = [&] { held->reset(); };
    }
    testing::LogCapture log;
    const InUseRetry retry{&clock, std::chrono::milliseconds(3000), std::chrono::milliseconds(100)};
    auto opened = open_vault_engine(paths(), IndexRead::at_open, retry);
    EXPECT_EQ(log.count_starting("yelb: the vault " + paths().token +
                                 " is held by another process \xE2\x80\x94 trying again"),
              1u);
    if (released) {
      ASSERT_TRUE(opened) << yelb_error_fmt(opened.error());
      EXPECT_EQ(clock.sleeps, 7);
      auto v = engine_pass_vault(std::move(opened->vault));
      expect_twenty(*v);
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().kind, YelbError::Kind::InUse);
      EXPECT_EQ(clock.slept(), std::chrono::milliseconds(3000));
    }
  }
}

}  // namespace
}  // namespace yelb
