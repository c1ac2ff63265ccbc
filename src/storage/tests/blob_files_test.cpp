/*
 * Tests moving blobs between files and the vault. Imports must choose between whole and chunked
 * storage by size and skip chunks already known to be present. Exports must stay inside the chosen
 * folder, never replace a file that is there, and leave either the whole blob or nothing, whatever
 * fails on the way. The last two tests run an export through a file system that crashes or fails
 * at one step after another and check the folder after each run.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/testing/fault_file_system.hpp"
#include "blob_testing.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_files.hpp"

namespace qorvat::storage {
namespace {

namespace fs = std::filesystem;
using testing::fresh_bytes;
using testing::hash_of;

// The vault fixture plus plain file helpers. Exports go to a folder below root(), so a file that
// lands outside it can still be seen.
class BlobFiles : public testing::BlobVaultTest {
 protected:
  fs::path out() const { return root() / "exports"; }

  static base::Bytes read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return base::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void write(const fs::path& p, base::ByteView b) {
    // The stream is a temporary, so the file is closed and its bytes handed over by the end of the
    // statement.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::vector<std::string> names_in(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Saves the bytes and returns their hash. It uses EXPECT because ASSERT can't be used in a
  // function that returns a value.
  Hash32 saved(base::ByteView bytes) {
    const Hash32 hash = hash_of(bytes);
    EXPECT_TRUE(save_blob(services(), secret, hash, bytes));
    return hash;
  }
};

TEST_F(BlobFiles, ImportStoresSmallFilesWholeAndStreamsLargeOnes) {
  // An empty file, a small one, one of exactly a chunk, and one that takes three chunks.
  for (std::size_t size : {std::size_t{0}, std::size_t{1000}, kBlobChunkSize, std::size_t{600'000}}) {
    const auto bytes = fresh_bytes(size);
    const fs::path file = root() / "in.bin";
    write(file, bytes);
    auto r = save_blob_from_file(services(), secret, file);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->hash, hash_of(bytes));
    // The limit itself still counts as small: a file of exactly one chunk has no manifest.
    EXPECT_EQ(r->manifest.has_value(), size > kBlobChunkSize) << size;
    if (r->manifest) {
      EXPECT_EQ(r->manifest->chunk_hashes.size(), 3u);
      EXPECT_EQ(r->manifest->total_size, size);
    }
    EXPECT_EQ(load_blob_verified(services(), secret, r->hash), bytes) << size;
  }
  auto missing = save_blob_from_file(services(), secret, root() / "nope");
  ASSERT_FALSE(missing);
  // The message names the path and ends with the system's own text for the error.
  EXPECT_EQ(missing.error(), "blob: open " + (root() / "nope").string() + ": No such file or directory");
}

TEST_F(BlobFiles, ImportSkipsChunksTheCensusKnowsArePresent) {
  auto bytes = fresh_bytes(2 * kBlobChunkSize);
  const Hash32 first = hash_of(base::ByteView(bytes).first(kBlobChunkSize));
  ASSERT_TRUE(save_blob(services(), secret, first, base::ByteView(bytes).first(kBlobChunkSize)));
  // The skip relies on the census, so the first chunk must be recorded as present before the
  // import.
  ASSERT_EQ(probe_blob_state(services(), first), kBlobPresent);
  write(root() / "in.bin", bytes);
  // An index into the requests seen so far; only those after it belong to the import.
  const auto puts_before = h.service->seen().size();
  auto r = save_blob_from_file(services(), secret, root() / "in.bin");
  ASSERT_TRUE(r) << r.error();
  std::size_t chunk_puts = 0;
  const auto seen = h.service->seen();
  for (std::size_t i = puts_before; i < seen.size(); ++i) {
    // Counts written values longer than a chunk, which a stored full chunk is. Smaller values such
    // as the manifest drop out, and so do writes without a value.
    for (const auto& w : seen[i].writes) chunk_puts += w.value && w.value->size() > kBlobChunkSize;
  }
  EXPECT_EQ(chunk_puts, 1u);  // only the second chunk was written
  EXPECT_EQ(load_blob_verified(services(), secret, r->hash), bytes);
  (void)take_pending_census();
}

TEST_F(BlobFiles, ExportWritesWholeAndChunkedBlobs) {
  const auto small = fresh_bytes(5000), big = fresh_bytes(2 * kBlobChunkSize + 7);
  const Hash32 hs = saved(small), hb = saved(big);
  // The folder "new" does not exist yet, nor does its parent; the export has to make both.
  EXPECT_EQ(export_blob_to_file(services(), secret, hs, out() / "new", "small.bin"),
            (out() / "new" / "small.bin").string());
  EXPECT_EQ(read(out() / "new" / "small.bin"), small);
  EXPECT_EQ(export_blob_to_file(services(), secret, hb, out(), "big.bin"), (out() / "big.bin").string());
  EXPECT_EQ(read(out() / "big.bin"), big);
  // An unknown hash fails, and the listing below shows that no empty file was left under its name.
  EXPECT_FALSE(export_blob_to_file(services(), secret, hash_of(fresh_bytes(3)), out(), "absent.bin"));
  EXPECT_EQ(names_in(out()), (std::vector<std::string>{"big.bin", "new"}));
}

TEST_F(BlobFiles, AnExportThatFailsLeavesNoFileAndTouchesNoOtherFile) {
  const auto big = fresh_bytes(2 * kBlobChunkSize + 7);
  const Hash32 hash = saved(big);
  const auto manifest = load_blob_manifest(services(), hash);
  ASSERT_TRUE(manifest);
  // Removes the last chunk only, so the export can write two full chunks before it finds that the
  // blob is incomplete.
  ASSERT_TRUE(h.vault->delete_entry(*blob_vault_key(services(), manifest->chunk_hashes.back())));
  fs::create_directories(out());
  write(out() / "keep.bin", base::Bytes{1, 2, 3});

  EXPECT_FALSE(export_blob_to_file(services(), secret, hash, out(), "big.bin"));
  // The name is taken as well: a failed export must not touch the file that holds it.
  EXPECT_FALSE(export_blob_to_file(services(), secret, hash, out(), "keep.bin"));
  EXPECT_EQ(names_in(out()), std::vector<std::string>{"keep.bin"});  // no partial or temporary file
  EXPECT_EQ(read(out() / "keep.bin"), (base::Bytes{1, 2, 3}));
}

TEST_F(BlobFiles, ExportNamesStayInsideTheFolder) {
  const auto bytes = fresh_bytes(64);
  const Hash32 hash = saved(bytes);
  fs::create_directories(out());
  // A requested name and the name it should be written under, or none when the export must be
  // refused.
  struct Case {
    std::string name;
    std::optional<std::string> written;
  };
  // Only the last part of a path is kept. Names where that part is empty, "." or ".." are refused,
  // and so are names with control characters. The case with a zero byte is given its length, since
  // a plain literal would end at that byte.
  const Case cases[] = {
      {"../../escape.txt", "escape.txt"},
      {"/etc/passwd", "passwd"},
      {"nested/dir/a.txt", "a.txt"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"dir/", std::nullopt},
      {"up/..", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"line\nbreak", std::nullopt},
      {"tab\there", std::nullopt},
      {"del\x7f", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = export_blob_to_file(services(), secret, hash, out(), c.name);
    if (c.written) {
      EXPECT_EQ(r, (out() / *c.written).string()) << c.name;
    } else {
      EXPECT_FALSE(r) << c.name;
    }
  }
  // The listing proves that the refused names left nothing behind either.
  EXPECT_EQ(names_in(out()), (std::vector<std::string>{"a.txt", "escape.txt", "passwd"}));
  EXPECT_FALSE(fs::exists(root() / "escape.txt"));
}

TEST_F(BlobFiles, ATakenNameOrALinkIsNeverWrittenThrough) {
  const auto first = fresh_bytes(64), second = fresh_bytes(64), third = fresh_bytes(64);
  fs::create_directories(out());
  const fs::path outside = root() / "outside.txt";
  write(outside, base::Bytes{9, 9});
  // Opening this name for writing would follow the link and change the file outside the folder.
  fs::create_symlink(outside, out() / "link.txt");
  write(out() / "photo.jpg", base::Bytes{1});

  // A link makes its name taken just as a file does, so the export moves on to a numbered name.
  EXPECT_EQ(export_blob_to_file(services(), secret, saved(first), out(), "link.txt"),
            (out() / "link (1).txt").string());
  EXPECT_EQ(export_blob_to_file(services(), secret, saved(second), out(), "photo.jpg"),
            (out() / "photo (1).jpg").string());
  // "photo (1).jpg" now exists as well, so the number goes up. It stands before the extension,
  // which keeps the file type.
  EXPECT_EQ(export_blob_to_file(services(), secret, saved(third), out(), "photo.jpg"),
            (out() / "photo (2).jpg").string());
  EXPECT_EQ(read(outside), (base::Bytes{9, 9}));
  EXPECT_EQ(read(out() / "photo.jpg"), base::Bytes{1});
  EXPECT_EQ(read(out() / "photo (2).jpg"), third);
  // A leading dot is part of the name and is not cut off.
  EXPECT_EQ(export_file_name(".hidden"), ".hidden");
}

// A crash at any step of an export, then any power loss: a file already there
// keeps its bytes, and the export's name holds nothing or the whole blob; an
// export that finished holds the blob. Whole and chunked blobs alike.
TEST_F(BlobFiles, ACrashWhileExportingLeavesNoPartOfAFile) {
  for (std::size_t size : {std::size_t{5000}, 2 * kBlobChunkSize + 7}) {
    SCOPED_TRACE(size);
    const auto bytes = fresh_bytes(size);
    const Hash32 hash = saved(bytes);
    // The first function resets the folder, the second exports through the file system it is
    // given, and the third checks what is left after a run.
    base::testing::for_each_crash(
        [&] {
          fs::remove_all(out());
          fs::create_directories(out());
          write(out() / "photo.jpg", base::Bytes{1, 2});
        },
        [&](base::FileSystem& files) {
          (void)export_blob_to_file(services(), secret, hash, out(), "photo.jpg", files);
        },
        [&](const base::testing::CrashRun& run) {
          EXPECT_EQ(read(out() / "photo.jpg"), (base::Bytes{1, 2}));
          // photo.jpg is taken by the reset, so the export can only appear under this name.
          const fs::path exported = out() / "photo (1).jpg";
          if (fs::exists(exported)) {
            // Compared inside EXPECT_TRUE, so a mismatch doesn't print both files in full.
            EXPECT_TRUE(read(exported) == bytes);
          }
          // Without this, an export that never wrote a file would pass every check above.
          if (!run.crashed) {
            EXPECT_TRUE(fs::exists(exported));
          }
        });
  }
}

// Each step of an export failing in turn: no file appears but a whole one.
TEST_F(BlobFiles, AFailedStepWhileExportingLeavesNoFile) {
  const auto bytes = fresh_bytes(2 * kBlobChunkSize + 7);
  const Hash32 hash = saved(bytes);
  base::testing::for_each_failure(
      [&] {
        fs::remove_all(out());
        fs::create_directories(out());
      },
      [&](base::FileSystem& files) {
        // Tells the harness whether the export itself reported success, which the check below
        // reads as run.succeeded.
        return export_blob_to_file(services(), secret, hash, out(), "a.bin", files).has_value();
      },
      [&](const base::testing::FailureRun& run) {
        if (run.succeeded) {
          // Success must leave the exported file alone in the folder, with no temporary file
          // beside it.
          EXPECT_EQ(names_in(out()), std::vector<std::string>{"a.bin"});
          EXPECT_EQ(read(out() / "a.bin"), bytes);
        } else {
          // The folder was emptied before the run, so anything found here was left by the failed
          // export.
          EXPECT_TRUE(names_in(out()).empty());
        }
      });
}

}  // namespace
}  // namespace qorvat::storage
