/*
 * Checks the temporary files for attachments on a real sandbox directory: how their names derive
 * from a hash, how write_private_temp creates them, and which ones sweep_attachment_temps deletes.
 * The name helpers feed the other two, since the sweep recognises leftovers by the shape of their
 * names.
 */
#include "qorvat/attachments/temp_files.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing/sandbox.hpp"

namespace qorvat::attachments {
namespace {

namespace fs = std::filesystem;

class TempFiles : public base::testing::SandboxTest {};

// Counts up from `first`, so each byte differs from its neighbours and a name shows which bytes it
// used: 0xA0 gives a0 to a7, the first eight of 32.
std::array<std::uint8_t, 32> hash_starting_at(std::uint8_t first) {
  std::array<std::uint8_t, 32> h{};
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(first + i);
  return h;
}

TEST_F(TempFiles, Names) {
  EXPECT_EQ(attach_raw_name(hash_starting_at(0xA0)), "attach-raw-a0a1a2a3a4a5a6a7.tmp");
  EXPECT_EQ(attach_view_name(hash_starting_at(0x01), "jpg"), "attach-view-0102030405060708.jpg");
}

TEST_F(TempFiles, AFileOnlyItsOwnerCanRead) {
  const mode_t old_mask = ::umask(0);  // a lax mask must not widen the file
  const auto path = write_private_temp(root(), attach_raw_name(hash_starting_at(1)), base::Bytes{1, 2, 3});
  ::umask(old_mask);
  // The mask belongs to the whole process and is put back before this line, because a failed
  // ASSERT returns at once and would leave it at 0.
  ASSERT_TRUE(path) << path.error();
  struct stat st{};
  // lstat reports on the path itself, so a link left there could not pass with its target's mode.
  ASSERT_EQ(::lstat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(fs::file_size(*path), 3u);
  // A leftover of the same name is replaced.
  ASSERT_TRUE(write_private_temp(root(), attach_raw_name(hash_starting_at(1)), base::Bytes{4}));
  EXPECT_EQ(fs::file_size(*path), 1u);
}

TEST_F(TempFiles, ALinkInItsPlaceIsNeverFollowed) {
  const fs::path target = root() / "target";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // write is tried.
  std::ofstream(target) << "keep";
  const std::string name = attach_view_name(hash_starting_at(2), "png");
  fs::create_symlink(target, root() / name);
  const auto path = write_private_temp(root(), name, base::Bytes{1, 2, 3});
  // Unlike a plain leftover, which is replaced, a link under the name makes the write fail.
  EXPECT_FALSE(path);
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  // A missing directory is an error and is not created.
  EXPECT_FALSE(write_private_temp(root() / "missing", name, base::Bytes{1}));
}

TEST_F(TempFiles, TheSweepRemovesOnlyLeftovers) {
  const fs::path dir = root() / "run";
  fs::create_directory(dir);
  // Only the first two names have the full shape. The others have too few hex digits, another
  // prefix or no extension, and must survive.
  for (const std::string name : {attach_raw_name(hash_starting_at(3)), attach_view_name(hash_starting_at(4), "jpg"),
                                 std::string("attach-raw-0123.tmp"), std::string("wavespool-0000000000000000.tmp"),
                                 std::string("qorvat.lock"), std::string("attach-view-0102030405060708")}) {
    std::ofstream(dir / name) << "x";
  }
  const fs::path outside = root() / "outside";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, dir / attach_raw_name(hash_starting_at(5)));
  // Two files and the link make three. The link itself is removed while its target outside the
  // directory stays.
  EXPECT_EQ(sweep_attachment_temps(dir), 3u);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order.
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{"attach-raw-0123.tmp", "attach-view-0102030405060708", "qorvat.lock",
                                            "wavespool-0000000000000000.tmp"}));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(sweep_attachment_temps(root() / "absent"), 0u);
}

}  // namespace
}  // namespace qorvat::attachments
