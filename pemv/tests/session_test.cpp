#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"
#include "pemv/session.hpp"

namespace pemv {
namespace {

namespace fs = std::filesystem;

SessionSecret secret_of(std::uint8_t seed) {
  SessionSecret s;
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < 32; ++i) s.parts[p][i] = static_cast<std::uint8_t>(seed + 32 * p + i);
  }
  return s;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class Session : public base::testing::SandboxTest {
 protected:
  fs::path file() const { return root() / "runtime" / "pemv" / "session"; }
};

TEST_F(Session, PathFollowsRuntimeFolderThenUserNames) {
  struct Case {
    const char* runtime;  // nullptr: unset
    const char* user;
    const char* username;
    const char* expected;  // relative to the sandbox, "R" runtime, "T" temporary
  };
  const Case cases[] = {
      {"R", "u1", "u2", "R/pemv/session"},
      {"", "user7", nullptr, "T/pemv-user7/pemv/session"},
      {nullptr, "user7", "u2", "T/pemv-user7/pemv/session"},
      {nullptr, nullptr, "u2", "T/pemv-u2/pemv/session"},
      {nullptr, nullptr, nullptr, "T/pemv-user/pemv/session"},
      {nullptr, "", "u2", "T/pemv-/pemv/session"},      // an empty value counts as set
      {nullptr, "\xff\xfe", "u2", "T/pemv-u2/pemv/session"},  // not UTF-8
  };
  for (const auto& c : cases) {
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    set("XDG_RUNTIME_DIR", c.runtime ? (c.runtime[0] == 'R' ? (root() / "runtime").c_str() : c.runtime) : nullptr);
    set("USER", c.user);
    set("USERNAME", c.username);
    std::string want = c.expected;
    want = (want[0] == 'R' ? (root() / "runtime").string() : (root() / "tmp").string()) + want.substr(1);
    EXPECT_EQ(session_runtime_dir(), fs::path(want)) << c.expected;
  }
}

TEST_F(Session, SealThenOpenGivesTheSecretBack) {
  EXPECT_FALSE(open_session());
  ASSERT_TRUE(seal_session(secret_of(1)));
  EXPECT_EQ(open_session(), secret_of(1));
  const std::string stored = read_file(file());
  ASSERT_EQ(stored.size(), 96u);
  EXPECT_EQ(static_cast<std::uint8_t>(stored[0]), 1);
  EXPECT_EQ(static_cast<std::uint8_t>(stored[95]), 96);

  ASSERT_TRUE(seal_session(secret_of(7)));  // the last seal wins
  EXPECT_EQ(open_session(), secret_of(7));
  // Nothing is left beside the file.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file().parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(Session, OnlyExactlyNinetySixBytesReadAsASession) {
  ASSERT_TRUE(seal_session(secret_of(3)));
  for (std::size_t size : {0u, 95u, 97u}) {
    write_file(file(), std::string(size, 'x'));
    EXPECT_FALSE(open_session()) << size;
  }
  ASSERT_TRUE(seal_session(secret_of(3)));
  EXPECT_EQ(read_file(file()).size(), 96u);
  EXPECT_EQ(open_session(), secret_of(3));
}

TEST_F(Session, ForgetRemovesTheFileAndIgnoresAMissingOne) {
  forget_session();  // nothing there: nothing happens
  ASSERT_TRUE(seal_session(secret_of(2)));
  forget_session();
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(open_session());
  forget_session();
}

TEST_F(Session, TemporaryFolderFallbackIsPrivateAtEveryLevel) {
  unsetenv("XDG_RUNTIME_DIR");
  const mode_t old_mask = ::umask(0);  // the folders must not depend on the mask
  auto sealed = seal_session(secret_of(4));
  ::umask(old_mask);
  ASSERT_TRUE(sealed) << sealed.error();
  const fs::path outer = root() / "tmp" / "pemv-qorvat-test";
  EXPECT_EQ(mode_of(outer), 0700u);
  EXPECT_EQ(mode_of(outer / "pemv"), 0700u);
  EXPECT_EQ(mode_of(outer / "pemv" / "session"), 0600u);
  EXPECT_EQ(open_session(), secret_of(4));
}

TEST_F(Session, ExistingLooseFileAndFolderOfOursAreMadePrivate) {
  fs::create_directories(file().parent_path());
  fs::permissions(file().parent_path(), fs::perms(0755));
  write_file(file(), std::string(96, 'a'));
  fs::permissions(file(), fs::perms(0644));
  ASSERT_TRUE(seal_session(secret_of(5)));
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(mode_of(file().parent_path()), 0700u);
  EXPECT_EQ(open_session(), secret_of(5));
}

TEST_F(Session, ALinkAtTheFileIsReplacedNotFollowed) {
  fs::create_directories(file().parent_path());
  const fs::path target = root() / "elsewhere";
  write_file(target, "keep me");
  fs::create_symlink(target, file());
  EXPECT_FALSE(open_session());  // a link is never read through
  ASSERT_TRUE(seal_session(secret_of(6)));
  EXPECT_EQ(read_file(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(file()));
  EXPECT_EQ(open_session(), secret_of(6));
}

TEST_F(Session, ALinkedFolderIsRefused) {
  const fs::path target = root() / "planted";
  fs::create_directories(target);
  fs::create_symlink(target, root() / "runtime" / "pemv");
  write_file(target / "session", std::string(96, 'p'));
  EXPECT_FALSE(open_session());  // a planted secret is not picked up
  auto sealed = seal_session(secret_of(8));
  ASSERT_FALSE(sealed);
  EXPECT_NE(sealed.error().find("is a link or not a folder"), std::string::npos) << sealed.error();
  EXPECT_EQ(read_file(target / "session"), std::string(96, 'p'));
}

TEST_F(Session, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a folder to another user";
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path outer = root() / "tmp" / "pemv-qorvat-test";
  fs::create_directories(outer / "pemv");
  write_file(outer / "pemv" / "session", std::string(96, 'f'));
  ASSERT_EQ(::chown(outer.c_str(), 4242, 4242), 0);
  EXPECT_FALSE(open_session());
  auto sealed = seal_session(secret_of(9));
  ASSERT_FALSE(sealed);
  EXPECT_NE(sealed.error().find("belongs to another user"), std::string::npos) << sealed.error();
  EXPECT_EQ(read_file(outer / "pemv" / "session"), std::string(96, 'f'));
}

TEST_F(Session, AFileOfAnotherUserIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  ASSERT_TRUE(seal_session(secret_of(10)));
  ASSERT_EQ(::chown(file().c_str(), 4242, 4242), 0);
  EXPECT_FALSE(open_session());
}

// A crash at any step of a seal, then any power loss: the session opens as the
// earlier secret or the new one (or none, when there was none), and the file is
// never cut short; a seal that finished opens as the new secret.
TEST_F(Session, ACrashWhileSealingLeavesTheOldOrTheNewSessionWhole) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier session" : "no earlier session");
    base::testing::for_each_crash(
        [&] {
          forget_session();
          if (earlier) {
            ASSERT_TRUE(seal_session(secret_of(1)));
          }
        },
        [&](base::FileSystem& files) { (void)seal_session(secret_of(2), files); },
        [&](const base::testing::CrashRun& run) {
          const auto now = open_session();
          EXPECT_TRUE(now == secret_of(2) || (earlier ? now == secret_of(1) : !now));
          EXPECT_TRUE(!fs::exists(file()) || read_file(file()).size() == 96u);
          if (!run.crashed) {
            EXPECT_EQ(now, secret_of(2));
          }
        });
  }
}

// Each step of a seal failing in turn (a failed write, a failed sync, ...): the
// seal reports it and the earlier session stays, with nothing left beside it.
TEST_F(Session, AFailedStepWhileSealingIsReportedAndKeepsTheOldSession) {
  base::testing::for_each_failure(
      [&] { ASSERT_TRUE(seal_session(secret_of(1))); },
      [&](base::FileSystem& files) {
        auto sealed = seal_session(secret_of(2), files);
        if (!sealed) {
          EXPECT_TRUE(sealed.error().starts_with("pemv: ")) << sealed.error();
        }
        return sealed.has_value();
      },
      [&](const base::testing::FailureRun& run) {
        if (run.succeeded) {
          EXPECT_EQ(open_session(), secret_of(2));
          return;
        }
        EXPECT_TRUE(run.failed);
        EXPECT_EQ(open_session(), secret_of(1));
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(file().parent_path())) ++entries;
        EXPECT_EQ(entries, 1u);
      });
}

}  // namespace
}  // namespace pemv
