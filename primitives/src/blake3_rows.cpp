#include "blake3_rows.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/fatal.hpp"
#include "blake3_internal.hpp"

namespace primitives::blake3_rows {
namespace {

// A kernel and the chains it runs at once (more would take turns: slower than the
// word-per-lane kernels).
struct Kernel {
  void (*run)(const Chain*, std::size_t, std::uint32_t (*)[8]) = nullptr;
  std::size_t width = 0;
  void (*pairs)(const Chain*, std::uint32_t (*)[8]) = nullptr;
};

#if defined(__x86_64__)

using detail::kIv;

// The vector helpers below are only ever inlined into the kernels that enable their
// instruction sets, so no vector crosses a call boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

using V16 = std::uint32_t __attribute__((vector_size(64)));
using V8 = std::uint32_t __attribute__((vector_size(32)));

template <class V>
constexpr int kWords = sizeof(V) / 4;
template <class V>
constexpr int kLanes = sizeof(V) / 16;

template <class V, class F, std::size_t... k>
constexpr V make(F f, std::index_sequence<k...>) {
  return V{f(static_cast<int>(k))...};
}

// Word w of the result is word mask[w] of x followed by y. Clang (the fuzz build)
// has no __builtin_shuffle; the mask is a constant there too, so the loop folds.
template <class V>
[[gnu::always_inline]] inline V shuffle(V x, V y, V mask) {
#if defined(__clang__)
  V out{};
  for (int w = 0; w < kWords<V>; ++w) {
    const auto m = static_cast<int>(mask[w]);
    out[w] = m < kWords<V> ? x[m] : y[m - kWords<V>];
  }
  return out;
#else
  return __builtin_shuffle(x, y, mask);
#endif
}

// Word j of every lane from word idx[j] of the same lane: 0-3 of x, 4-7 of y.
template <int i0, int i1, int i2, int i3, class V>
[[gnu::always_inline]] inline V pick(V x, V y) {
  static constexpr V mask = make<V>(
      [](int w) {
        constexpr int idx[4] = {i0, i1, i2, i3};
        const int lane = w / 4, i = idx[w % 4];
        return static_cast<std::uint32_t>(i < 4 ? 4 * lane + i : kWords<V> + 4 * lane + i - 4);
      },
      std::make_index_sequence<kWords<V>>{});
  return shuffle(x, y, mask);
}

template <int i0, int i1, int i2, int i3, class V>
[[gnu::always_inline]] inline V pick(V x) {
  return pick<i0, i1, i2, i3>(x, x);
}

// Lane i from lane q[i] of x, or of y for q[i] >= kLanes.
template <int... q, class V>
[[gnu::always_inline]] inline V lanes_of(V x, V y) {
  static_assert(sizeof...(q) == kLanes<V>);
  static constexpr V mask = make<V>(
      [](int w) {
        constexpr int from[] = {q...};
        return static_cast<std::uint32_t>(4 * from[w / 4] + w % 4);
      },
                         std::make_index_sequence<kWords<V>>{});
  return shuffle(x, y, mask);
}

template <int n, class V>
[[gnu::always_inline]] inline V rotr(V x) {
  return (x >> n) | (x << (32 - n));
}

template <class V>
struct Rows {
  V a, b, c, d;
};

template <int r1, int r2, class V>
[[gnu::always_inline]] inline void g(Rows<V>& r, V m) {
  r.a = r.a + m + r.b;
  r.d = rotr<r1>(r.d ^ r.a);
  r.c = r.c + r.d;
  r.b = rotr<r2>(r.b ^ r.c);
}

// Row b stays in place; rows a, c and d turn (a is ready long before b is used).
template <class V>
[[gnu::always_inline]] inline void diagonalize(Rows<V>& r) {
  r.a = pick<3, 0, 1, 2>(r.a);
  r.d = pick<2, 3, 0, 1>(r.d);
  r.c = pick<1, 2, 3, 0>(r.c);
}

template <class V>
[[gnu::always_inline]] inline void undiagonalize(Rows<V>& r) {
  r.a = pick<1, 2, 3, 0>(r.a);
  r.d = pick<2, 3, 0, 1>(r.d);
  r.c = pick<3, 0, 1, 2>(r.c);
}

// A round of S interleaved states up to its last half step: the column step, the
// turn, the diagonal step's first half. t holds each state's message words for the
// column step's two halves, then the diagonal step's (lane order after the turn).
template <int S, class V>
[[gnu::always_inline]] inline void round_but_last_half(Rows<V> (&r)[S], const V (&t)[S][4]) {
  for (int q = 0; q < S; ++q) g<16, 12>(r[q], t[q][0]);
  for (int q = 0; q < S; ++q) g<8, 7>(r[q], t[q][1]);
  for (int q = 0; q < S; ++q) diagonalize(r[q]);
  for (int q = 0; q < S; ++q) g<16, 12>(r[q], t[q][2]);
}

// One round of S interleaved states.
template <int S, class V>
[[gnu::always_inline]] inline void round(Rows<V> (&r)[S], const V (&t)[S][4]) {
  round_but_last_half<S>(r, t);
  for (int q = 0; q < S; ++q) g<8, 7>(r[q], t[q][3]);
  for (int q = 0; q < S; ++q) undiagonalize(r[q]);
}

// The last round, its feed-forward folded in: rows a and b end as the chaining
// value, c and d are spent. d's xor joins b's before b's last rotation (rotation
// spreads over xor), off the chain that waits for c.
template <int S, class V>
[[gnu::always_inline]] inline void last_round(Rows<V> (&r)[S], const V (&t)[S][4]) {
  round_but_last_half<S>(r, t);
  for (int q = 0; q < S; ++q) {
    Rows<V>& x = r[q];
    x.a = x.a + t[q][3] + x.b;
    x.d = rotr<8>(x.d ^ x.a);
    x.c = x.c + x.d;
    x.b = rotr<7>((x.b ^ rotr<25>(pick<2, 3, 0, 1>(x.d))) ^ x.c);
    x.a = pick<1, 2, 3, 0>(x.a) ^ pick<3, 0, 1, 2>(x.c);
  }
}

// The first round's message order from the block's words (rows of four).
template <class V>
[[gnu::always_inline]] inline void first_order(const V (&m)[4], V (&t)[4]) {
  t[0] = pick<0, 2, 4, 6>(m[0], m[1]);
  t[1] = pick<1, 3, 5, 7>(m[0], m[1]);
  t[2] = pick<6, 0, 2, 4>(m[2], m[3]);
  t[3] = pick<7, 1, 3, 5>(m[2], m[3]);
}

// The next round's order from this round's: the fixed word permutation.
template <class V>
[[gnu::always_inline]] inline void next_order(const V (&m)[4], V (&t)[4]) {
  t[0] = pick<1, 5, 7, 2>(m[0], m[1]);
  t[1] = pick<0, 1, 2, 7>(pick<3, 6, 0, 0>(m[0], m[2]), m[3]);
  t[2] = pick<0, 1, 7, 3>(pick<0, 4, 1, 1>(m[3], m[1]), m[2]);
  t[3] = pick<5, 1, 2, 4>(pick<0, 6, 2, 0>(m[1], m[3]), m[2]);
}

template <class V>
[[gnu::always_inline]] inline void load(V& v, const std::uint8_t* p) {
  std::memcpy(&v, p, sizeof v);
}

// Rows of four message words of the blocks at p[0..kLanes), lane l from p[l].
[[gnu::always_inline]] inline void load_message(const std::uint8_t* const* p, V16 (&m)[4]) {
  V16 l0, l1, l2, l3;
  load(l0, p[0]);
  load(l1, p[1]);
  load(l2, p[2]);
  load(l3, p[3]);
  const V16 t0 = lanes_of<0, 1, 4, 5>(l0, l1), t1 = lanes_of<2, 3, 6, 7>(l0, l1);
  const V16 t2 = lanes_of<0, 1, 4, 5>(l2, l3), t3 = lanes_of<2, 3, 6, 7>(l2, l3);
  m[0] = lanes_of<0, 2, 4, 6>(t0, t2);
  m[1] = lanes_of<1, 3, 5, 7>(t0, t2);
  m[2] = lanes_of<0, 2, 4, 6>(t1, t3);
  m[3] = lanes_of<1, 3, 5, 7>(t1, t3);
}

[[gnu::always_inline]] inline void load_message(const std::uint8_t* const* p, V8 (&m)[4]) {
  V8 a0, a1, b0, b1;
  load(a0, p[0]);
  load(a1, p[1]);
  load(b0, p[0] + 32);
  load(b1, p[1] + 32);
  m[0] = lanes_of<0, 2>(a0, a1);
  m[1] = lanes_of<1, 3>(a0, a1);
  m[2] = lanes_of<0, 2>(b0, b1);
  m[3] = lanes_of<1, 3>(b0, b1);
}

// Up to S * kLanes<V> chains, each in its own lane, all their blocks in turn.
// With `pairs` (four chains in one register), out[0] and out[1] get the parents of
// chains 0 and 1 and of chains 2 and 3 instead, merged in the same register.
template <class V, int S, bool pairs = false>
[[gnu::always_inline]] inline void run_group(const Chain* chains, std::size_t count, std::uint32_t (*out)[8]) {
  static_assert(!pairs || (S == 1 && kLanes<V> == 4));
  constexpr int P = kLanes<V>, G = S * P;
  alignas(64) std::uint8_t tails[G][64] = {};
  const std::uint8_t* data[G];
  std::size_t blocks[G];
  // Per lane, in all four words of the lane: the block (index) that ends the chain,
  // and the counter, length and flags words of a middle and of the last block.
  alignas(64) std::uint32_t last_at[G][4], mid[G][4], last[G][4], start[G][4];
  std::size_t steps = 1;
  unsigned ends[16] = {};
  for (int k = 0; k < G; ++k) {
    const Chain c = k < static_cast<int>(count) ? chains[k] : Chain{tails[k], 0, 0, 0, 0, 0};
    blocks[k] = c.len == 0 ? 1 : (c.len + 63) / 64;
    const std::size_t tail = c.len - 64 * (blocks[k] - 1);
    std::memcpy(tails[k], c.data + 64 * (blocks[k] - 1), tail);
    data[k] = c.data;
    steps = std::max(steps, blocks[k]);
    if (k < static_cast<int>(count)) ends[blocks[k] - 1] |= 1u << k;
    const auto lo = static_cast<std::uint32_t>(c.counter), hi = static_cast<std::uint32_t>(c.counter >> 32);
    for (int w = 0; w < 4; ++w) last_at[k][w] = static_cast<std::uint32_t>(blocks[k] - 1);
    const std::uint32_t m[4] = {lo, hi, 64, c.flags};
    const std::uint32_t e[4] = {lo, hi, static_cast<std::uint32_t>(tail), static_cast<std::uint32_t>(c.flags | c.end_flags)};
    const std::uint32_t s[4] = {0, 0, 0, c.start_flags};
    std::memcpy(mid[k], m, sizeof m);
    std::memcpy(last[k], e, sizeof e);
    std::memcpy(start[k], s, sizeof s);
  }
  V last_v[S], mid_v[S], end_v[S], start_v[S];
  Rows<V> r[S];
  static constexpr V iv_lo = make<V>([](int w) { return kIv[w % 4]; }, std::make_index_sequence<kWords<V>>{});
  static constexpr V iv_hi = make<V>([](int w) { return kIv[4 + w % 4]; }, std::make_index_sequence<kWords<V>>{});
  for (int q = 0; q < S; ++q) {
    std::memcpy(&last_v[q], last_at[q * P], sizeof(V));
    std::memcpy(&mid_v[q], mid[q * P], sizeof(V));
    std::memcpy(&end_v[q], last[q * P], sizeof(V));
    std::memcpy(&start_v[q], start[q * P], sizeof(V));
    r[q].a = iv_lo;
    r[q].b = iv_hi;
  }
  alignas(64) std::uint32_t result[G][8];
  // pairs: each lane's chaining value from the block that ends its chain.
  V final_a{}, final_b{};
  for (std::size_t s = 0; s < steps; ++s) {
    V at_end[S];
    V t[S][4];
    for (int q = 0; q < S; ++q) {
      const std::uint8_t* p[P];
      for (int l = 0; l < P; ++l) {
        const int k = q * P + l;
        p[l] = s + 1 < blocks[k] ? data[k] + 64 * s : tails[k];
      }
      V m[4];
      load_message(p, m);
      first_order(m, t[q]);
      at_end[q] = reinterpret_cast<V>(last_v[q] == (V{} + static_cast<std::uint32_t>(s)));
      r[q].c = iv_lo;
      r[q].d = mid_v[q] ^ ((mid_v[q] ^ end_v[q]) & at_end[q]);
      if (s == 0) r[q].d |= start_v[q];
    }
    round<S>(r, t);
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
      V n[S][4];
      for (int q = 0; q < S; ++q) next_order(t[q], n[q]);
      round<S>(r, n);
      for (int q = 0; q < S; ++q) std::memcpy(t[q], n[q], sizeof n[q]);
    }
    {
      V n[S][4];
      for (int q = 0; q < S; ++q) next_order(t[q], n[q]);
      last_round<S>(r, n);
    }
    if constexpr (pairs) {
      final_a = (r[0].a & at_end[0]) | (final_a & ~at_end[0]);
      final_b = (r[0].b & at_end[0]) | (final_b & ~at_end[0]);
    } else if (ends[s] != 0) {
      for (int k = 0; k < G; ++k) {
        if ((ends[s] >> k & 1) == 0) continue;
        const int q = k / P, l = k % P;
        std::memcpy(result[k], reinterpret_cast<const std::uint8_t*>(&r[q].a) + 16 * l, 16);
        std::memcpy(result[k] + 4, reinterpret_cast<const std::uint8_t*>(&r[q].b) + 16 * l, 16);
      }
    }
  }
  if constexpr (pairs) {
    // Parent blocks: lane 0 is chain 0's value then chain 1's, lane 1 those of 2 and 3.
    const V m[4] = {lanes_of<0, 2, 0, 2>(final_a, final_a), lanes_of<0, 2, 0, 2>(final_b, final_b),
                    lanes_of<1, 3, 1, 3>(final_a, final_a), lanes_of<1, 3, 1, 3>(final_b, final_b)};
    static constexpr V parent = make<V>(
        [](int w) { return w % 4 == 2 ? 64u : w % 4 == 3 ? std::uint32_t{detail::kParent} : 0u; },
        std::make_index_sequence<kWords<V>>{});
    Rows<V> p[1] = {{iv_lo, iv_hi, iv_lo, parent}};
    V t[1][4];
    first_order(m, t[0]);
    round<1>(p, t);
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) {
      V n[1][4];
      next_order(t[0], n[0]);
      round<1>(p, n);
      std::memcpy(t[0], n[0], sizeof n[0]);
    }
    V n[1][4];
    next_order(t[0], n[0]);
    last_round<1>(p, n);
    // Lanes 0 and 1 of the rows joined: out[0] then out[1].
    const V both = lanes_of<0, 4, 1, 5>(p[0].a, p[0].b);
    std::memcpy(out, &both, 64);
  } else {
    std::memcpy(out, result, 32 * count);
  }
}

