// NTRU LPRime 761: constant-time division, sorting and the mixed-radix codec.

#include <algorithm>
#include <vector>

#include "pqkem/ntru_lprime.hpp"

namespace primitives::pqkem::lpr {

// Works for the full 32-bit x. The rounded-down reciprocal can leave each estimate a little low,
// so the first step leaves a few multiples of m and the second leaves at most m itself. With x = 3
// and m = 3, both estimates are 0, and the final subtraction gives quotient 1, remainder 0.
void divmod_uint14(std::uint32_t& quotient, std::uint16_t& remainder, std::uint32_t x, std::uint16_t m) {
  // v * m <= 2^31 <= v * m + m - 1; two estimated quotient steps, then one
  // conditional subtraction by mask.
  const std::uint32_t v = 0x80000000u / m;
  quotient = 0;
  std::uint32_t part = static_cast<std::uint32_t>((x * static_cast<std::uint64_t>(v)) >> 31);
  x -= part * m;
  quotient += part;
  part = static_cast<std::uint32_t>((x * static_cast<std::uint64_t>(v)) >> 31);
  x -= part * m;
  quotient += part;
  x -= m;
  quotient += 1;
  // The subtraction above wraps when the leftover was below m, which sets the top bit. The mask is
  // then all ones: it adds m back, and adding it to the quotient takes off the 1 just added.
  const std::uint32_t mask = 0u - (x >> 31);
  x += mask & m;
  quotient += mask;
  remainder = static_cast<std::uint16_t>(x);
}

// Shifts x up by 2^31 so that negative input can go through the unsigned division, then takes 2^31
// mod m off again. For x = -1 and m = 5 the remainders are 2 and 3; their difference wraps, its
// top bit is set, and adding 5 gives 4.
std::uint16_t mod_uint14(std::int32_t x, std::uint16_t m) {
  std::uint32_t q1 = 0, q2 = 0;
  std::uint16_t r1 = 0, r2 = 0;
  divmod_uint14(q1, r1, 0x80000000u + static_cast<std::uint32_t>(x), m);
  divmod_uint14(q2, r2, 0x80000000u, m);
  auto r = static_cast<std::uint16_t>(r1 - r2);
  const auto mask = static_cast<std::uint16_t>(0u - (r >> 15));
  return static_cast<std::uint16_t>(r + (mask & m));
}

namespace {

inline void minmax(std::uint32_t& a, std::uint32_t& b) {
  const std::uint64_t diff = static_cast<std::uint64_t>(b) - a;  // wraps when b < a
  const auto mask = static_cast<std::uint32_t>(0u - (diff >> 63));
  // t is zero when the pair is already in order, so both writes happen either way and no branch
  // depends on the values.
  const std::uint32_t t = (a ^ b) & mask;
  a ^= t;
  b ^= t;
}

}  // namespace

void sort_uint32(std::span<std::uint32_t> values) {
  // Batcher's odd-even merge sort over a power-of-two array padded with the
  // largest value; the comparator positions depend only on the length.
  std::size_t size = 1;
  while (size < values.size()) size *= 2;
  // Five inputs use an array of eight. The padding sorts to the end, so the first five slots hold
  // the answer; an input equal to the padding value is interchangeable with it.
  std::vector<std::uint32_t> x(size, 0xFFFFFFFFu);
  std::copy(values.begin(), values.end(), x.begin());
  for (unsigned run_log = 0; (std::size_t{1} << run_log) < size; ++run_log) {
    const std::size_t run = std::size_t{1} << run_log;
    const unsigned block_log = run_log + 1;  // compare only within blocks of 2 * run
    for (std::size_t k = run; k >= 1; k /= 2) {
      for (std::size_t j = k % run; j + k < size; j += 2 * k) {
        for (std::size_t i = 0; i < k && i + j + k < size; ++i) {
          if (((i + j) >> block_log) == ((i + j + k) >> block_log)) minmax(x[i + j], x[i + j + k]);
        }
      }
    }
  }
  std::copy_n(x.begin(), values.size(), values.begin());
  std::fill(x.begin(), x.end(), 0u);
}

// Folds neighbours into r0 + r1 * m0, sheds low bytes until the combined modulus is below 16384,
// and recurses on the half-length list. With both moduli 1531, the pair {1, 2} becomes 3063: byte
// 247 goes out, and 11 with modulus 9157 moves up a level.
std::uint8_t* encode(std::uint8_t* out, std::span<const std::uint16_t> r, std::span<const std::uint16_t> m) {
  const std::size_t len = r.size();
  if (len == 1) {
    std::uint32_t value = r[0], modulus = m[0];
    while (modulus > 1) {
      *out++ = static_cast<std::uint8_t>(value);
      value >>= 8;
      // Rounds up, so the modulus stays a strict bound on value. A last modulus of 300 goes to 2
      // and then 1, which gives two bytes.
      modulus = (modulus + 255) >> 8;
    }
    return out;
  }
  if (len == 0) return out;
  std::vector<std::uint16_t> r2((len + 1) / 2), m2((len + 1) / 2);
  std::size_t i = 0;
  for (; i + 1 < len; i += 2) {
    const std::uint32_t m0 = m[i];
    std::uint32_t value = r[i] + r[i + 1] * m0;
    std::uint32_t modulus = m[i + 1] * m0;
    while (modulus >= 16384) {
      *out++ = static_cast<std::uint8_t>(value);
      value >>= 8;
      modulus = (modulus + 255) >> 8;
    }
    r2[i / 2] = static_cast<std::uint16_t>(value);
    m2[i / 2] = static_cast<std::uint16_t>(modulus);
  }
  if (i < len) {
    r2[i / 2] = r[i];
    m2[i / 2] = m[i];
  }
  // This level's bytes come before those of the deeper levels, the order in which decode reads
  // them.
  out = encode(out, r2, m2);
  std::fill(r2.begin(), r2.end(), 0);
  return out;
}

// Repeats encode's modulus arithmetic to learn how many bytes each pair shed, decodes the halved
// list, then splits the pairs. The byte count depends on m alone, so `in` must hold that many
// bytes and r needs m.size() entries.
std::size_t decode(std::span<std::uint16_t> r, const std::uint8_t* in, std::span<const std::uint16_t> m) {
  const std::size_t len = m.size();
  const std::uint8_t* start = in;
  if (len == 1) {
    if (m[0] == 1) {
      r[0] = 0;
    } else if (m[0] <= 256) {
      r[0] = mod_uint14(in[0], m[0]);
      in += 1;
    } else {
      r[0] = mod_uint14(in[0] + (in[1] << 8), m[0]);
      in += 2;
    }
    return static_cast<std::size_t>(in - start);
  }
  if (len == 0) return 0;
  std::vector<std::uint16_t> r2((len + 1) / 2), m2((len + 1) / 2), bottom_r(len / 2);
  std::vector<std::uint32_t> bottom_t(len / 2);
  std::size_t i = 0;
  for (; i + 1 < len; i += 2) {
    const std::uint32_t modulus = m[i] * static_cast<std::uint32_t>(m[i + 1]);
    // Above this bound one shed byte would still leave a modulus of 16384 or more, so encode sheds
    // two.
    if (modulus > 256 * 16383) {
      bottom_t[i / 2] = 256 * 256;
      bottom_r[i / 2] = static_cast<std::uint16_t>(in[0] + 256 * in[1]);
      in += 2;
      m2[i / 2] = static_cast<std::uint16_t>((((modulus + 255) >> 8) + 255) >> 8);
    } else if (modulus >= 16384) {
      bottom_t[i / 2] = 256;
      bottom_r[i / 2] = in[0];
      in += 1;
      m2[i / 2] = static_cast<std::uint16_t>((modulus + 255) >> 8);
    } else {
      bottom_t[i / 2] = 1;
      bottom_r[i / 2] = 0;
      m2[i / 2] = static_cast<std::uint16_t>(modulus);
    }
  }
  if (i < len) m2[i / 2] = m[i];
  in += decode(r2, in, m2);
  std::size_t o = 0;
  for (i = 0; i + 1 < len; i += 2) {
    // Puts the shed bytes back under the decoded upper part: 247 + 256 * 11 = 3063, which divided
    // by 1531 gives back 1 and 2.
    const std::uint32_t value = bottom_r[i / 2] + bottom_t[i / 2] * r2[i / 2];
    std::uint32_t high = 0;
    std::uint16_t low = 0;
    divmod_uint14(high, low, value, m[i]);
    r[o++] = low;
    r[o++] = mod_uint14(static_cast<std::int32_t>(high), m[i + 1]);  // reduces only invalid input
  }
  if (i < len) r[o++] = r2[i / 2];
  return static_cast<std::size_t>(in - start);
}

}  // namespace primitives::pqkem::lpr
