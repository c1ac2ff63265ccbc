#include "primitives/blake3.hpp"

#include <blake3.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/fatal.hpp"
#include "blake3_internal.hpp"
#include "primitives/detail/blake3_kernels.hpp"
#include "primitives/blake3_tree.hpp"
#include "blake3_lanes.hpp"

namespace primitives {

using namespace detail;

namespace {

constexpr std::uint8_t kKeyedHash = 16, kDeriveKeyContext = 32, kDeriveKeyMaterial = 64;

static_assert(std::string_view(BLAKE3_VERSION_STRING) == QORVAT_BLAKE3_VERSION,
              "the BLAKE3 header is not the version the build pins");
static_assert(sizeof(blake3_hasher) == 1912 && alignof(blake3_hasher) <= 8,
              "update Blake3::state_ to the C library's hasher size");

blake3_hasher* as_hasher(std::array<std::uint8_t, 1912>& s) {
  return reinterpret_cast<blake3_hasher*>(s.data());
}
const blake3_hasher* as_hasher(const std::array<std::uint8_t, 1912>& s) {
  return reinterpret_cast<const blake3_hasher*>(s.data());
}

}  // namespace

Blake3::Blake3() { blake3_hasher_init(as_hasher(state_)); }

Blake3 Blake3::keyed(std::span<const std::uint8_t, blake3_key_size> key) {
  Blake3 h{Tag{}};
  blake3_hasher_init_keyed(as_hasher(h.state_), key.data());
  return h;
}

Blake3 Blake3::derive_key(std::string_view context) {
  Blake3 h{Tag{}};
  blake3_hasher_init_derive_key_raw(as_hasher(h.state_), context.data(), context.size());
  return h;
}

Blake3::Blake3(const Blake3& other) : state_(other.state_) {}

Blake3& Blake3::operator=(const Blake3& other) {
  state_ = other.state_;
  return *this;
}

Blake3::~Blake3() { base::wipe(state_); }

Blake3& Blake3::update(base::ByteView data) {
  if (!data.empty()) blake3_hasher_update(as_hasher(state_), data.data(), data.size());
  return *this;
}

Blake3Digest Blake3::finalize() const {
  Blake3Digest out;
  blake3_hasher_finalize(as_hasher(state_), out.data(), out.size());
  return out;
}

void Blake3::finalize(std::span<std::uint8_t> out, std::uint64_t offset) const {
  if (out.empty()) return;
  blake3_hasher_finalize_seek(as_hasher(state_), offset, out.data(), out.size());
}

namespace {

// At most one chunk from the starting words `key` with the mode `flags`: its
// blocks chained through the one-chain kernel (latency-bound, where it beats the
// SIMD kernels), the last one as root. The copied tail block and the chaining
// words are wiped, since keyed and derived modes run over secrets.
void one_chunk(const std::uint32_t key[8], base::ByteView data, std::uint8_t flags, std::uint8_t* out) {
  std::uint32_t cv[8];
  std::memcpy(cv, key, sizeof cv);
  std::uint8_t block_flags = flags | kChunkStart;
  const std::size_t whole = data.empty() ? 0 : (data.size() - 1) / 64;
  if (whole != 0) {
    blake3_compress_blocks(cv, data.data(), whole, 0, block_flags);
    block_flags = flags;
  }
  const std::size_t at = 64 * whole;
  std::uint8_t block[64] = {};
  const std::size_t last = data.size() - at;
  if (last != 0) std::memcpy(block, data.data() + at, last);
  blake3_compress(cv, block, static_cast<std::uint8_t>(last), 0, block_flags | kChunkEnd | kRoot);
  for (int i = 0; i < 8; ++i) base::store_u32_le(out + 4 * i, cv[i]);
  if (flags != 0) {
    base::wipe(block, sizeof block);
    base::wipe(cv, sizeof cv);
  }
}

Blake3Digest blake3_one_chunk(base::ByteView data) {
  Blake3Digest out;
  one_chunk(kIv, data, 0, out.data());
  return out;
}

// Inputs of up to this many chunks are hashed as one small tree.
constexpr std::size_t kTreeChunks = 16;

}  // namespace

void detail::finish_chunk(std::uint32_t cv[8], base::ByteView chunk, std::size_t done, std::uint64_t index) {
  std::uint8_t flags = done == 0 ? kChunkStart : 0;
  // The blocks before the last one, from block `done`.
  const std::size_t whole = chunk.empty() ? 0 : (chunk.size() - 1) / 64;
  if (whole > done) {
    blake3_compress_blocks(cv, chunk.data() + 64 * done, whole - done, index, flags);
    flags = 0;
  }
  const std::size_t at = 64 * std::max(whole, done);
  std::uint8_t block[64] = {};
  const std::size_t last = chunk.size() - at;
  std::memcpy(block, chunk.data() + at, last);
  blake3_compress(cv, block, static_cast<std::uint8_t>(last), index, flags | kChunkEnd);
}

void detail::parent_of(const std::uint8_t* pair, bool root, std::uint32_t out[8]) {
  std::memcpy(out, kIv, 32);
  blake3_compress(out, pair, 64, 0, static_cast<std::uint8_t>(kParent | (root ? kRoot : 0)));
}

namespace {

// Lanes of one finishing step of small_trees: lane l is chunk l % n of input l / n.
struct ChunkLanes {
  const base::ByteView* inputs;
  std::size_t n;           // chunks per input
  std::size_t last_len;    // bytes of each input's last chunk
  std::size_t last_blocks;

