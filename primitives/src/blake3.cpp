#include "primitives/blake3.hpp"

#include <blake3.h>

#include <algorithm>
#include <cstring>

#include "base/fatal.hpp"
#include "blake3_internal.hpp"
#include "primitives/blake3_tree.hpp"

namespace primitives {

using namespace detail;

namespace {

constexpr std::uint8_t kKeyedHash = 16, kDeriveKeyContext = 32, kDeriveKeyMaterial = 64;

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
// blocks chained through the portable compression (latency-bound, where it beats
// the SIMD kernels), the last one as root. The copied tail block and the chaining
// words are wiped, since keyed and derived modes run over secrets.
void one_chunk(const std::uint32_t key[8], base::ByteView data, std::uint8_t flags, std::uint8_t* out) {
  std::uint32_t cv[8];
  std::memcpy(cv, key, sizeof cv);
  std::size_t at = 0;
  std::uint8_t block_flags = flags | kChunkStart;
  while (data.size() - at > 64) {
    blake3_compress_in_place_portable(cv, data.data() + at, 64, 0, block_flags);
    block_flags = flags;
    at += 64;
  }
  std::uint8_t block[64] = {};
  const std::size_t last = data.size() - at;
  if (last != 0) std::memcpy(block, data.data() + at, last);
  blake3_compress_in_place_portable(cv, block, static_cast<std::uint8_t>(last), 0, block_flags | kChunkEnd | kRoot);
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
  std::size_t at = 64 * done;
  std::uint8_t flags = done == 0 ? kChunkStart : 0;
  while (chunk.size() - at > 64) {
    blake3_compress_in_place_portable(cv, chunk.data() + at, 64, index, flags);
    flags = 0;
    at += 64;
  }
  std::uint8_t block[64] = {};
  const std::size_t last = chunk.size() - at;
  std::memcpy(block, chunk.data() + at, last);
  blake3_compress_in_place_portable(cv, block, static_cast<std::uint8_t>(last), index, flags | kChunkEnd);
}

void detail::parent_of(const std::uint8_t* pair, bool root, std::uint32_t out[8]) {
  std::memcpy(out, kIv, 32);
  blake3_compress_in_place_portable(out, pair, 64, 0, static_cast<std::uint8_t>(kParent | (root ? kRoot : 0)));
}

namespace {

// The chaining value of `count` (two or more) chunks whose values start at `cvs`:
// a parent of the largest power-of-two run of chunks shorter than `count` and the rest.
void parent_cv(const std::uint8_t* cvs, std::size_t count, bool root, std::uint32_t out[8]) {
  std::size_t left = 1;
  while (2 * left < count) left *= 2;
  std::uint8_t block[64];
  std::uint32_t sub[8];
  if (left == 1) {
    std::memcpy(block, cvs, 32);
  } else {
    parent_cv(cvs, left, false, sub);
    store_cv(block, sub);
  }
  if (count - left == 1) {
    std::memcpy(block + 32, cvs + 32 * left, 32);
  } else {
    parent_cv(cvs + 32 * left, count - left, false, sub);
    store_cv(block + 32, sub);
  }
  std::memcpy(out, kIv, 32);
  blake3_compress_in_place_portable(out, block, 64, 0, static_cast<std::uint8_t>(kParent | (root ? kRoot : 0)));
}

// The plain hash of two to kTreeChunks chunks. The chunks run side by side in SIMD
// lanes for every block but each one's last (the last chunk may be short), then
// each chunk is finished and the tree above them merged; the streaming hasher
// would instead take the chunks of so short an input one after another.
Blake3Digest blake3_small_tree(base::ByteView data) {
  const std::size_t n = (data.size() + kChunkLen - 1) / kChunkLen;
  const std::size_t last_blocks = (data.size() - (n - 1) * kChunkLen + 63) / 64;
  const std::size_t shared = std::min<std::size_t>(15, last_blocks - 1);
  std::uint8_t cvs[kTreeChunks * 32];
  if (shared > 0) {
    // Whole groups of four lanes: padding lanes repeat the first chunk and are dropped.
    const std::size_t lanes = (n + 3) & ~std::size_t{3};
    const std::uint8_t* inputs[kTreeChunks];
    for (std::size_t i = 0; i < lanes; ++i) inputs[i] = data.data() + (i < n ? i : 0) * kChunkLen;
    blake3_hash_many(inputs, lanes, shared, kIv, 0, true, 0, kChunkStart, 0, cvs);
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cv[8];
    if (shared > 0) {
      for (int w = 0; w < 8; ++w) cv[w] = base::load_u32_le(cvs + 32 * i + 4 * w);
    } else {
      std::memcpy(cv, kIv, sizeof cv);
    }
    finish_chunk(cv, data.subspan(i * kChunkLen, std::min(kChunkLen, data.size() - i * kChunkLen)), shared, i);
    store_cv(cvs + 32 * i, cv);
  }
  std::uint32_t root[8];
  parent_cv(cvs, n, true, root);
  Blake3Digest out;
  store_cv(out.data(), root);
  return out;
}

}  // namespace

Blake3Digest blake3(base::ByteView data) {
  if (data.size() <= kChunkLen) return blake3_one_chunk(data);
  if (data.size() <= kTreeChunks * kChunkLen) return blake3_small_tree(data);
  if (data.size() >= 2 * Blake3Tree::kBytesPerThread) return Blake3Tree(data).root();
  return Blake3().update(data).finalize();
}

Blake3Digest blake3_one_block(base::ByteView data) {
  base::ensure(data.size() <= 64, "blake3_one_block: more than one block");
  std::uint8_t block[64] = {};
  if (!data.empty()) std::memcpy(block, data.data(), data.size());
  std::uint32_t cv[8];
  std::memcpy(cv, kIv, sizeof cv);
  blake3_compress_in_place_portable(cv, block, static_cast<std::uint8_t>(data.size()), 0,
                           kChunkStart | kChunkEnd | kRoot);
  Blake3Digest out;
  for (int i = 0; i < 8; ++i) base::store_u32_le(out.data() + 4 * i, cv[i]);
  return out;
}

std::array<std::uint32_t, 8> blake3_32_words(const std::uint8_t* data) {
  std::uint8_t block[64] = {};
  for (int i = 0; i < 8; ++i) std::memcpy(block + 4 * i, data + 4 * i, 4);
  std::array<std::uint32_t, 8> cv;
  std::memcpy(cv.data(), kIv, sizeof kIv);
  blake3_compress_in_place_portable(cv.data(), block, 32, 0, kChunkStart | kChunkEnd | kRoot);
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

base::Secret<32> blake3_derive_key(std::string_view context, base::ByteView material) {
  base::Secret<32> key;
  if (context.size() > kChunkLen || material.size() > kChunkLen) {
    Blake3::derive_key(context).update(material).finalize(key.span());
    return key;
  }
  std::uint8_t context_key[32];
  one_chunk(kIv, base::as_bytes(context), kDeriveKeyContext, context_key);
  std::uint32_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = base::load_u32_le(context_key + 4 * i);
  one_chunk(words, material, kDeriveKeyMaterial, key.span().data());
  base::wipe(words, sizeof words);
  base::wipe(context_key, sizeof context_key);
  return key;
}

}  // namespace primitives
