#include "primitives/blake3_tree.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"

namespace primitives {
namespace {

base::Bytes pattern(std::size_t n) {
  base::Bytes b(n);
  std::uint32_t x = 0x2545F491;
  for (auto& v : b) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(x >> 24);
  }
  return b;
}

Blake3Digest streamed(base::ByteView data) { return Blake3().update(data).finalize(); }

// Chunk counts that are powers of two and not, a short or whole last chunk, a
// single whole chunk beside a partial one, and inputs large enough for many
// threads, each against the streaming hasher and under several thread caps.
TEST(Blake3Tree, RootMatchesTheHasher) {
  const std::size_t sizes[] = {1025, 2047, 2048, 2049, 3 * 1024, 5 * 1024 - 1, 16 * 1024 + 1, 17 * 1024,
                               64 * 1024 + 7, 1 << 20, (3 << 20) + 333};
  for (std::size_t size : sizes) {
    const base::Bytes data = pattern(size);
    const Blake3Digest want = streamed(data);
    for (unsigned threads : {1u, 2u, 3u, 0u}) {
      EXPECT_EQ(Blake3Tree(data, threads).root(), want) << size << " bytes, " << threads << " threads";
    }
    EXPECT_EQ(blake3(data), want) << size;
  }
}

// The hash after some chunks change, from the kept tree, equals a fresh hash of
// the changed input: the first chunk, a short last one, an odd last one carried up
// a level, neighbours sharing a parent, chunks far apart, an index given twice.
TEST(Blake3Tree, ChangedChunksMatchAFreshHash) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> chunks;
  };
  const Case cases[] = {
      {1025, {0}},          {1025, {1}},          {2048, {0, 1}},      {3 * 1024 + 9, {3}},
      {5 * 1024, {4}},      {7 * 1024 + 5, {2, 3}}, {7 * 1024 + 5, {0, 6, 6}}, {64 * 1024 + 7, {1, 17, 40, 64}},
      {(2 << 20) + 1, {0, 1, 999, 2048}},
  };
  for (const Case& c : cases) {
    const base::Bytes data = pattern(c.size);
    const Blake3Tree tree(data, 2);
    EXPECT_EQ(tree.root_with_changed_chunks({}), tree.root()) << c.size;
    base::Bytes changed = data;
    std::vector<Blake3ChunkChange> changes;
    for (std::size_t i : c.chunks) {
      const std::size_t at = 1024 * i;
      changed[at + (i * 37) % std::min<std::size_t>(1024, c.size - at)] ^= 0x5A;
      changes.push_back({i, base::ByteView(changed).subspan(at, std::min<std::size_t>(1024, c.size - at))});
    }
    EXPECT_EQ(tree.root_with_changed_chunks(changes), streamed(changed)) << c.size << " bytes, " << c.chunks.size();
  }
}

}  // namespace
}  // namespace primitives
