#include "primitives/blake3_tree.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <cstring>
#include <thread>

#include "base/fatal.hpp"
#include "base/thread.hpp"
#include "blake3_internal.hpp"

namespace primitives {

using namespace detail;

namespace {

using Cv = std::array<std::uint32_t, 8>;

constexpr std::size_t kBatch = 64;  // inputs per call of the multi-input kernel

// The chaining values of the whole chunks [first, end) into cvs (32 bytes each,
// indexed from chunk 0), the chunks side by side in SIMD lanes.
void hash_whole_chunks(const std::uint8_t* data, std::size_t first, std::size_t end, std::uint8_t* cvs) {
  const std::uint8_t* inputs[kBatch];
  for (std::size_t at = first; at < end; at += kBatch) {
    const std::size_t n = std::min(kBatch, end - at);
    for (std::size_t i = 0; i < n; ++i) inputs[i] = data + (at + i) * kChunkLen;
    blake3_hash_many(inputs, n, kChunkLen / 64, kIv, at, true, 0, kChunkStart, kChunkEnd, cvs + 32 * at);
  }
}

// The parents of the pairs of `below` (count values), an odd last value carried up
// unchanged: the next level of the tree, whose left subtrees are always complete.
base::Bytes parent_level(const base::Bytes& below) {
  const std::size_t count = below.size() / 32;
  const std::size_t pairs = count / 2;
  base::Bytes out(32 * (pairs + count % 2));
  const std::uint8_t* inputs[kBatch];
  for (std::size_t at = 0; at < pairs; at += kBatch) {
    const std::size_t n = std::min(kBatch, pairs - at);
    for (std::size_t i = 0; i < n; ++i) inputs[i] = below.data() + 64 * (at + i);
    blake3_hash_many(inputs, n, 1, kIv, 0, false, kParent, 0, 0, out.data() + 32 * at);
  }
  if (count % 2 != 0) std::memcpy(out.data() + 32 * pairs, below.data() + 32 * (count - 1), 32);
  return out;
}

unsigned thread_count(std::size_t bytes, unsigned cap) {
  if (cap == 0) cap = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::size_t useful = std::max<std::size_t>(1, bytes / Blake3Tree::kBytesPerThread);
  return static_cast<unsigned>(std::min<std::size_t>(cap, useful));
}

Blake3Digest digest_of(const std::uint32_t cv[8]) {
  Blake3Digest out;
  store_cv(out.data(), cv);
  return out;
}

}  // namespace

Blake3Tree::Blake3Tree(base::ByteView data, unsigned threads) {
  base::ensure(data.size() > kChunkLen, "Blake3Tree: input of one chunk or less");
  const std::size_t chunks = (data.size() + kChunkLen - 1) / kChunkLen;
  base::Bytes cvs(32 * chunks);

  // Every chunk but the last is whole; they are split into one contiguous run per thread.
  const std::size_t whole = chunks - 1;
  const unsigned n = thread_count(data.size(), threads);
  std::vector<std::thread> workers;
  workers.reserve(n - 1);
  for (unsigned t = 1; t < n; ++t) {
    const std::size_t first = whole * t / n, end = whole * (t + 1) / n;
    workers.push_back(base::spawn_named("blake3", [&data, &cvs, first, end] {
      hash_whole_chunks(data.data(), first, end, cvs.data());
    }));
  }
  hash_whole_chunks(data.data(), 0, whole / n, cvs.data());
  std::uint32_t last[8];
  std::memcpy(last, kIv, sizeof last);
  last_chunk_size_ = data.size() - whole * kChunkLen;
  finish_chunk(last, data.subspan(whole * kChunkLen), 0, whole);
  store_cv(cvs.data() + 32 * whole, last);
  for (std::thread& w : workers) w.join();

  levels_.push_back(std::move(cvs));
  while (levels_.back().size() > 64) levels_.push_back(parent_level(levels_.back()));
}

Blake3Digest Blake3Tree::root() const {
  std::uint32_t cv[8];
  parent_of(levels_.back().data(), true, cv);
  return digest_of(cv);
}

Blake3Digest Blake3Tree::root_with_changed_chunks(std::span<const Blake3ChunkChange> changes) const {
  // Changed values of the current level, by index, in increasing order.
  std::map<std::size_t, Cv> changed;
  const std::size_t chunks = chunk_count();
  for (const Blake3ChunkChange& c : changes) {
    base::ensure(c.index < chunks, "Blake3Tree: chunk index past the input");
    const std::size_t size = c.index + 1 == chunks ? last_chunk_size_ : kChunkLen;
    base::ensure(c.bytes.size() == size, "Blake3Tree: chunk of another length");
    Cv& cv = changed[c.index];
    std::memcpy(cv.data(), kIv, sizeof kIv);
    finish_chunk(cv.data(), c.bytes, 0, c.index);
  }
  auto value_at = [&](std::size_t level, std::size_t i, std::uint8_t* out) {
    if (auto it = changed.find(i); it != changed.end()) {
      store_cv(out, it->second.data());
    } else {
      std::memcpy(out, levels_[level].data() + 32 * i, 32);
    }
  };
  // Up the tree: each changed value's parent is recomputed from the pair it sits in;
  // an odd last value is carried up unchanged.
  std::uint8_t pair[64];
  for (std::size_t level = 0; level + 1 < levels_.size(); ++level) {
    const std::size_t count = levels_[level].size() / 32;
    std::map<std::size_t, Cv> above;
    for (const auto& [i, cv] : changed) {
      const std::size_t parent = i / 2;
      if (above.contains(parent)) continue;
      if (2 * parent + 1 < count) {
        value_at(level, 2 * parent, pair);
        value_at(level, 2 * parent + 1, pair + 32);
        parent_of(pair, false, above[parent].data());
      } else {
        above[parent] = cv;
      }
    }
    changed = std::move(above);
  }
  value_at(levels_.size() - 1, 0, pair);
  value_at(levels_.size() - 1, 1, pair + 32);
  std::uint32_t root[8];
  parent_of(pair, true, root);
  return digest_of(root);
}

}  // namespace primitives
