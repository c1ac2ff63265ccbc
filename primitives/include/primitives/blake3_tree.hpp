#pragma once
// BLAKE3 of large inputs: the chunks hashed on several threads at once, and the
// tree of chaining values kept, so that the hash of the same input with a few
// chunks changed costs those chunks and their parents instead of another pass.

#include <cstddef>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"

namespace primitives {

// A chunk's new content, as long as the chunk it replaces (1024 bytes; the last
// chunk may be shorter).
struct Blake3ChunkChange {
  std::size_t index;
  base::ByteView bytes;
};

class Blake3Tree {
 public:
  // Inputs from this size up are spread over threads, about this much each.
  static constexpr std::size_t kBytesPerThread = std::size_t{1} << 20;

  // The tree of `data`, which is longer than one chunk (1024 bytes). `threads` caps
  // the threads used (0: as many as the hardware runs at once, at most 4).
  explicit Blake3Tree(base::ByteView data, unsigned threads = 0);

  // The plain hash of the input: the same digest as blake3().
  Blake3Digest root() const;

  // The plain hash of the input with the chunks of `changes` replaced (an index
  // given twice takes its last content).
  Blake3Digest root_with_changed_chunks(std::span<const Blake3ChunkChange> changes) const;

  std::size_t chunk_count() const { return levels_.front().size() / 32; }

 private:
  std::size_t last_chunk_size_ = 0;
  // Chaining values, 32 bytes each: of the chunks, then of each level of parents
  // down to the two under the root.
  std::vector<base::Bytes> levels_;
};

}  // namespace primitives
