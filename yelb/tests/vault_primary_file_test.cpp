// The primary file as the opener finds it: a primary that cannot be opened
// for writing leaves the vault running from a whole mirror file, degraded and
// said so in one line, and is rebuilt by the next open that can write it; a
// mirror file that holds no vault never stands in for it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/format.hpp"
#include "log_capture.hpp"
#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

namespace fs = std::filesystem;
using testing::key_of;
using testing::value_of;

class VaultPrimaryFileTest : public testing::VaultFilesTest {
 protected:
  // New files holding keys 0-19 of 300 bytes.
  void primary_twenty() {
    fs::remove(paths().primary_file);
    fs::remove(paths().mirror_file);
    auto v = open();
    ASSERT_TRUE(v);
    fill(*v->vault, 0, 20, 5, 300);
  }
  // Keys 0-19 and 100 read back from `vault`.
  static void expect_all(PassVault& vault) {
    auto seen = read(vault, 20);
    EXPECT_EQ(seen.size(), 20u);
    for (const auto& [k, value] : seen) EXPECT_EQ(value, value_of(k, 300)) << k;
    auto got = vault.lookup(key_of(100));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, value_of(100, 300));
  }
};

struct PrimaryFileCase {
  const char* what;
  std::function<void(const VaultPaths&)> spoil;
  std::function<void(const VaultPaths&)> mend;  // none: the open mends it itself
  const char* line;  // start of the one warn line
  bool degraded;
};

const PrimaryFileCase kPrimaryFileCases[] = {
    {"a directory",
     [](const VaultPaths& p) {
       fs::remove(p.primary_file);
       fs::create_directory(p.primary_file);
     },
     [](const VaultPaths& p) { fs::remove(p.primary_file); },
     "refused (it cannot be opened for writing: Is a directory", true},
    {"read-only",
     [](const VaultPaths& p) {
       fs::permissions(p.primary_file, fs::perms::owner_read, fs::perm_options::replace);
     },
     [](const VaultPaths& p) {
       fs::permissions(p.primary_file, fs::perms::owner_read | fs::perms::owner_write,
                       fs::perm_options::replace);
     },
     "refused (it cannot be opened for writing: Permission denied", true},
    {"a dangling link",
     [](const VaultPaths& p) {
       fs::remove(p.primary_file);
       fs::create_symlink(p.primary_dir / "gone" / "nowhere.qxd", p.primary_file);
     },
     [](const VaultPaths& p) { fs::remove(p.primary_file); },
     "refused (it cannot be opened for writing: No such file or directory", true},
    {"5 bytes longer than a block multiple",
     [](const VaultPaths& p) {
       std::ofstream(p.primary_file, std::ios::binary | std::ios::app) << "12345";
     },
     nullptr, "was not a whole number of blocks", false},
};

TEST_F(VaultPrimaryFileTest, AWholeMirrorFileServesWhenThePrimaryCannot) {
  for (const PrimaryFileCase& c : kPrimaryFileCases) {
    SCOPED_TRACE(c.what);
    // Permission bits do not hold back the superuser.
    if (std::string_view(c.what) == "read-only" && ::geteuid() == 0) continue;
    primary_twenty();
    if (::testing::Test::HasFatalFailure()) return;
    c.spoil(paths());
    {
      testing::LogCapture log;
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
      EXPECT_EQ(v->vault->degraded(), c.degraded);
      write(*v->vault, {{key_of(100), value_of(100, 300)}});
      expect_all(*v->vault);
      EXPECT_EQ(log.count_starting(base::format("yelb: primary vault file {} {}",
                                                paths().primary_file.string(), c.line)),
                1u);
      // That one line: no other warning tells of the mirror.
      EXPECT_EQ(log.count_starting("yelb: mirror"), 0u);
    }
    if (c.mend) c.mend(paths());
    {
      // Once it can be written, the primary is rebuilt from the mirror file.
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_FALSE(v->vault->degraded());
      EXPECT_EQ(v->values_lost, 0u);
      expect_all(*v->vault);
    }
    EXPECT_EQ(fs::file_size(paths().primary_file) % belmistrad::kBlockSize, 0u);
    // The primary alone holds everything: the mirror file is moved aside.
    const fs::path aside = paths().mirror_file.string() + ".aside";
    fs::rename(paths().mirror_file, aside);
    {
      auto v = open();
      ASSERT_TRUE(v);
      expect_all(*v->vault);
    }
    fs::remove(paths().mirror_file);
    fs::rename(aside, paths().mirror_file);
  }
}

// A primary that cannot be opened beside a mirror file holding no vault:
// the open fails and formats nothing.
TEST_F(VaultPrimaryFileTest, AMirrorFileWithoutAVaultNeverStandsInForThePrimary) {
  fs::remove(paths().primary_file);
  fs::remove(paths().mirror_file);
  fs::create_directories(paths().primary_file);
  std::string error;
  EXPECT_FALSE(open(&error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  ASSERT_TRUE(fs::exists(paths().mirror_file));
  std::ifstream in(paths().mirror_file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << "the mirror file was formatted";
}

}  // namespace
}  // namespace yelb
