// A file the open finds lost is rebuilt while the vault serves from the other:
// reads and writes go on during the copy, the rebuilt file alone holds
// everything once it is done, and a rebuild cut short anywhere is finished by
// the next open with nothing lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "belmistrad/block_file.hpp"
#include "log_capture.hpp"
#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

namespace fs = std::filesystem;
using belmistrad::BlockDevice;
using belmistrad::BlockFile;
using belmistrad::FileError;
using testing::key_of;
using testing::value_of;

constexpr std::size_t kRowBytes = 300;

// A file that takes `cut` blocks of writes, then fails every write and sync,
// as a process killed in the middle of a rebuild leaves it.
class CutFile final : public BlockFile {
 public:
  // `left` counts down the blocks still taken; the test keeps it.
  CutFile(std::unique_ptr<BlockFile> file, std::shared_ptr<std::uint64_t> left)
      : file_(std::move(file)), left_(std::move(left)) {}
  std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> out) override {
    return file_->read_at(offset, out);
  }
  std::expected<std::size_t, FileError> write_at(std::uint64_t offset,
                                                 base::ByteView data) override {
    const std::uint64_t blocks = data.size() / belmistrad::kBlockSize;
    if (*left_ == 0 || blocks == 0) return std::unexpected(FileError("cut"));
    const std::uint64_t n = std::min(blocks, *left_);
    *left_ -= n;
    return file_->write_at(offset, data.first(static_cast<std::size_t>(n * belmistrad::kBlockSize)));
  }
  std::expected<void, FileError> sync() override {
    if (*left_ == 0) return std::unexpected(FileError("cut"));
    return file_->sync();
  }
  std::expected<void, FileError> set_length(std::uint64_t bytes) override {
    if (*left_ == 0) return std::unexpected(FileError("cut"));
    return file_->set_length(bytes);
  }
  std::expected<std::uint64_t, FileError> length() override { return file_->length(); }

 private:
  std::unique_ptr<BlockFile> file_;
  std::shared_ptr<std::uint64_t> left_;
};

class VaultRestoreTest : public testing::VaultFilesTest {
 protected:
  // New files holding keys 0 .. count - 1.
  void fresh(std::uint32_t count) {
    fs::remove(paths().primary_file);
    fs::remove(paths().mirror_file);
    auto v = open();
    ASSERT_TRUE(v);
    fill(*v->vault, 0, count, 25, kRowBytes);
  }
  static void expect_keys(PassVault& vault, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t k = first; k < first + count; ++k) {
      auto got = vault.lookup(key_of(k));
      ASSERT_TRUE(got) << got.error().message();
      ASSERT_TRUE(*got) << "key " << k;
      EXPECT_EQ(**got, value_of(k, kRowBytes)) << k;
    }
  }
  // Opens from `keep` alone, the other file moved aside and then put back.
  void expect_file_alone(const fs::path& keep, std::uint32_t count,
                         const std::vector<std::uint32_t>& extra) {
    const fs::path other = keep == paths().primary_file ? paths().mirror_file : paths().primary_file;
    const fs::path aside = other.string() + ".aside";
    fs::rename(other, aside);
    {
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
      expect_keys(*v->vault, 0, count);
      for (const std::uint32_t k : extra) expect_keys(*v->vault, k, 1);
    }
    fs::remove(other);
    fs::rename(aside, other);
  }
  static bool all_zero(const testing::BlockFileView& file) {
    for (std::uint64_t b = 0; b < file.blocks(); ++b) {
      if (file.read(b) != belmistrad::Block{}) return false;
    }
    return true;
  }
};

struct LostFile {
  const char* what;
  bool primary;  // the primary file is the one lost
};

const LostFile kLostFiles[] = {{"the mirror file", false}, {"the primary file", true}};

