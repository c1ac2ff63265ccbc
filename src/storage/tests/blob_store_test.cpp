/*
 * Runs the blob store against an in-memory vault, saving random content and then checking it from
 * several sides: through the verified load, as the plain entries behind it, and through the census
 * state. Content longer than one chunk is stored as a manifest plus chunks, and a chunk lives
 * under the same kind of key as a whole blob, so the tests look both up by hash in one way. Damage
 * is staged by writing over or deleting entries through the vault, behind the back of the save
 * functions. The last tests follow deletion, where a chunk has to outlive one blob as long as
 * another still uses it.
 */
#include <gtest/gtest.h>

#include "blob_testing.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::storage {
namespace {

using testing::fresh_bytes;
using testing::hash_of;

class BlobStore : public testing::BlobVaultTest {
 protected:
  // The value() strips the outcome of the read, so what is left tells a missing entry (nullopt)
  // from an entry that is there but empty.
  std::optional<base::Bytes> stored_plain(const yelb::EntryKey& key) { return h.vault->get(key).value(); }
  // Asks the backing store itself instead of the vault, so it tells whether an entry exists and
  // nothing about its content.
  bool has_value(const Hash32& hash) { return store->get(*blob_vault_key(services(), hash)).has_value(); }
};

TEST_F(BlobStore, WholeUpToOneChunkThenChunkedWithAManifest) {
  // Exactly kBlobChunkSize bytes is the upper limit for a whole value; one byte more, as in the
  // next block, switches to chunks.
  const auto whole = fresh_bytes(kBlobChunkSize);
  auto r = save_blob(services(), secret, hash_of(whole), whole);
  ASSERT_TRUE(r) << r.error();
  // A successful save yields an optional manifest, and an empty one means the blob was stored
  // whole. Hence the two levels tested as `m && *m` further down.
  EXPECT_FALSE(*r);
  EXPECT_EQ(stored_plain(*blob_vault_key(services(), hash_of(whole))), whole);
  EXPECT_EQ(load_blob_verified(services(), secret, hash_of(whole)), whole);

  const auto big = fresh_bytes(kBlobChunkSize + 1);
  const Hash32 big_hash = hash_of(big);
  auto m = save_blob(services(), secret, big_hash, big);
  // The error text may be taken only when the save failed; a save that worked but gave no manifest
  // has none, so it gets its own message.
  ASSERT_TRUE(m && *m) << (m ? "stored whole" : m.error());
  const Hash32 first = hash_of(base::ByteView(big).first(kBlobChunkSize));
  const Hash32 last = hash_of(base::ByteView(big).last(1));
  // kBlobChunkSize + 1 bytes split into one full chunk and a last chunk of a single byte. Each
  // chunk is named by the hash of its own bytes.
  EXPECT_EQ(**m, (BlobManifest{{first, last}, kBlobChunkSize + 1, kBlobChunkSize}));
  EXPECT_FALSE(store->get(*blob_vault_key(services(), big_hash)));  // no whole value

  auto manifest = stored_plain(*blob_manifest_vault_key(services(), big_hash));
  ASSERT_TRUE(manifest);
  // The stored form is a 16-byte header followed by 32 bytes for each chunk hash, so two chunks
  // make 80 bytes. The header holds the total size at offset 0, the chunk size at 8 and the chunk
  // count at 12, all little-endian.
  ASSERT_EQ(manifest->size(), 16u + 64u);
  EXPECT_EQ(base::load_u64_le(manifest->data()), kBlobChunkSize + 1);
  EXPECT_EQ(base::load_u32_le(manifest->data() + 8), kBlobChunkSize);
  EXPECT_EQ(base::load_u32_le(manifest->data() + 12), 2u);
  // Chunks are stored without any framing: the last one is just the final byte of the content.
  EXPECT_EQ(stored_plain(*blob_vault_key(services(), last)), base::Bytes{big.back()});
  EXPECT_EQ(load_blob_verified(services(), secret, big_hash), big);
  EXPECT_TRUE(blob_is_chunked_complete(big_hash));

  // The empty blob is one empty value under the key of the empty string's hash.
  ASSERT_TRUE(save_blob(services(), secret, hash_of({}), {}));
  // This comparison also proves that the entry exists, since a nullopt does not equal an empty
  // byte string.
  EXPECT_EQ(stored_plain(*blob_vault_key(services(), hash_of({}))), base::Bytes{});
}

TEST_F(BlobStore, StoredManifestsAreCheckedBeforeUse) {
  const Hash32 a = testing::filled(1), b = testing::filled(2), c = testing::filled(3);
  // Builds a manifest from independent parts, so that the header can contradict itself or the
  // number of hashes that follow. The hash bytes are all 7, as decoding does not look up the
  // chunks.
  auto stored = [](std::uint64_t total, std::uint32_t chunk, std::uint32_t count, std::size_t hashes) {
    base::Bytes out(16 + 32 * hashes, 7);
    base::store_u64_le(out.data(), total);
    base::store_u32_le(out.data() + 8, chunk);
    base::store_u32_le(out.data() + 12, count);
    return out;
  };
  // The consistent case: 10 bytes in chunks of 4 are 4 + 4 + 2, so 3 chunks, and three hashes
  // really follow the header.
  EXPECT_TRUE(decode_blob_manifest(stored(10, 4, 3, 3)));
  EXPECT_FALSE(decode_blob_manifest(stored(10, 4, 3, 2)));  // count 3 in 16 + 64 bytes
  EXPECT_FALSE(decode_blob_manifest(stored(13, 4, 3, 3)));  // 13 bytes need 4 chunks
  EXPECT_FALSE(decode_blob_manifest(stored(0, 0, 0, 0)));   // chunk size 0
  // One byte short of the header, so there is not even a complete chunk count to read.
  EXPECT_FALSE(decode_blob_manifest(base::Bytes(15, 0)));
  // Three chunks can hold 600,000 bytes only while kBlobChunkSize is at least 200,000. With a
  // smaller constant this manifest would fail like the 13-byte case above, so the total has to
  // follow a change of the chunk size.
  const BlobManifest m{{a, b, c}, 600'000, kBlobChunkSize};
  EXPECT_EQ(decode_blob_manifest(encode_blob_manifest(m)), m);
}

TEST_F(BlobStore, AlteredWholeValueIsDroppedWithALogLineEvenBesideAManifest) {
  const auto bytes = fresh_bytes(1000);
  const Hash32 hash = hash_of(bytes);
  ASSERT_TRUE(save_blob(services(), secret, hash, bytes));
  // A valid chunked form of the same content exists too.
  const Hash32 chunk = hash_of(bytes);
  // The manifest names one chunk whose hash is the blob's own hash, so the chunk and the whole
  // value are the same vault entry.
  ASSERT_TRUE(save_blob_chunked(services(), secret, hash, BlobManifest{{chunk}, 1000, kBlobChunkSize}));
  auto altered = bytes;
  // One flipped bit keeps the length at 1000, which leaves the content hash as the means to notice
  // the change.
  altered[17] ^= 1;
  // Going through the vault keeps the entry readable, so the load gets as far as comparing hashes
  // instead of failing on the read.
  ASSERT_TRUE(h.vault->put(*blob_vault_key(services(), hash), altered));

  EXPECT_FALSE(load_blob_verified(services(), secret, hash));
  EXPECT_FALSE(read_whole_blob(services(), hash));
  const auto lines = logged();
  // Two reads came before, yet exactly one line is expected: the corrupt value is reported once.
  // The escaped bytes are the UTF-8 form of a dash, and the text has to match byte for byte.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "blob: content hash mismatch on load \xE2\x80\x94 corrupt blob value dropped"),
            1);
}

TEST_F(BlobStore, ChunkedLoadNeedsEveryChunkAndTheWholeHash) {
  const auto big = fresh_bytes(3 * kBlobChunkSize);
  const Hash32 hash = hash_of(big);
  auto m = save_blob(services(), secret, hash, big);
  ASSERT_TRUE(m && *m);
  // One flag for each chunk, in manifest order.
  EXPECT_EQ(held_chunks_of_manifest(services(), hash), (std::vector<bool>{true, true, true}));

  // A manifest whose chunks are all there but make other content.
  const auto other = fresh_bytes(10);
  // Files the manifest of `big` under the hash of `other`. All three chunks pass their own check,
  // so the comparison of the joined content with the requested hash is what has to reject it.
  ASSERT_TRUE(save_blob_chunked(services(), secret, hash_of(other), **m));
  EXPECT_FALSE(load_blob_verified(services(), secret, hash_of(other)));
  const auto lines = logged();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "blob: chunked content hash mismatch on load \xE2\x80\x94 dropped"),
            lines.end());

  // A chunk altered in the store fails the load as a bad chunk, with no log line of
  // a corrupt whole; put back, the blob loads again.
  const auto chunk_key = *blob_vault_key(services(), (*m)->chunk_hashes[2]);
  // Chunk 2 is the last third of the content, from 2 * kBlobChunkSize to the end.
  auto altered = base::Bytes(big.begin() + 2 * kBlobChunkSize, big.end());
  altered[99] ^= 1;
  ASSERT_TRUE(h.vault->put(chunk_key, altered));
  EXPECT_FALSE(load_blob_verified(services(), secret, hash));
  // Reads the log anew on each call, since the list taken earlier does not grow with later lines.
  const auto whole_lines = [&] {
    const auto l = logged();
    return std::count(l.begin(), l.end(), "blob: chunked content hash mismatch on load \xE2\x80\x94 dropped");
  };
  // The one line is still that of the `other` load above; the bad chunk added none.
  EXPECT_EQ(whole_lines(), 1);
  // Flipping the same bit again restores the original byte.
  altered[99] ^= 1;
  ASSERT_TRUE(h.vault->put(chunk_key, altered));
  EXPECT_EQ(load_blob_verified(services(), secret, hash), big);

  ASSERT_TRUE(h.vault->delete_entry(*blob_vault_key(services(), (*m)->chunk_hashes[1])));
  EXPECT_EQ(held_chunks_of_manifest(services(), hash), (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(load_blob_verified(services(), secret, hash));
  // Without a manifest the answer is empty, which differs from a list of chunks that are all
  // missing.
  EXPECT_FALSE(held_chunks_of_manifest(services(), hash_of(fresh_bytes(5))));  // no manifest
}

TEST_F(BlobStore, WritesWithoutAVaultFail) {
  // The blob key set up by the fixture stays, so the failure below comes from the vault and not
  // from a missing key.
  lose_vault();
  const auto bytes = fresh_bytes(10);
  auto r = save_blob(services(), secret, hash_of(bytes), bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "blob: vault unavailable");
  // To the caller of a load, a lost vault looks the same as a blob that is not there.
  EXPECT_FALSE(load_blob_verified(services(), secret, hash_of(bytes)));
}

TEST_F(BlobStore, AStorageErrorIsReportedWithItsPrefix) {
  const auto bytes = fresh_bytes(10);
  // The 1 lets one put pass before the fault strikes, so the blob's own value is what fails to be
  // written.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full", 1));  // the holder list goes in first
  auto r = save_blob(services(), secret, hash_of(bytes), bytes);
  ASSERT_FALSE(r);
  // Errors from the vault itself carry this prefix, unlike the "blob:" text for a vault that
  // cannot be had.
  EXPECT_EQ(r.error(), "Vault: disk full");
}

// Two blobs share their first chunk; a third blob is that chunk on its own.
TEST_F(BlobStore, DeletingABlobKeepsChunksOtherBlobsStillUse) {
  // The shared part has to be exactly one chunk long. Only then does the first cut fall at its end
  // in both blobs, giving them an identical first chunk and separate tails of 100 and 200 bytes.
  const auto shared = fresh_bytes(kBlobChunkSize);
  auto a = shared, b = shared;
  const auto tail_a = fresh_bytes(100), tail_b = fresh_bytes(200);
  a.insert(a.end(), tail_a.begin(), tail_a.end());
  b.insert(b.end(), tail_b.begin(), tail_b.end());
  const Hash32 ha = hash_of(a), hb = hash_of(b), hs = hash_of(shared);
  ASSERT_TRUE(save_blob(services(), secret, ha, a));
  ASSERT_TRUE(save_blob(services(), secret, hb, b));
  // Saved by itself this content is a whole value under the very key the other two use for their
  // first chunk, so that entry now has three users.
  ASSERT_TRUE(save_blob(services(), secret, hs, shared));

  delete_blob(services(), ha);
  EXPECT_FALSE(load_blob_verified(services(), secret, ha));
  EXPECT_FALSE(has_value(hash_of(tail_a)));  // used by A alone: gone
  // B still loads in full, which shows that the shared chunk survived the deletion of A.
  EXPECT_EQ(load_blob_verified(services(), secret, hb), b);
  EXPECT_EQ(probe_blob_state(services(), hb), kBlobPresent);
  EXPECT_EQ(load_blob_verified(services(), secret, hs), shared);

  delete_blob(services(), hb);
  EXPECT_EQ(load_blob_verified(services(), secret, hs), shared);  // still a blob of its own
  delete_blob(services(), hs);
  EXPECT_FALSE(has_value(hs));
  EXPECT_FALSE(has_value(hash_of(tail_b)));
  // Nothing of the three is left but nothing else was touched either.
  EXPECT_EQ(store->size(), 0u);
}

TEST_F(BlobStore, DeletingAChunkedBlobForgetsTheMarksOfWhatItRemoved) {
  const auto big = fresh_bytes(kBlobChunkSize + 50);
  const Hash32 hash = hash_of(big);
  auto m = save_blob(services(), secret, hash, big);
  ASSERT_TRUE(m && *m);
  const Hash32 tail = (*m)->chunk_hashes[1];
  // Probing the tail and the blob before the deletion leaves marks for it to forget; without them
  // the checks below would prove little.
  EXPECT_EQ(probe_blob_state(services(), tail), kBlobPresent);  // a chunk is a blob to the census
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobPresent);

  delete_blob(services(), hash);
  EXPECT_FALSE(blob_is_chunked_complete(hash));
  // blob_state reports what has been noted and does not look in the vault, so a forgotten mark
  // reads as unknown. The probes come afterwards, as they do look and settle on absent.
  EXPECT_EQ(blob_state(services(), hash), kBlobUnknown);
  EXPECT_EQ(blob_state(services(), tail), kBlobUnknown);  // not a stale "present"
  EXPECT_EQ(probe_blob_state(services(), tail), kBlobAbsent);
  EXPECT_EQ(probe_blob_state(services(), hash), kBlobAbsent);
  (void)take_pending_census();
}

}  // namespace
}  // namespace qorvat::storage
