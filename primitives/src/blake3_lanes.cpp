/*
 * Runs the BLAKE3 compression function on up to sixteen independent blocks at once, one per vector
 * element. Callers fill a lane's chaining value, message and parameters, call compress, and read
 * the new chaining value from the same place. One vector template holds the algorithm; it is
 * compiled for three instruction sets, and the first call picks one by CPU.
 */
#include "blake3_lanes.hpp"

#include <cstring>

#include "base/bytes.hpp"
#include "blake3_internal.hpp"

namespace primitives::blake3_lanes {
namespace {

using V4 = std::uint32_t __attribute__((vector_size(16)));
using V16 = std::uint32_t __attribute__((vector_size(64)));

using detail::kIv;
using detail::kSchedule;

#define QORVAT_ROTR(x, n) (((x) >> (n)) | ((x) << (32 - (n))))
// Works on the local array v of the function that uses it, mixing two message words into four
// state words, in every lane at once.
#define QORVAT_G(a, b, c, d, x, y)        \
  do {                                    \
    v[a] = v[a] + v[b] + (x);             \
    v[d] = QORVAT_ROTR(v[d] ^ v[a], 16);  \
    v[c] = v[c] + v[d];                   \
    v[b] = QORVAT_ROTR(v[b] ^ v[c], 12);  \
    v[a] = v[a] + v[b] + (y);             \
    v[d] = QORVAT_ROTR(v[d] ^ v[a], 8);   \
    v[c] = v[c] + v[d];                   \
    v[b] = QORVAT_ROTR(v[b] ^ v[c], 7);   \
  } while (0)

// The lanes from `first` on, as many as V holds. Written once and compiled for
// each instruction set below (it is inlined into every caller).
template <class V>
[[gnu::always_inline]] inline void compress_group(Batch& b, std::size_t first) {
  V m[16];
  V v[16];
  // Row i holds word i of all lanes, so one load fills a vector with no transposing.
  for (int i = 0; i < 16; ++i) std::memcpy(&m[i], &b.msg[i][first], sizeof(V));
  for (int i = 0; i < 8; ++i) std::memcpy(&v[i], &b.cv[i][first], sizeof(V));
  // Adding a scalar to a zero vector copies it into each element.
  for (int i = 0; i < 4; ++i) v[8 + i] = V{} + kIv[i];
  std::memcpy(&v[12], &b.counter_lo[first], sizeof(V));
  std::memcpy(&v[13], &b.counter_hi[first], sizeof(V));
  std::memcpy(&v[14], &b.block_len[first], sizeof(V));
  std::memcpy(&v[15], &b.flags[first], sizeof(V));
#pragma GCC unroll 7
  for (int r = 0; r < 7; ++r) {
    const std::uint8_t* s = kSchedule[r];
    // Four column mixes come first, then four diagonal ones. Each group of four touches disjoint
    // state words, but the diagonals need the columns' results.
    QORVAT_G(0, 4, 8, 12, m[s[0]], m[s[1]]);
    QORVAT_G(1, 5, 9, 13, m[s[2]], m[s[3]]);
    QORVAT_G(2, 6, 10, 14, m[s[4]], m[s[5]]);
    QORVAT_G(3, 7, 11, 15, m[s[6]], m[s[7]]);
    QORVAT_G(0, 5, 10, 15, m[s[8]], m[s[9]]);
    QORVAT_G(1, 6, 11, 12, m[s[10]], m[s[11]]);
    QORVAT_G(2, 7, 8, 13, m[s[12]], m[s[13]]);
    QORVAT_G(3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  // The result replaces the chaining value, ready for the lane's next block. A lane whose input
  // has ended is compressed again too, so its value must be read right after its last block.
  for (int i = 0; i < 8; ++i) {
    V out = v[i] ^ v[i + 8];
    std::memcpy(&b.cv[i][first], &out, sizeof(V));
  }
}

#undef QORVAT_G
#undef QORVAT_ROTR

// Few lanes take the narrow form: its latency, not its width, bounds one small tree.
template <class V4T, class V16T>
[[gnu::always_inline]] inline void compress_all(Batch& b, std::size_t lanes) {
  // Four lanes leave lanes 4 to 15 untouched; five run all sixteen, whatever the spare ones hold.
  if (lanes <= 4) {
    compress_group<V4T>(b, 0);
    return;
  }
  compress_group<V16T>(b, 0);
}

[[gnu::target("avx512f,avx512vl")]] void compress_avx512(Batch& b, std::size_t lanes) {
  compress_all<V4, V16>(b, lanes);
}

[[gnu::target("avx2")]] void compress_avx2(Batch& b, std::size_t lanes) {
  compress_all<V4, V16>(b, lanes);
}

void compress_baseline(Batch& b, std::size_t lanes) { compress_all<V4, V16>(b, lanes); }

using Kernel = void (*)(Batch&, std::size_t);

// Each kernel may run only where the CPU has the features named in its target attribute, hence
// both AVX-512 tests.
Kernel pick_kernel() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) {
    return compress_avx512;
  }
  if (__builtin_cpu_supports("avx2")) return compress_avx2;
  return compress_baseline;
}

}  // namespace

void Batch::set_block(std::size_t lane, const std::uint8_t* block, std::size_t len) {
  if (len == 64) {
    for (int w = 0; w < 16; ++w) msg[w][lane] = base::load_u32_le(block + 4 * w);
    return;
  }
  // Loading 64 bytes straight from a shorter block would read past its end. With 10 bytes, words 0
  // and 1 are full, word 2 has bytes 8 and 9 in its low half, and the rest are zero.
  std::uint8_t padded[64] = {};
  std::memcpy(padded, block, len);
  for (int w = 0; w < 16; ++w) msg[w][lane] = base::load_u32_le(padded + 4 * w);
}

void Batch::set_parent(std::size_t lane, const std::uint32_t left[8], const std::uint32_t right[8]) {
  for (int w = 0; w < 8; ++w) {
    msg[w][lane] = left[w];
    msg[8 + w][lane] = right[w];
  }
}

void Batch::set_cv(std::size_t lane, const std::uint32_t in[8]) {
  for (int w = 0; w < 8; ++w) cv[w][lane] = in[w];
}

void Batch::get_cv(std::size_t lane, std::uint32_t out[8]) const {
  for (int w = 0; w < 8; ++w) out[w] = cv[w][lane];
}

void Batch::set_params(std::size_t lane, std::uint64_t counter, std::uint32_t len,
                       std::uint32_t lane_flags) {
  // A counter of 2^32 + 5 is stored as low word 5 and high word 1.
  counter_lo[lane] = static_cast<std::uint32_t>(counter);
  counter_hi[lane] = static_cast<std::uint32_t>(counter >> 32);
  block_len[lane] = len;
  flags[lane] = lane_flags;
}

void compress(Batch& batch, std::size_t lanes) {
  // Chosen once, on the first call, then reused by all threads.
  static const Kernel kernel = pick_kernel();
  kernel(batch, lanes);
}

}  // namespace primitives::blake3_lanes
