/*
 * Tests the census, which remembers for each blob hash whether the vault holds it. Asking for a
 * state answers from memory and queues a probe when nothing is known; probing asks the vault and
 * records the answer. The tests follow a hash through these steps, for whole blobs and for chunked
 * ones, which count as present only when every chunk is there. The queue is reached without the
 * fixture's services, so tests empty it to see their own hashes only.
 */
#include <gtest/gtest.h>

#include "blob_testing.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::storage {
namespace {

using testing::fresh_bytes;
using testing::hash_of;

class BlobCensus : public testing::BlobVaultTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the queue is emptied after it, so nothing it or an earlier
    // test queued shows up in this one.
    BlobVaultTest::SetUp();
    (void)take_pending_census();
  }
  // Counts the get requests the service has seen from index `from` on. Take the size of seen()
  // before the step under test and pass it here.
  std::size_t gets_since(std::size_t from) const {
    const auto seen = h.service->seen();
    std::size_t n = 0;
    for (std::size_t i = from; i < seen.size(); ++i) n += seen[i].kind == yelb::RequestKind::get;
    return n;
  }
};

TEST_F(BlobCensus, AMissQueuesOneProbeUntilTheDrainTakesIt) {
  const Hash32 a = hash_of(fresh_bytes(8)), b = hash_of(fresh_bytes(8));
  // Three misses on one hash must leave one entry in the queue, and the hashes come out in the
  // order they were first asked for.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blob_state(services(), a), kBlobUnknown);
  EXPECT_EQ(blob_state(services(), b), kBlobUnknown);
  EXPECT_EQ(take_pending_census(), (std::vector<Hash32>{a, b}));
  // Taking the queue empties it.
  EXPECT_TRUE(take_pending_census().empty());

  services().set_current_identity(std::nullopt);  // no identity's vault: nothing is queued
  EXPECT_EQ(blob_state(services(), a), kBlobUnknown);
  EXPECT_TRUE(take_pending_census().empty());
}

TEST_F(BlobCensus, ProbesRecordPresenceAndAbsence) {
  const auto bytes = fresh_bytes(100);
  const Hash32 stored = hash_of(bytes), absent = hash_of(fresh_bytes(100));
  ASSERT_TRUE(save_blob(services(), secret, stored, bytes));
  // A probe returns its answer and records it too, which the two blob_state calls after it
  // confirm.
  EXPECT_EQ(probe_blob_state(services(), stored), kBlobPresent);
  EXPECT_EQ(probe_blob_state(services(), absent), kBlobAbsent);
  EXPECT_EQ(blob_state(services(), stored), kBlobPresent);
  EXPECT_EQ(blob_state(services(), absent), kBlobAbsent);
  // Forgetting drops the remembered answer, not the blob, so the state is unknown although the
  // vault still holds it.
  forget_blob_state(stored);
  EXPECT_EQ(blob_state(services(), stored), kBlobUnknown);

  lose_vault();  // no vault: 0, and the census is left alone
  // The answer here means only that there is no vault to ask. Recording it would mark a stored
  // blob absent, so the state must still be unknown afterwards.
  EXPECT_EQ(probe_blob_state(services(), stored), kBlobAbsent);
  EXPECT_EQ(blob_state(services(), stored), kBlobUnknown);
  (void)take_pending_census();
}

TEST_F(BlobCensus, AChunkedSaveIsUnknownUntilProbedThenPresentWithoutChunkReads) {
  // Three full chunks, so the blob is saved in pieces under a manifest.
  const auto big = fresh_bytes(3 * kBlobChunkSize);
  const Hash32 hash = hash_of(big);
  ASSERT_TRUE(save_blob(services(), secret, hash, big));
  EXPECT_EQ(blob_state(services(), hash), kBlobUnknown);
  // Taken after the save, so that only the probe's own reads are counted.
  const auto before = h.service->seen().size();
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobPresent);
  EXPECT_EQ(gets_since(before), 1u);  // the whole-value presence read only
  EXPECT_EQ(blob_state(services(), hash), kBlobPresent);
}

