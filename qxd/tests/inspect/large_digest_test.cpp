// Large documents are hashed on several threads; the digest is the one of the
// document with its ranges zeroed, hashed whole.

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "slots/digest.hpp"

namespace qxd {
namespace {

// Each byte takes eight middle bits of its index times a large odd number, so neighbouring bytes
// differ and a chunk hashed at the wrong place would alter the digest. For index 1 the product
// 2654435761 shifted right by 11 ends in 0xEF.
base::Bytes patterned(std::size_t n) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 11);
  return b;
}

TEST(LargeDigest, ZeroedRangesAcrossChunks) {
  const base::Bytes doc = patterned(detail::kParallelDigestBytes + 3000);
  struct Case {
    const char* what;
    detail::ZeroRanges zeros;
  };
  const std::size_t n = doc.size();
  // The third case starts at 5113, so 7 of its 32 zeroed bytes fall before the 1024-byte BLAKE3
  // chunk edge at 5120 and 25 after it.
  const Case cases[] = {
      {"none", {}},
      {"the first bytes", {{0, 32}}},
      {"across a chunk boundary", {{1024 * 5 - 7, 32}}},
      {"overlapping, in any order", {{900000, 3000}, {899000, 1500}, {5, 1}}},
      {"the last bytes", {{n - 32, 32}}},
      {"past the end", {{n - 10, 100}, {n + 5, 3}}},
      {"most of it", {{10, n - 20}}},
  };
  for (const Case& c : cases) {
    base::Bytes zeroed = doc;
    for (const detail::ZeroRange& r : c.zeros) {
      // The bound on n clips ranges as the digest must: a range of 100 bytes at n - 10 zeroes ten,
      // and one at n + 5 zeroes none.
      for (std::size_t i = r.offset; i < r.offset + r.len && i < n; ++i) zeroed[i] = 0;
    }
    const primitives::Blake3Digest want = primitives::blake3(zeroed);
    EXPECT_EQ(detail::digest_with_zeros(doc, c.zeros), want) << c.what;
  }
}

TEST(LargeDigest, TheRollingHashOfALargeDocument) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.add_section_fields("blob", {{"data", QxdType::v('z', patterned(detail::kParallelDigestBytes))}});
  const base::Bytes doc = b.build().value();
  const auto header = QxdHeader::parse(doc);
  ASSERT_TRUE(header && header->slots.rolling);
  base::Bytes zeroed = doc;
  // The digest cannot cover its own bytes, so the reference hash blanks the 32 bytes of the
  // rolling slot before hashing.
  std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(header->slots.rolling->offset), 32, std::uint8_t{0});
  const auto digest = compute_rolling_hash(doc);
  ASSERT_TRUE(digest) << digest.error();
  EXPECT_EQ(*digest, primitives::blake3(zeroed));
  const base::ByteView stored = header->rolling_hash->payload();
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), digest->begin()));
}

}  // namespace
}  // namespace qxd
