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

}  // namespace oxq