TEST_F(BlobCensus, APartlyHeldManifestIsAbsentUntilEveryChunkArrives) {
  const auto big = fresh_bytes(2 * kBlobChunkSize);
  const Hash32 hash = hash_of(big);
  const auto first = base::ByteView(big).first(kBlobChunkSize), second = base::ByteView(big).last(kBlobChunkSize);
  const BlobManifest manifest{{hash_of(first), hash_of(second)}, big.size(), kBlobChunkSize};
  // The manifest goes in before its chunks, as when a blob arrives piece by piece.
  ASSERT_TRUE(save_blob_chunked(services(), secret, hash, manifest));
  ASSERT_TRUE(save_blob(services(), secret, manifest.chunk_hashes[0], first));
  // Knowing the manifest is not enough: one of two chunks is held, so the blob still reads as
  // absent.
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobAbsent);
  EXPECT_FALSE(blob_is_chunked_complete(hash));

  ASSERT_TRUE(save_blob(services(), secret, manifest.chunk_hashes[1], second));
  // The state changes only because the blob is probed again; the new answer replaces the recorded
  // absence.
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobPresent);
  EXPECT_TRUE(blob_is_chunked_complete(hash));
  EXPECT_EQ(load_blob_verified(services(), secret, hash), big);
}

TEST_F(BlobCensus, FullyHeldAsksTheVaultAndRecordsTheAnswer) {
  const auto whole = fresh_bytes(1000);
  ASSERT_TRUE(save_blob_single(services(), secret, hash_of(whole), whole));
  EXPECT_TRUE(blob_fully_held(services(), hash_of(whole)));
  EXPECT_EQ(blob_state(services(), hash_of(whole)), kBlobPresent);

  // Three chunks, the last of 5 bytes.
  const auto big = fresh_bytes(2 * kBlobChunkSize + 5);
  const Hash32 hash = hash_of(big);
  auto manifest = save_blob(services(), secret, hash, big);
  // Two checks: the save worked, and it produced a manifest, which a small blob would not have.
  ASSERT_TRUE(manifest && *manifest);
  // The second chunk goes missing: the blob is not whole, and the census says so.
  delete_blob(services(), hash);
  // Only the manifest and the first chunk are put back, so chunks 1 and 2 are still to come.
  ASSERT_TRUE(save_blob_chunked(services(), secret, hash, **manifest));
  ASSERT_TRUE(
      save_blob_chunk(services(), secret, (*manifest)->chunk_hashes[0], base::ByteView(big).first(kBlobChunkSize)));
  EXPECT_FALSE(blob_fully_held(services(), hash));
  EXPECT_EQ(blob_state(services(), hash), kBlobAbsent);
  EXPECT_FALSE(blob_is_chunked_complete(hash));
  // Stores the other two. For i = 2 only 5 bytes are left, so the smaller of the two lengths is
  // used.
  for (std::size_t i = 1; i < 3; ++i) {
    const std::size_t at = i * kBlobChunkSize;
    const auto chunk = base::ByteView(big).subspan(at, std::min<std::size_t>(kBlobChunkSize, big.size() - at));
    ASSERT_TRUE(save_blob_chunk(services(), secret, (*manifest)->chunk_hashes[i], chunk));
  }
  EXPECT_TRUE(blob_fully_held(services(), hash));
  EXPECT_EQ(blob_state(services(), hash), kBlobPresent);
  EXPECT_TRUE(blob_is_chunked_complete(hash));
  // A hash that was never saved is not held.
  EXPECT_FALSE(blob_fully_held(services(), hash_of(fresh_bytes(10))));
}

TEST_F(BlobCensus, NotingABlobDropsItsCachedStateAndQueuesOneProbe) {
  const auto bytes = fresh_bytes(50);
  const Hash32 hash = hash_of(bytes);
  // Leaves an absence in the census, which goes stale when the next line stores the bytes.
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobAbsent);
  ASSERT_TRUE(save_blob_chunk(services(), secret, hash, bytes));
  (void)take_pending_census();
  // Noted twice, then asked for once while unknown: the queue must still hold the hash a single
  // time.
  note_blob_key(hash);
  note_blob_key(hash);
  EXPECT_EQ(blob_state(services(), hash), kBlobUnknown);
  EXPECT_EQ(take_pending_census(), (std::vector<Hash32>{hash}));
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobPresent);
}

}  // namespace
}  // namespace qorvat::storage