TEST_F(VaultRestoreTest, ReadsAndWritesAreServedWhileALostFileIsRebuilt) {
  for (const LostFile& c : kLostFiles) {
    SCOPED_TRACE(c.what);
    fresh(400);
    if (::testing::Test::HasFatalFailure()) return;
    const fs::path lost = c.primary ? paths().primary_file : paths().mirror_file;
    const fs::path whole = c.primary ? paths().mirror_file : paths().primary_file;
    fs::remove(lost);
    testing::LogCapture log;
    auto v = open(nullptr, IndexRead::in_background, Rebuild::while_serving);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->mirror_diverged);
    // The vault serves before any block of the lost file is written.
    EXPECT_TRUE(all_zero(testing::BlockFileView(lost)));
    EXPECT_TRUE(v->vault->degraded());
    expect_keys(*v->vault, 0, 400);
    settle(*v, 64);
    std::uint32_t steps = 0;
    std::vector<std::uint32_t> written;
    for (;; ++steps) {
      ASSERT_LT(steps, 100000u);
      auto done = v->vault->restore(16, unix_time_secs());
      ASSERT_TRUE(done) << done.error().message();
      if (*done) break;
      // Reads and writes between the steps.
      if (steps % 8 == 3) {
        expect_keys(*v->vault, steps % 400, 1);
        written.push_back(1000 + steps);
        write(*v->vault, {{key_of(written.back()), value_of(written.back(), kRowBytes)}});
      }
    }
    EXPECT_GT(written.size(), 1u);
    EXPECT_FALSE(v->vault->degraded());
    ASSERT_TRUE(v->repairs);
    const auto told = v->repairs->restore();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->file, c.primary ? belmistrad::VaultFile::primary
                                    : belmistrad::VaultFile::secondary);
    EXPECT_EQ(told->done, told->total);
    EXPECT_GT(log.count_starting(c.primary ? "yelb: rebuilding the primary vault file"
                                           : "yelb: rebuilding the mirror vault file"),
              1u);
    // Mirrored again: this write reaches both files.
    written.push_back(2000);
    write(*v->vault, {{key_of(2000), value_of(2000, kRowBytes)}});
    v.reset();
    // Each file alone holds everything, the writes made meanwhile too.
    expect_file_alone(lost, 400, written);
    expect_file_alone(whole, 400, written);
  }
}

TEST_F(VaultRestoreTest, ARebuildCutAtEveryHundredthBlockIsFinishedByTheNextOpen) {
  bool finished = false;
  std::uint64_t cuts = 0;
  for (std::uint64_t cut = 100; !finished; cut += 100) {
    SCOPED_TRACE(cut);
    ASSERT_LT(cut, 100000u);
    fresh(600);
    if (::testing::Test::HasFatalFailure()) return;
    fs::remove(paths().mirror_file);
    {
      auto made = open_block_device(paths().mirror_file);
      ASSERT_TRUE(made);
    }
    auto left = std::make_shared<std::uint64_t>(cut);
    std::vector<std::uint32_t> extra;
    auto open_device = [&](const fs::path& path)
        -> belmistrad::VaultResult<std::unique_ptr<BlockDevice>> {
      auto file = belmistrad::PosixBlockFile::open(path, belmistrad::PosixBlockFile::Create::no);
      if (!file) return std::unexpected(belmistrad::VaultError::io(file.error()));
      if (path != paths().mirror_file) return BlockDevice::open(std::move(*file));
      return BlockDevice::open(std::make_unique<CutFile>(std::move(*file), left));
    };
    {
      auto opened =
          open_vault_engine(paths(), open_device, IndexRead::at_open, {}, Rebuild::while_serving);
      ASSERT_TRUE(opened) << yelb_error_fmt(opened.error());
      auto v = serve(std::move(*opened));
      for (std::uint32_t step = 0;; ++step) {
        ASSERT_LT(step, 100000u);
        auto done = v.vault->restore(64, unix_time_secs());
        if (!done) break;  // cut: the vault runs on from the primary
        if (*done) {
          finished = true;
          break;
        }
        // A write while the rebuild runs, which the next open must copy too.
        if (step == 2) {
          extra.push_back(5000);
          write(*v.vault, {{key_of(5000), value_of(5000, kRowBytes)}});
        }
      }
      if (*left == 0) finished = false;
      if (!finished) {
        ++cuts;
        expect_keys(*v.vault, 0, 600);
        extra.push_back(6000);
        write(*v.vault, {{key_of(6000), value_of(6000, kRowBytes)}});
      }
    }
    if (finished) break;
    {
      // The next open finishes the rebuild: the mirror file alone holds everything.
      auto v = open(nullptr, IndexRead::in_background, Rebuild::while_serving);
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
      settle(*v, 64);
      for (std::uint32_t step = 0;; ++step) {
        ASSERT_LT(step, 100000u);
        auto done = v->vault->restore(64, unix_time_secs());
        ASSERT_TRUE(done) << done.error().message();
        if (*done) break;
      }
      EXPECT_FALSE(v->vault->degraded());
    }
    expect_file_alone(paths().mirror_file, 600, extra);
    expect_file_alone(paths().primary_file, 600, extra);
  }
  EXPECT_GT(cuts, 3u);
}

}  // namespace
}  // namespace yelb
