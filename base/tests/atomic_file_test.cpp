/*
 * Tests atomic file replacement, first on the real file system and then under injected faults. The
 * fixture keeps one folder in the sandbox and writes a single name, f, through either file system.
 * Crash and failure tests reset the folder, write, and compare f with the old and new bytes. The
 * last test runs a deliberately wrong write order to show that the crash model notices it.
 */
#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"

namespace base {
namespace {

namespace fs = std::filesystem;
using testing::CrashRun;
using testing::FailureRun;
using testing::FaultFileSystem;

class AtomicFile : public testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    fs::create_directories(folder());
  }
  fs::path folder() const { return root() / "files"; }

  // Opens through the real file system, so it takes no step number in a fault run. On failure it
  // returns an empty descriptor and records the failure.
  UniqueFd open_folder() {
    auto dir = posix_file_system().open_folder(folder());
    EXPECT_TRUE(dir) << dir.error().message();
    return dir ? std::move(*dir) : UniqueFd();
  }
  // An absent file is nullopt and an empty one is empty Bytes, a difference the crash test depends
  // on.
  std::optional<Bytes> contents(const std::string& name) const {
    std::ifstream in(folder() / name, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(folder() / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Deletes the folder itself, so descriptors opened on it earlier no longer reach the new one;
  // write() opens it afresh each time.
  void reset(const std::optional<Bytes>& old) {
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (old) put("f", *old);
  }

  FileResult<> write(FileSystem& files, const Bytes& bytes, Existing existing = Existing::replace) {
    UniqueFd dir = open_folder();
    return write_file_atomically(files, dir.get(), "f", bytes, {.temp_prefix = ".f."}, existing);
  }

  // The two contents differ in both length and fill, so a cut or mixed file equals neither.
  const Bytes old_bytes = Bytes(3000, 0x0D);
  const Bytes new_bytes = Bytes(5000, 0x4E);
};

TEST_F(AtomicFile, WritesAPrivateFileAndReplacesOrKeepsAnEarlierOne) {
  ASSERT_TRUE(write(posix_file_system(), old_bytes));
  EXPECT_EQ(contents("f"), old_bytes);
  struct stat st {};
  ASSERT_EQ(::stat((folder() / "f").c_str(), &st), 0);
  // The mask leaves the permission bits: the owner may read and write, everyone else nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // With keep, an existing target is an error of kind exists and its bytes stay untouched.
  auto kept = write(posix_file_system(), new_bytes, Existing::keep);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().kind, FileErrorKind::exists);
  EXPECT_EQ(contents("f"), old_bytes);

  ASSERT_TRUE(write(posix_file_system(), new_bytes));
  EXPECT_EQ(contents("f"), new_bytes);
  EXPECT_EQ(names(), std::vector<std::string>{"f"});  // no temporary file is left
}

TEST_F(AtomicFile, ReadFileTellsALongerFileAndRefusesALinkWhereItMust) {
  put("f", Bytes(32, 7));
  UniqueFd dir = open_folder();
  // One byte more than the 32 expected. A result of 32 means the file fits exactly, while 33 means
  // it is longer: the 40-byte file below fills the buffer.
  std::array<std::uint8_t, 33> buf{};
  auto got = read_file(posix_file_system(), dir.get(), "f", buf, Access::own_file);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 32u);
  put("f", Bytes(40, 7));
  EXPECT_EQ(read_file(posix_file_system(), dir.get(), "f", buf), 33u);

  fs::create_symlink(folder() / "f", folder() / "link");
  EXPECT_EQ(read_file(posix_file_system(), dir.get(), "link", buf, Access::any), 33u);
  // The same link that Access::any follows is refused for own_file. The error must not be
  // not_found, or a caller would take the file as absent and perhaps create it.
  auto refused = read_file(posix_file_system(), dir.get(), "link", buf, Access::own_file);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().kind, FileErrorKind::not_found);
  auto missing = read_file(posix_file_system(), dir.get(), "none", buf);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FileErrorKind::not_found);
}

