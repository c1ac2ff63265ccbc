#pragma once
// Unsigned 256-bit numbers read from and written to 32 big-endian bytes, with the
// wrapping sums and the small-modulus remainders the handle hash needs.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace oxq {

struct U256 {
  std::array<std::uint64_t, 4> limb{};  // limb[0] is the least significant

  static U256 from_be(const std::uint8_t* p) {
    U256 v;
    for (int i = 0; i < 4; ++i) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      v.limb[3 - i] = big_endian(w);
    }
    return v;
  }
  // The value whose 32 big-endian bytes are eight little-endian words' bytes in turn
  // (a BLAKE3 digest in the word form of primitives::blake3_32_words).
  static U256 from_le_words(const std::array<std::uint32_t, 8>& w) {
    U256 v;
    for (int i = 0; i < 4; ++i) {
      v.limb[3 - i] = (std::uint64_t{word_bytes_be(w[2 * i])} << 32) | word_bytes_be(w[2 * i + 1]);
    }
    return v;
  }
  static U256 from_u64(std::uint64_t x) {
    U256 v;
    v.limb[0] = x;
    return v;
  }
  void to_be(std::uint8_t* p) const {
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t w = big_endian(limb[3 - i]);
      std::memcpy(p + 8 * i, &w, 8);
    }
  }

  // Sum modulo 2^256, the carry running through all four limbs.
  friend U256 operator+(const U256& a, const U256& b) {
    U256 r;
    unsigned carry = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t s = a.limb[i] + b.limb[i];
      const unsigned c1 = s < a.limb[i];
      r.limb[i] = s + carry;
      carry = c1 | (r.limb[i] < s);
    }
    return r;
  }

  // The remainder by a non-zero 64-bit modulus.
  std::uint64_t mod(std::uint64_t m) const {
    std::uint64_t rem = 0;
    for (int i = 3; i >= 0; --i) rem = mod_step(rem, limb[i], m);
    return rem;
  }

  friend bool operator==(const U256&, const U256&) = default;

 private:
  // Inline here: this sits in the handle hash's inner loop.
  static std::uint64_t big_endian(std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) return std::byteswap(w);
    return w;
  }
  // The four bytes of a little-endian word's value read as a big-endian number.
  static std::uint32_t word_bytes_be(std::uint32_t w) { return std::byteswap(w); }

  // (hi * 2^64 + lo) mod m, with hi < m.
  static std::uint64_t mod_step(std::uint64_t hi, std::uint64_t lo, std::uint64_t m) {
#if defined(__x86_64__)
    std::uint64_t q, r;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(m) : "cc");
    (void)q;
    return r;
#else
    return static_cast<std::uint64_t>(((static_cast<unsigned __int128>(hi) << 64) | lo) % m);
#endif
  }
};

// Remainders by one modulus below 2^31 through multiplications only, for loops
// where a division would sit in the latency chain. A limb's remainder uses the
// 128-bit reciprocal M = floor((2^128 - 1) / m) + 1: (M * a mod 2^128) * m / 2^128
// is a mod m for every 64-bit a. A 256-bit value is the sum of its limbs'
// remainders weighted by 2^64, 2^128 and 2^192 mod m; with m < 2^31 that sum stays
// below 2^64 and one more remainder finishes it. Same results as U256::mod.
class SmallModulus {
 public:
  static constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;

  // 0 < m < kLimit (a broken invariant otherwise; the caller checks its range once).
  explicit SmallModulus(std::uint64_t m)
      : m_(m), reciprocal_(~static_cast<unsigned __int128>(0) / m + 1) {
    const std::uint64_t r = of(~std::uint64_t{0}) + 1;  // 2^64 mod m, maybe equal to m
    w64_ = r == m ? 0 : r;
    w128_ = of(w64_ * w64_);
    w192_ = of(w128_ * w64_);
  }

  std::uint64_t of(std::uint64_t a) const {
    const unsigned __int128 low = reciprocal_ * a;
    const unsigned __int128 bottom = static_cast<unsigned __int128>(static_cast<std::uint64_t>(low)) * m_;
    const unsigned __int128 top = static_cast<unsigned __int128>(static_cast<std::uint64_t>(low >> 64)) * m_;
    return static_cast<std::uint64_t>((top + (bottom >> 64)) >> 64);
  }

  std::uint64_t of(const U256& v) const {
    return of(of(v.limb[0]) + of(v.limb[1]) * w64_ + of(v.limb[2]) * w128_ + of(v.limb[3]) * w192_);
  }

 private:
  std::uint64_t m_;
  unsigned __int128 reciprocal_;
  std::uint64_t w64_ = 0, w128_ = 0, w192_ = 0;
};

}  // namespace oxq
