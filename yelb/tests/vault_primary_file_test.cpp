// The primary file as the opener finds it: a primary that cannot be opened
// for writing leaves the vault running from a whole mirror file, degraded and
// said so in one line, and is rebuilt by the next open that can write it; a
// mirror file that holds no vault never stands in for it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>

#include "base/format.hpp"
#include "belmistrad/memory_block_file.hpp"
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
      // The vault's health names the file that serves alone.
      ASSERT_TRUE(v->repairs);
      EXPECT_EQ(v->repairs->alone(), c.degraded ? std::optional(belmistrad::VaultFile::secondary)
                                                : std::nullopt);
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
      EXPECT_EQ(v->repairs->alone(), std::nullopt);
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

// A primary whose reads fail, over block files held in memory.
class UnreadablePrimaryTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    files_.primary_dir = root() / "config";
    files_.mirror_dir = root() / "data";
    files_.primary_file = files_.primary_dir / "vault.qxd";
    files_.mirror_file = files_.mirror_dir / "vault.qxd";
    files_.secret_file = files_.primary_dir / "vault.secret";
    files_.token = "vault";
  }
  std::expected<OpenedVault, YelbError> open_disks() {
    return open_vault_engine(files_, [this](const fs::path& file) {
      auto disk = file == files_.primary_file ? primary : mirror;
      return belmistrad::BlockDevice::open(std::make_unique<belmistrad::MemoryBlockFile>(disk));
    });
  }
  // Puts one value of 300 bytes and commits it.
  static void put_one(belmistrad::Vault& v, std::uint32_t n) {
    ASSERT_TRUE(v.put(key_of(n), value_of(n, 300), 1'700'000'000));
    ASSERT_TRUE(v.commit(1'700'000'001));
  }
  static void expect_values(belmistrad::Vault& v, std::initializer_list<std::uint32_t> keys) {
    for (std::uint32_t n : keys) {
      auto got = v.lookup(key_of(n));
      ASSERT_TRUE(got) << n << ": " << got.error().message();
      ASSERT_TRUE(*got) << n;
      EXPECT_EQ(**got, value_of(n, 300)) << n;
    }
  }
  const fs::path& primary_file() const { return files_.primary_file; }
  std::shared_ptr<belmistrad::MemoryDisk> primary = belmistrad::MemoryDisk::with_blocks(1024);
  std::shared_ptr<belmistrad::MemoryDisk> mirror = belmistrad::MemoryDisk::with_blocks(1024);

 private:
  VaultPaths files_;
};

// The open cannot read the primary: the mirror file serves alone, degraded
// and said so (besides the heal's own line), takes the session's writes, and
// the next open that can read the primary rebuilds it from the mirror file.
TEST_F(UnreadablePrimaryTest, AMirrorFileServesWhenThePrimaryCannotBeRead) {
  {
    auto v = open_disks();
    ASSERT_TRUE(v) << v.error().text;
    put_one(v->vault, 1);
  }
  primary->fail_reads = true;
  {
    testing::LogCapture log;
    auto v = open_disks();
    ASSERT_TRUE(v) << v.error().text;
    EXPECT_TRUE(v->vault.shape().degraded);
    EXPECT_EQ(v->values_lost, 0u);
    expect_values(v->vault, {1});
    put_one(v->vault, 2);
    EXPECT_EQ(log.count_starting("yelb: primary vault file " + primary_file().string() +
                                 " could not be read (I/O: injected read failure)"),
              1u);
    EXPECT_EQ(log.count_starting("yelb: mirror degraded"), 0u);
  }
  primary->fail_reads = false;
  {
    auto v = open_disks();
    ASSERT_TRUE(v) << v.error().text;
    EXPECT_FALSE(v->vault.shape().degraded);
    expect_values(v->vault, {1, 2});
  }
  // The primary alone holds both: the mirror file is replaced by a blank one.
  mirror = belmistrad::MemoryDisk::with_blocks(1024);
  auto v = open_disks();
  ASSERT_TRUE(v) << v.error().text;
  expect_values(v->vault, {1, 2});
}

// The primary fails during a session (its writes, syncs or reads): the mirror
// file takes over at once, degraded and said so in one line, and the next
// open that can write the primary rebuilds it from the mirror file.
TEST_F(UnreadablePrimaryTest, APrimaryThatFailsInTheSessionLeavesTheMirrorFileServing) {
  struct Case {
    const char* what;
    void (*fault)(belmistrad::MemoryDisk&);
  };
  const Case cases[] = {
      {"writes", [](belmistrad::MemoryDisk& d) { d.fail_writes_from = d.writes; }},
      {"syncs", [](belmistrad::MemoryDisk& d) { d.fail_sync = true; }},
      {"reads", [](belmistrad::MemoryDisk& d) { d.fail_reads = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    primary = belmistrad::MemoryDisk::with_blocks(1024);
    mirror = belmistrad::MemoryDisk::with_blocks(1024);
    {
      auto v = open_disks();
      ASSERT_TRUE(v) << v.error().text;
      put_one(v->vault, 1);
      testing::LogCapture log;
      c.fault(*primary);
      expect_values(v->vault, {1});
      put_one(v->vault, 2);
      put_one(v->vault, 3);
      EXPECT_TRUE(v->vault.shape().degraded);
      expect_values(v->vault, {1, 2, 3});
      EXPECT_EQ(log.count_starting("yelb: the primary vault file failed ("), 1u);
      EXPECT_EQ(log.count_starting("yelb: mirror degraded"), 0u);
    }
    *primary = belmistrad::MemoryDisk{primary->data};
    {
      auto v = open_disks();
      ASSERT_TRUE(v) << v.error().text;
      EXPECT_FALSE(v->vault.shape().degraded);
      expect_values(v->vault, {1, 2, 3});
    }
    // The primary alone holds all three: the mirror file is replaced by a
    // blank one.
    mirror = belmistrad::MemoryDisk::with_blocks(1024);
    auto v = open_disks();
    ASSERT_TRUE(v) << v.error().text;
    expect_values(v->vault, {1, 2, 3});
  }
}

}  // namespace
}  // namespace yelb