TEST_F(AtomicFile, LengthAndSeekReadTheTailOfAFile) {
  Bytes bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  put("f", bytes);
  UniqueFd dir = open_folder();
  auto file = posix_file_system().open_read(dir.get(), "f", Access::any);
  ASSERT_TRUE(file);
  EXPECT_EQ(posix_file_system().length(file->get()), 100u);
  // From offset 90 of 100 bytes, 10 remain, so the 16-byte buffer is filled in part. Each byte
  // holds its own offset, which makes the first one 90.
  ASSERT_TRUE(posix_file_system().seek(file->get(), 90));
  std::array<std::uint8_t, 16> tail{};
  EXPECT_EQ(posix_file_system().read(file->get(), tail), 10u);
  EXPECT_EQ(tail[0], 90);
  // The largest 64-bit offset does not fit a signed file offset, so the seek has to report an
  // error.
  auto past = posix_file_system().seek(file->get(), ~std::uint64_t{0});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().step, FileStep::seek);
  auto closed = posix_file_system().length(-1);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().step, FileStep::length);
}

// A crash at any step, then any power loss: the name holds the old bytes or the
// new ones, whole; a write that finished holds the new ones.
TEST_F(AtomicFile, ACrashAtAnyStepLeavesTheOldOrTheNewFileWhole) {
  // Run both with and without an earlier file. In the first case old is nullopt, so a missing f
  // counts as the old state.
  for (const std::optional<Bytes>& old : {std::optional<Bytes>(), std::optional<Bytes>(old_bytes)}) {
    SCOPED_TRACE(old ? "over an earlier file" : "no earlier file");
    testing::for_each_crash(
        [&] { reset(old); }, [&](FileSystem& files) { (void)write(files, new_bytes); },
        [&](const CrashRun& run) {
          const auto now = contents("f");
          // Looks at f alone: a crashed run may leave its temporary file, because a removal after
          // the crash fails too.
          EXPECT_TRUE(now == old || now == new_bytes) << (now ? now->size() : 0) << " bytes";
          if (!run.crashed) {
            EXPECT_EQ(now, new_bytes);
          }
        });
  }
}

// Each step failing in turn: the call reports it and leaves the old file and no
// other, except a folder sync, which cannot undo the rename before it.
TEST_F(AtomicFile, AFailedStepReportsAnErrorAndLeavesTheOldFileAlone) {
  testing::for_each_failure(
      [&] { reset(old_bytes); }, [&](FileSystem& files) { return write(files, new_bytes).has_value(); },
      [&](const FailureRun& run) {
        // Branches on what the call reported, not on whether a step was hit, so the final run
        // without a fault is checked here as well.
        if (run.succeeded) {
          EXPECT_EQ(contents("f"), new_bytes);
        } else {
          EXPECT_EQ(contents("f"), old_bytes);
          EXPECT_EQ(names(), std::vector<std::string>{"f"});
        }
      });
  // Which steps may fail without an error: only the last one, the folder sync.
  FaultFileSystem clean;
  reset(old_bytes);
  ASSERT_TRUE(write(clean, new_bytes));
  // If the clean run counts 6 steps, steps 0 to 4 must each give an error, and step 5 is left out.
  // Adding 1 on the left avoids an unsigned wrap at a count of zero.
  for (std::size_t step = 0; step + 1 < clean.steps(); ++step) {
    reset(old_bytes);
    FaultFileSystem files;
    files.fail_step(step);
    EXPECT_FALSE(write(files, new_bytes)) << "step " << step;
  }
}

// The double itself: a writer that renames before it syncs is caught.
TEST_F(AtomicFile, TheCrashModelCatchesARenameBeforeTheSync) {
  // Collected over all runs, since many crash points leave f whole and one bad result is enough.
  bool torn = false;
  testing::for_each_crash(
      [&] { reset(old_bytes); },
      [&](FileSystem& files) {
        UniqueFd dir = open_folder();
        auto fd = files.create_new(dir.get(), ".f.tmp", FileMode::private_file);
        if (!fd || !files.write(fd->get(), new_bytes)) return;
        // The steps are create 0, write 1, rename 2, folder sync 3, file sync 4. After a crash at
        // step 4 the new name is durable but the bytes are not, so a torn loss leaves f with 2500
        // of 5000 bytes.
        if (!files.rename(dir.get(), ".f.tmp", "f", Existing::replace)) return;
        (void)files.sync_folder(dir.get());
        (void)files.sync(fd->get());
      },
      [&](const CrashRun&) {
        const auto now = contents("f");
        torn = torn || !(now == old_bytes || now == new_bytes);
      });
  // Fails if no combination damaged f, which would mean the crash tests above could not detect
  // this mistake.
  EXPECT_TRUE(torn);
}

}  // namespace
}  // namespace base
