// The host's receive spool of a pigeon: the slot arithmetic, the file's name
// and private folder, opening twice, a name that comes late, resuming after a
// restart, a stale spool of another pigeon under the same name, and links
// planted where the spool goes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/storage/spool.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"

namespace qorvat::app::sync {
namespace {

namespace fs = std::filesystem;
using base::testing::filled;

PigeonHash pigeon_hash_of(std::uint8_t v) { return filled(v); }

class PigeonSpoolTest : public base::testing::SandboxTest {
 protected:
  fs::path folder() const { return root() / "runtime" / "qorvat" / "pigeons"; }
  std::expected<SpoolOpened, std::string> open(const PigeonHash& h, std::string_view name, std::uint64_t size) {
    return open_pigeon_spool(spools, folder(), h, name, size, key, filled(0xD1));
  }
  // Fills slot `i` of the spool file of `h` as a received chunk would.
  void fill_slot(const PigeonHash& h, std::size_t i) {
    PigeonSpool& s = spools.at(h);
    base::Bytes bytes(static_cast<std::size_t>(s.layout.sizes[i]), 0x5A);
    ASSERT_EQ(::pwrite(s.file.get(), bytes.data(), bytes.size(), static_cast<off_t>(s.layout.offsets[i])),
              static_cast<ssize_t>(bytes.size()));
  }

  PigeonSpools spools;
  base::Secret<32> key{filled(0xF1)};
};

TEST_F(PigeonSpoolTest, SlotsAreTheBlobsChunksEachFortyBytesLongerSealed) {
  EXPECT_EQ(pigeon_slot_lengths(600'000), (std::vector<std::uint64_t>{262'184, 262'184, 75'752}));
  EXPECT_EQ(pigeon_slot_lengths(1'000), (std::vector<std::uint64_t>{1'040}));
  EXPECT_EQ(pigeon_slot_lengths(262'144), (std::vector<std::uint64_t>{262'184}));
}

TEST_F(PigeonSpoolTest, TheSpoolIsNamedByTheHashsFirstEightBytesInAPrivateFolder) {
  PigeonHash h{};
  const std::uint8_t head[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71};
  std::copy(std::begin(head), std::end(head), h.begin());
  EXPECT_EQ(pigeon_spool_name(h), "pigeon-0a1b2c3d4e5f6071.spool");
  auto folder_path = pigeon_spool_folder();
  ASSERT_TRUE(folder_path) << folder_path.error();
  EXPECT_EQ(*folder_path, folder());

  auto opened = open(h, "notes.txt", 600'000);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, (SpoolOpened{0, 3, false}));
  EXPECT_TRUE(fs::exists(folder() / "pigeon-0a1b2c3d4e5f6071.spool"));
  struct stat st {};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder() / "pigeon-0a1b2c3d4e5f6071.spool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "the spool is the user's alone";
}

TEST_F(PigeonSpoolTest, ASecondOpenInOneRunGivesTheSameCountsAndALateNameOnce) {
  ASSERT_TRUE(open(pigeon_hash_of(1), "", 5 * 262'144));
  fill_slot(pigeon_hash_of(1), 0);
  // Not read from disk again: the entry's counts stand.
  auto again = open(pigeon_hash_of(1), "", 5 * 262'144);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, (SpoolOpened{0, 5, false}));
  EXPECT_EQ(spools.at(pigeon_hash_of(1)).reg.name, "");
  ASSERT_TRUE(open(pigeon_hash_of(1), "late.bin", 5 * 262'144));
  EXPECT_EQ(spools.at(pigeon_hash_of(1)).reg.name, "late.bin");
  ASSERT_TRUE(open(pigeon_hash_of(1), "other.bin", 5 * 262'144));
  EXPECT_EQ(spools.at(pigeon_hash_of(1)).reg.name, "late.bin") << "the first name kept";
}

TEST_F(PigeonSpoolTest, AfterARestartASpoolResumesWithWhatItHeld) {
  struct Case {
    const char* what;
    std::vector<std::size_t> filled;
    SpoolOpened want;
  };
  const std::vector<Case> cases = {{"two of five held", {1, 3}, {2, 5, true}}, {"none held", {}, {0, 5, false}}};
  std::uint8_t n = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PigeonHash h = pigeon_hash_of(++n);
    ASSERT_TRUE(open(h, "resume.bin", 5 * 262'144));
    for (std::size_t i : c.filled) fill_slot(h, i);
    spools.clear();  // the next run starts with an empty table
    auto resumed = open(h, "", 5 * 262'144);
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_EQ(*resumed, c.want);
    EXPECT_EQ(spools.at(h).reg.name, "resume.bin") << "the registered name";
    EXPECT_EQ(spools.at(h).second, filled(0xD1));
  }
}

TEST_F(PigeonSpoolTest, AStaleSpoolOfAnotherPigeonUnderTheSameNameStartsAfresh) {
  PigeonHash first = pigeon_hash_of(0x33), second = pigeon_hash_of(0x33);
  second[31] = 0x99;  // the same first eight bytes
  ASSERT_TRUE(open(first, "a", 3 * 262'144));
  fill_slot(first, 0);
  fill_slot(first, 2);
  spools.clear();
  auto fresh = open(second, "b", 3 * 262'144);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(*fresh, (SpoolOpened{0, 3, false}));
  EXPECT_EQ(spools.at(second).reg.hash, second);
  // The same hash with another size is another pigeon too.
  spools.clear();
  auto resized = open(second, "b", 4 * 262'144);
  ASSERT_TRUE(resized);
  EXPECT_EQ(*resized, (SpoolOpened{0, 4, false}));
}

// A link where the folder or the spool goes is never followed; what it points
// at stays as it was.
TEST_F(PigeonSpoolTest, LinksPlantedAtTheFolderOrTheSpoolAreRefused) {
  const fs::path elsewhere = root() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(folder().parent_path());
  fs::create_directory_symlink(elsewhere, folder());
  auto through_folder = open(pigeon_hash_of(0x44), "x", 1'000);
  EXPECT_FALSE(through_folder);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(spools.empty());

  fs::remove(folder());
  fs::create_directories(folder());
  const fs::path victim = elsewhere / "victim";
  { std::ofstream(victim) << "keep me"; }
  fs::create_symlink(victim, folder() / pigeon_spool_name(pigeon_hash_of(0x44)));
  auto through_file = open(pigeon_hash_of(0x44), "x", 1'000);
  EXPECT_FALSE(through_file);
  EXPECT_EQ(fs::file_size(victim), 7u) << "the link's target was not truncated";
  EXPECT_TRUE(spools.empty());
}

}  // namespace
}  // namespace qorvat::app::sync