  std::size_t blocks(std::size_t lane) const { return lane % n + 1 == n ? last_blocks : 16; }
};

// Runs chunk lanes first..first + count - 1 (at most 16) from block `from` to
// their ends; `cvs` holds their state before block `from` and gets their final
// chaining values.
void finish_chunks(const ChunkLanes& c, std::size_t first, std::size_t count, std::size_t from,
                   std::uint32_t (*cvs)[8]) {
  blake3_lanes::Batch batch{};
  for (std::size_t j = 0; j < count; ++j) batch.set_cv(j, cvs[first + j]);
  for (std::size_t s = from; s < 16; ++s) {
    bool any = false;
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t l = first + j;
      const std::size_t i = l % c.n;
      const std::size_t blocks = c.blocks(l);
      if (s >= blocks) continue;
      any = true;
      const std::size_t chunk_len = i + 1 == c.n ? c.last_len : kChunkLen;
      const std::size_t block_len = std::min<std::size_t>(64, chunk_len - 64 * s);
      batch.set_block(j, c.inputs[l / c.n].data() + i * kChunkLen + 64 * s, block_len);
      const std::uint8_t flags = static_cast<std::uint8_t>((s == 0 ? kChunkStart : 0) |
                                                           (s + 1 == blocks ? kChunkEnd : 0));
      batch.set_params(j, i, static_cast<std::uint32_t>(block_len), flags);
    }
    if (!any) break;
    blake3_lanes::compress(batch, count);
    for (std::size_t j = 0; j < count; ++j) {
      if (s + 1 == c.blocks(first + j)) batch.get_cv(j, cvs[first + j]);
    }
  }
}

// The plain hashes of `count` (at most kTreeChunks) inputs of one length, of two to
// kTreeChunks chunks each. Every block but the last chunk's final one runs through
// the library's multi-input kernel, chunks side by side; the chunk ends (the last
// chunk may be short) and then each tree level of every input go through the
// per-lane kernel together.
void small_trees(const base::ByteView* inputs, std::size_t count, Blake3Digest* out) {
  const std::size_t len = inputs[0].size();
  const std::size_t n = (len + kChunkLen - 1) / kChunkLen;
  const std::size_t last_len = len - (n - 1) * kChunkLen;
  const ChunkLanes c{inputs, n, last_len, (last_len + 63) / 64};
  // Blocks every chunk has before the last chunk's final one.
  const std::size_t shared = c.last_blocks - 1;
  const std::size_t lanes = count * n;
  std::uint32_t cvs[kTreeChunks * kTreeChunks][8];
  for (std::size_t l = 0; l < lanes; ++l) std::memcpy(cvs[l], kIv, 32);
  if (shared > 0) {
    std::uint8_t out_cvs[kTreeChunks * 32];
    const std::uint8_t* ptrs[kTreeChunks];
    // Whole groups of four lanes: padding lanes repeat the first and are dropped.
    auto run = [&](std::size_t used, std::uint64_t counter, bool increment) {
      const std::size_t padded = (used + 3) & ~std::size_t{3};
      for (std::size_t j = used; j < padded; ++j) ptrs[j] = ptrs[0];
      blake3_hash_many(ptrs, padded, shared, kIv, counter, increment, 0, kChunkStart, 0, out_cvs);
    };
    auto take = [&](std::size_t from, std::size_t lane) {
      for (int w = 0; w < 8; ++w) cvs[lane][w] = base::load_u32_le(out_cvs + 32 * from + 4 * w);
    };
    if (count >= 4) {
      // Chunk i of every input in one call, whose lanes then share the counter i.
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < count; ++k) ptrs[k] = inputs[k].data() + i * kChunkLen;
        run(count, i, false);
        for (std::size_t k = 0; k < count; ++k) take(k, k * n + i);
      }
    } else {
      for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < n; ++i) ptrs[i] = inputs[k].data() + i * kChunkLen;
        run(n, 0, true);
        for (std::size_t i = 0; i < n; ++i) take(i, k * n + i);
      }
    }
  }
  for (std::size_t first = 0; first < lanes; first += blake3_lanes::kMaxLanes) {
    finish_chunks(c, first, std::min(blake3_lanes::kMaxLanes, lanes - first), shared, cvs);
  }
  // Tree levels: pairs merge left to right, an odd last one moves up as it is.
  // Input k's values at a level sit at cvs[k * n ...].
  std::size_t level = n;
  while (level > 1) {
    const std::size_t pairs = level / 2;
    const std::uint8_t flags = static_cast<std::uint8_t>(kParent | (level == 2 ? kRoot : 0));
    const std::size_t total = count * pairs;
    for (std::size_t first = 0; first < total; first += blake3_lanes::kMaxLanes) {
      const std::size_t used = std::min(blake3_lanes::kMaxLanes, total - first);
      blake3_lanes::Batch batch{};
      for (std::size_t j = 0; j < used; ++j) {
        const std::size_t k = (first + j) / pairs, p = (first + j) % pairs;
        batch.set_cv(j, kIv);
        batch.set_parent(j, cvs[k * n + 2 * p], cvs[k * n + 2 * p + 1]);
        batch.set_params(j, 0, 64, flags);
      }
      blake3_lanes::compress(batch, used);
      // Pair p's parent lands at p, at or below its left child: written after read.
      for (std::size_t j = 0; j < used; ++j) {
        const std::size_t k = (first + j) / pairs, p = (first + j) % pairs;
        batch.get_cv(j, cvs[k * n + p]);
      }
    }
    if (level % 2 == 1) {
      for (std::size_t k = 0; k < count; ++k) std::memcpy(cvs[k * n + pairs], cvs[k * n + level - 1], 32);
    }
    level = pairs + level % 2;
  }
  for (std::size_t k = 0; k < count; ++k) store_cv(out[k].data(), cvs[k * n]);
}

