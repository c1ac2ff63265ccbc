/*
 * Checks how a blob is cut into chunks, how its manifest is written and read, and how the missing
 * chunks are named. Manifests are built with a free choice of total, chunk size and count, so
 * contradictory ones can be tried. What the reader accepts must serialise back to the same bytes.
 */
#include "qorvat/attachments/blob_geometry.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"

namespace qorvat::attachments {
namespace {

using base::testing::filled;

TEST(BlobGeometry, ChunksAreCutAt262144Bytes) {
  struct Case {
    std::uint64_t total;
    std::uint64_t count;
    std::size_t last_length;
  };
  // Two full chunks of 600,000 take 524,288 bytes and leave 75,712. The largest total is exactly
  // 1024 full chunks, and an empty blob has none.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{262'144, 1, 262'144}, Case{262'145, 2, 1},
                       Case{600'000, 3, 75'712}, Case{kMaxBlobTotal, 1024, 262'144}}) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(chunk_count(c.total), c.count);
    if (c.count == 0) continue;
    const ChunkSpan last = chunk_span(c.total, c.count - 1);
    EXPECT_EQ(last.offset, (c.count - 1) * kChunkSize);
    EXPECT_EQ(last.length, c.last_length);
    EXPECT_EQ(chunk_span(c.total, c.count).length, 0u);  // past the end: nothing
  }
}

// The count is not derived from the total, so callers can make the two disagree. Each hash is
// filled with its index plus one, which wraps after 255.
BlobManifest manifest_of(std::uint64_t total, std::uint32_t chunk_size, std::size_t count) {
  BlobManifest m;
  m.total_size = total;
  m.chunk_size = chunk_size;
  for (std::size_t i = 0; i < count; ++i) m.chunk_hashes.push_back(filled(static_cast<std::uint8_t>(i + 1)));
  return m;
}

TEST(BlobGeometry, ManifestBytesAreLittleEndian) {
  const auto bytes = manifest_bytes(manifest_of(262'145, kChunkSize, 2));
  // A head of 16 bytes (total 8, chunk size 4, count 4) and two hashes of 32.
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(base::Bytes(bytes.begin(), bytes.begin() + 16),
            (base::Bytes{0x01, 0x00, 0x04, 0, 0, 0, 0, 0, 0x00, 0x00, 0x04, 0x00, 2, 0, 0, 0}));
  EXPECT_EQ(bytes[16], 1);
  EXPECT_EQ(bytes[48], 2);
}

TEST(BlobGeometry, PeerManifestsAreCheckedBeforeUse) {
  struct Case {
    const char* what;
    base::Bytes bytes;
    std::optional<ManifestRefusal> refusal;
  };
  auto truncated = manifest_bytes(manifest_of(600'000, kChunkSize, 3));
  truncated.pop_back();
  // A head that claims a million chunks over 16 bytes: refused from the head alone.
  base::Bytes huge_count = manifest_bytes(manifest_of(0, kChunkSize, 0));
  // The count starts at byte 12, and 0x0F4240 is 1,000,000.
  huge_count[12] = 0x40;
  huge_count[13] = 0x42;
  huge_count[14] = 0x0F;
  // The order of the checks shows here. Five half-size chunks suit 600,000 bytes, so the size is
  // what gets refused; with two, the wrong count is reported first.
  const Case cases[] = {
      {"three chunks", manifest_bytes(manifest_of(600'000, kChunkSize, 3)), std::nullopt},
      {"empty blob", manifest_bytes(manifest_of(0, kChunkSize, 0)), std::nullopt},
      {"the largest total", manifest_bytes(manifest_of(kMaxBlobTotal, kChunkSize, 1024)), std::nullopt},
      {"one byte past it", manifest_bytes(manifest_of(kMaxBlobTotal + 1, kChunkSize, 1025)),
       ManifestRefusal::out_of_bounds},
      {"half-size chunks", manifest_bytes(manifest_of(600'000, 131'072, 5)), ManifestRefusal::out_of_bounds},
      {"a count that does not fit the total", manifest_bytes(manifest_of(600'000, kChunkSize, 2)),
       ManifestRefusal::malformed},
      {"a wrong count and half-size chunks", manifest_bytes(manifest_of(600'000, 131'072, 2)),
       ManifestRefusal::malformed},
      {"chunk size 0", manifest_bytes(manifest_of(0, 0, 0)), ManifestRefusal::malformed},
      {"a byte short", truncated, ManifestRefusal::malformed},
      {"a count past the bytes", huge_count, ManifestRefusal::malformed},
      {"fifteen bytes", base::Bytes(15, 0), ManifestRefusal::malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = read_peer_manifest(c.bytes);
    if (c.refusal) {
      ASSERT_FALSE(m);
      EXPECT_EQ(m.error(), *c.refusal);
    } else {
      ASSERT_TRUE(m);
      EXPECT_EQ(manifest_bytes(*m), c.bytes);
    }
  }
}

TEST(BlobGeometry, WantBitmapNamesTheChunksNotHeld) {
  std::vector<bool> held(10, true);
  // Chunk 0 is the lowest bit of the first byte. Chunks 0 and 3 give 1 + 8 = 0x09, and chunk 9 is
  // bit 1 of the second byte, 0x02.
  held[0] = held[3] = held[9] = false;
  auto want = want_bitmap(held);
  ASSERT_TRUE(want);
  EXPECT_EQ(*want, (base::Bytes{0x09, 0x02}));
  EXPECT_EQ(wanted_count(*want), 3u);
  for (std::uint64_t i = 0; i < 10; ++i) EXPECT_EQ(chunk_wanted(*want, i), !held[i]) << i;
  EXPECT_FALSE(chunk_wanted(*want, 16));  // past the bitmap
  // With nothing missing there is no bitmap at all, rather than one of zeros.
  EXPECT_FALSE(want_bitmap(std::vector<bool>(10, true)));
  EXPECT_FALSE(want_bitmap({}));
  EXPECT_EQ(want_bitmap(std::vector<bool>(8, false)), (base::Bytes{0xFF}));
}

}  // namespace
}  // namespace qorvat::attachments
