/*
 * Drops files on read_dropped_file and checks what it reports and what ends up in the vault. A job
 * hashes the file, hands its path to a DroppedFileStore and sends a DroppedFileResult through a
 * channel only if that worked. The fixture's drop() runs one job and returns the result, or
 * nothing when none was sent. Some tests use the store backed by the vault, others replace its
 * callbacks to bring about a failure at a chosen moment.
 */
#include "qorvat/attachments/dropped_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "primitives/blake3.hpp"
#include "qorvat/attachments/blob_access.hpp"
#include "vault_fixture.hpp"

namespace qorvat::attachments {
namespace {

namespace fs = std::filesystem;

class DroppedFile : public testing::VaultTest {
 protected:
  fs::path write(const std::string& name, const base::Bytes& bytes) {
    const fs::path p = root() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  static base::Bytes random_bytes(std::size_t n, unsigned seed_value) {
    // A fixed seed gives the same bytes on each run, while different seeds keep the cases from
    // sharing a content hash.
    std::mt19937 rng(seed_value);
    base::Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
  }
  // Runs the job on the calling thread and polls once without waiting, so the job has to send
  // before it returns. The wake callback refers to a local counter, which also relies on the job
  // being finished by then.
  std::optional<DroppedFileResult> drop(const fs::path& path, DroppedFileStore store) {
    auto [tx, rx] = base::channel<DroppedFileResult>();
    int woken = 0;
    read_dropped_file(DroppedFileJob{std::move(tx), path, path.filename().string(), std::move(store), sibling,
                                     [&woken] { ++woken; }});
    auto got = rx.try_recv();
    // The wake-up and the result go together: one wake for a result, none when nothing was sent.
    EXPECT_EQ(woken, got ? 1 : 0);
    if (!got) return std::nullopt;
    return std::move(*got);
  }
  std::optional<DroppedFileResult> drop(const fs::path& path) { return drop(path, vault_dropped_file_store(services(), seed)); }

  types::Hash32 sibling{0xAB};
};

TEST_F(DroppedFile, FilesAreHashedStoredAndAnnouncedOnce) {
  struct Case {
    const char* name;
    base::Bytes bytes;
    bool single;
    std::size_t chunks;
  };
  // The 600,000 bytes must make three chunks, which puts a fixed chunk size between 200,000 and
  // 299,999 bytes. An empty file still counts as one chunk.
  const Case cases[] = {
      {"small", random_bytes(1000, 1), true, 1},
      {"chunked", random_bytes(600'000, 2), false, 3},
      {"empty", {}, true, 1},
  };
  const BlobAccess blobs = vault_blob_access(services(), seed);
  for (const Case& c : cases) {
    const fs::path path = write(c.name, c.bytes);
    const auto first = drop(path);
    ASSERT_TRUE(first) << c.name;
    EXPECT_EQ(first->sibling, sibling);
    EXPECT_EQ(first->name, c.name);
    EXPECT_EQ(first->content_hash, primitives::blake3(c.bytes)) << c.name;
    EXPECT_EQ(first->single, c.single) << c.name;
    EXPECT_EQ(first->chunk_hashes.size(), c.chunks) << c.name;
    // A file stored whole has itself as its only chunk, so both hashes are the same.
    if (c.single) EXPECT_EQ(first->chunk_hashes.front(), first->content_hash) << c.name;
    EXPECT_EQ(first->size, c.bytes.size()) << c.name;
    EXPECT_FALSE(first->already_stored) << c.name;
    EXPECT_EQ(blobs.load(first->content_hash), c.bytes) << c.name;
    // A second drop of the same content still gives a result, now marked as already stored.
    const auto again = drop(path);
    ASSERT_TRUE(again) << c.name;
    EXPECT_TRUE(again->already_stored) << c.name;
  }
}

TEST_F(DroppedFile, AFileChangedBetweenTheReadsIsNotAnnounced) {
  const fs::path path = write("moving.bin", random_bytes(5000, 3));
  DroppedFileStore store = vault_dropped_file_store(services(), seed);
  // A copy is needed: the member is replaced next, and a wrapper calling it through the store
  // would call itself.
  auto real = store.store_file;
  // Another program writes to the file between the hashing read and the store's.
  store.store_file = [&, real](const fs::path& p) {
    // The four added bytes reach the disk before the real store reads, so what it stores no longer
    // matches the hash taken first, and no result may be sent.
    std::ofstream(p, std::ios::binary | std::ios::app) << "more";
    return real(p);
  };
  EXPECT_FALSE(drop(path, store));
}

TEST_F(DroppedFile, AnUnreadablePathLeavesTheStoreAlone) {
  int asked = 0;
  // Both callbacks count their calls, so the final zero shows that neither was reached for these
  // paths.
  DroppedFileStore store{[&](const types::Hash32&) { return ++asked, false; },
                         [&](const fs::path&) -> std::expected<StoredFile, std::string> {
                           ++asked;
                           return StoredFile{};
                         }};
  EXPECT_FALSE(drop(root() / "missing.bin", store));
  EXPECT_FALSE(drop(root(), store));  // a folder reads as an error
  const fs::path fifo = root() / "pipe";
  // Opening a pipe for reading blocks until a writer comes, and there is none here; a job that
  // simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(drop(fifo, store));  // refused, not waited on
  EXPECT_EQ(asked, 0);
  // A store that refuses sends nothing either.
  store.store_file = [](const fs::path&) -> std::expected<StoredFile, std::string> {
    return std::unexpected(std::string("blob: vault unavailable"));
  };
  // This file is readable, so the failure can only come from the store.
  EXPECT_FALSE(drop(write("a.bin", {1, 2, 3}), store));
}

TEST_F(DroppedFile, TheVaultAccessOfTheJobs) {
  const BlobAccess blobs = vault_blob_access(services(), seed);
  const base::Bytes bytes = random_bytes(300'000, 4);
  const types::Hash32 hash = primitives::blake3(bytes);
  EXPECT_FALSE(blobs.load(hash));
  const auto saved = blobs.save(hash, bytes);
  ASSERT_TRUE(saved) << saved.error();
  // Two layers: the outer value says the save worked, the inner one is the manifest, present
  // because 300,000 bytes need more than one chunk.
  ASSERT_TRUE(*saved);  // chunked: its manifest
  EXPECT_EQ((*saved)->total_size, bytes.size());
  EXPECT_EQ(blobs.load(hash), bytes);
  const base::Bytes head = {1, 2, 3};
  ASSERT_TRUE(blobs.save_single(primitives::blake3(head), head));
  EXPECT_EQ(blobs.load(primitives::blake3(head)), head);
}

}  // namespace
}  // namespace qorvat::attachments