// The plain hashes of inputs of at most one chunk, of any lengths, sixteen side by
// side through the per-lane kernel: input `which[j]` of `inputs` goes to the same
// place of `out`. The lanes step through their blocks together; a lane whose input
// has ended runs idle until the longest one ends (callers sort by length).
void short_inputs(const base::ByteView* inputs, const std::uint32_t* which, std::size_t count, Blake3Digest* out) {
  blake3_lanes::Batch batch{};
  std::size_t blocks[blake3_lanes::kMaxLanes];
  std::size_t steps = 0;
  for (std::size_t j = 0; j < count; ++j) {
    blocks[j] = std::max<std::size_t>(1, (inputs[which[j]].size() + 63) / 64);
    steps = std::max(steps, blocks[j]);
    batch.set_cv(j, kIv);
  }
  for (std::size_t s = 0; s < steps; ++s) {
    for (std::size_t j = 0; j < count; ++j) {
      if (s >= blocks[j]) continue;
      const base::ByteView in = inputs[which[j]];
      const std::size_t len = std::min<std::size_t>(64, in.size() - 64 * s);
      static constexpr std::uint8_t kNothing[1] = {};
      batch.set_block(j, len > 0 ? in.data() + 64 * s : kNothing, len);
      const std::uint8_t flags = static_cast<std::uint8_t>((s == 0 ? kChunkStart : 0) |
                                                           (s + 1 == blocks[j] ? kChunkEnd | kRoot : 0));
      batch.set_params(j, 0, static_cast<std::uint32_t>(len), flags);
    }
    blake3_lanes::compress(batch, count);
    for (std::size_t j = 0; j < count; ++j) {
      if (s + 1 != blocks[j]) continue;
      std::uint32_t cv[8];
      batch.get_cv(j, cv);
      store_cv(out[which[j]].data(), cv);
    }
  }
}

}  // namespace

Blake3Digest blake3(base::ByteView data) {
  if (data.size() <= kChunkLen) return blake3_one_chunk(data);
  if (data.size() >= 2 * Blake3Tree::kBytesPerThread) return Blake3Tree(data).root();
  return Blake3().update(data).finalize();
}