[[gnu::target("avx512f,avx512vl")]] void run_pairs_avx512(const Chain* chains, std::uint32_t (*out)[8]) {
  run_group<V16, 1, true>(chains, 4, out);
}

[[gnu::target("avx512f,avx512vl")]] void run_avx512(const Chain* chains, std::size_t count,
                                                     std::uint32_t (*out)[8]) {
  if (count <= 4) return run_group<V16, 1>(chains, count, out);
  run_group<V16, 2>(chains, count, out);
}

[[gnu::target("avx2")]] void run_avx2(const Chain* chains, std::size_t count, std::uint32_t (*out)[8]) {
  run_group<V8, 2>(chains, count, out);
}

Kernel kernel_for(detail::Blake3RowKernel which) {
  __builtin_cpu_init();
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  const bool avx2 = __builtin_cpu_supports("avx2");
  const Kernel wide{run_avx512, 8, run_pairs_avx512}, narrow{run_avx2, 4};
  switch (which) {
    case detail::Blake3RowKernel::best:
      return avx512 ? wide : avx2 ? narrow : Kernel{};
    case detail::Blake3RowKernel::avx512:
      return avx512 ? wide : Kernel{};
    case detail::Blake3RowKernel::avx2:
      return avx2 ? narrow : Kernel{};
    case detail::Blake3RowKernel::off:
      return Kernel{};
  }
  return Kernel{};
}

#else

Kernel kernel_for(detail::Blake3RowKernel) { return Kernel{}; }

#endif

Kernel& current() {
  static Kernel k = kernel_for(detail::Blake3RowKernel::best);
  return k;
}

}  // namespace

std::size_t width() { return current().width; }

void run(const Chain* chains, std::size_t count, std::uint32_t (*out)[8]) {
  const Kernel& k = current();
  base::ensure(count <= k.width, "blake3 rows: more chains than the kernel runs");
  k.run(chains, count, out);
}

bool run_pairs(const Chain* chains, std::uint32_t (*out)[8]) {
  const Kernel& k = current();
  if (k.pairs == nullptr) return false;
  k.pairs(chains, out);
  return true;
}

}  // namespace primitives::blake3_rows

namespace primitives::detail {

bool select_blake3_row_kernel(Blake3RowKernel kernel) {
  const blake3_rows::Kernel k = blake3_rows::kernel_for(kernel);
  if (k.run == nullptr && kernel != Blake3RowKernel::off) return false;
  blake3_rows::current() = k;
  return true;
}

}  // namespace primitives::detail