void blake3_many(std::span<const base::ByteView> inputs, std::span<Blake3Digest> out) {
  base::ensure(out.size() == inputs.size(), "blake3_many: one digest per input");
  if (inputs.empty()) return;
  const std::size_t len = inputs[0].size();
  const bool same = std::all_of(inputs.begin(), inputs.end(),
                                [&](base::ByteView v) { return v.size() == len; });
  if (!same || len <= kChunkLen || len > kTreeChunks * kChunkLen) {
    // Inputs of at most one chunk go side by side, in order of their block counts
    // (1 to 16) so that lanes of one group end together; longer ones one at a time.
    std::size_t starts[18] = {};
    auto blocks = [&](std::size_t k) { return std::max<std::size_t>(1, (inputs[k].size() + 63) / 64); };
    const bool side_by_side = inputs.size() > 1;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (side_by_side && inputs[k].size() <= kChunkLen) {
        ++starts[blocks(k) + 1];
      } else {
        out[k] = blake3(inputs[k]);
      }
    }
    for (std::size_t b = 1; b < 18; ++b) starts[b] += starts[b - 1];
    std::vector<std::uint32_t> short_ones(starts[17]);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      if (side_by_side && inputs[k].size() <= kChunkLen) short_ones[starts[blocks(k)]++] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t k = 0; k < short_ones.size(); k += blake3_lanes::kMaxLanes) {
      short_inputs(inputs.data(), short_ones.data() + k, std::min(blake3_lanes::kMaxLanes, short_ones.size() - k),
                   out.data());
    }
    return;
  }
  for (std::size_t k = 0; k < inputs.size(); k += kTreeChunks) {
    small_trees(inputs.data() + k, std::min(kTreeChunks, inputs.size() - k), out.data() + k);
  }
}

Blake3Digest blake3_one_block(base::ByteView data) {
  base::ensure(data.size() <= 64, "blake3_one_block: more than one block");
  std::uint8_t block[64] = {};
  if (!data.empty()) std::memcpy(block, data.data(), data.size());
  std::uint32_t cv[8];
  std::memcpy(cv, kIv, sizeof cv);
  blake3_compress(cv, block, static_cast<std::uint8_t>(data.size()), 0, kChunkStart | kChunkEnd | kRoot);
  Blake3Digest out;
  for (int i = 0; i < 8; ++i) base::store_u32_le(out.data() + 4 * i, cv[i]);
  return out;
}

std::array<std::uint32_t, 8> blake3_32_words(const std::uint8_t* data) {
  std::array<std::uint32_t, 8> cv;
  std::memcpy(cv.data(), kIv, sizeof kIv);
  blake3_compress_half_block(cv.data(), data, kChunkStart | kChunkEnd | kRoot);
  return cv;
}

// Keyed and derived modes over at most one chunk skip the incremental hasher (its
// state is large to set up and to wipe).
Blake3Digest blake3_keyed(std::span<const std::uint8_t, blake3_key_size> key,
                          base::ByteView data) {
  if (data.size() > kChunkLen) return Blake3::keyed(key).update(data).finalize();
  std::uint32_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = base::load_u32_le(key.data() + 4 * i);
  Blake3Digest out;
  one_chunk(words, data, kKeyedHash, out.data());
  base::wipe(words, sizeof words);
  return out;
}

namespace {

void context_words(std::string_view context, std::uint32_t words[8]) {
  std::uint8_t context_key[32];
  one_chunk(kIv, base::as_bytes(context), kDeriveKeyContext, context_key);
  for (int i = 0; i < 8; ++i) words[i] = base::load_u32_le(context_key + 4 * i);
  base::wipe(context_key, sizeof context_key);
}

}  // namespace

base::Secret<32> blake3_derive_key(std::string_view context, base::ByteView material) {
  base::Secret<32> key;
  if (context.size() > kChunkLen || material.size() > kChunkLen) {
    Blake3::derive_key(context).update(material).finalize(key.span());
    return key;
  }
  std::uint32_t words[8];
  context_words(context, words);
  one_chunk(words, material, kDeriveKeyMaterial, key.span().data());
  base::wipe(words, sizeof words);
  return key;
}

Blake3DeriveContext::Blake3DeriveContext(std::string_view context)
    : text_(context), short_(context.size() <= kChunkLen) {
  if (short_) context_words(context, words_.data());
}

base::Secret<32> blake3_derive_key(const Blake3DeriveContext& context, base::ByteView material) {
  if (!context.short_ || material.size() > kChunkLen) return blake3_derive_key(context.text_, material);
  base::Secret<32> key;
  one_chunk(context.words_.data(), material, kDeriveKeyMaterial, key.span().data());
  return key;
}

}  // namespace primitives
