// NTRU-HRSS-701 encodings and samplers.

#include <cstring>

#include "pqkem/ntru_hrss.hpp"

namespace primitives::pqkem::hrss {

// a[n - 1] is not written, so the reader must be able to restore it: as zero in sq_frombytes, or
// from the zero sum in rq_sum_zero_frombytes.
void sq_tobytes(std::uint8_t* out, const Poly& a) {
  // 13-bit coefficients, least significant bit first.
  std::memset(out, 0, public_key_bytes);
  // A value shifted by up to 7 bits spans at most 20 bits, hence three bytes. Coefficient 1 starts
  // at bit 13: byte 1, shift 5. The 700 coefficients fill 9100 bits, leaving the top four bits of
  // the last byte zero, which check_ciphertext relies on.
  for (std::size_t i = 0; i < pack_deg; ++i) {
    const std::uint32_t value = a[i] & (q - 1);
    const std::size_t bit = logq * i;
    const std::uint32_t shifted = value << (bit & 7);
    for (std::size_t k = 0; k < 3 && (bit >> 3) + k < public_key_bytes; ++k) {
      out[(bit >> 3) + k] |= static_cast<std::uint8_t>(shifted >> (8 * k));
    }
  }
}

void sq_frombytes(Poly& r, const std::uint8_t* in) {
  for (std::size_t i = 0; i < pack_deg; ++i) {
    const std::size_t bit = logq * i;
    std::uint32_t window = 0;
    for (std::size_t k = 0; k < 3 && (bit >> 3) + k < public_key_bytes; ++k) {
      window |= static_cast<std::uint32_t>(in[(bit >> 3) + k]) << (8 * k);
    }
    r[i] = static_cast<std::uint16_t>((window >> (bit & 7)) & (q - 1));
  }
  r[n - 1] = 0;
}

void rq_sum_zero_frombytes(Poly& r, const std::uint8_t* in) {
  sq_frombytes(r, in);
  std::uint16_t last = 0;
  // Wraps modulo 2^16, which q divides, so the whole polynomial sums to zero modulo q as well.
  for (std::size_t i = 0; i < pack_deg; ++i) last = static_cast<std::uint16_t>(last - r[i]);
  r[n - 1] = last;
}

void s3_tobytes(std::uint8_t* out, const Poly& a) {
  // Five coefficients per byte, base 3, first coefficient least significant.
  static_assert(pack_deg % 5 == 0);
  for (std::size_t i = 0; i < trinary_bytes; ++i) {
    std::uint32_t c = 0;
    // Horner's rule from the highest digit: 1, 2, 0, 0, 1 runs through 1, 3, 9, 29 to 88. Digits
    // in {0, 1, 2} give at most 242.
    for (std::size_t j = 5; j-- > 0;) c = (3 * c + a[5 * i + j]) & 255;
    out[i] = static_cast<std::uint8_t>(c);
  }
}

void s3_frombytes(Poly& r, const std::uint8_t* in) {
  for (std::size_t i = 0; i < trinary_bytes; ++i) {
    const std::uint32_t c = in[i];
    // Exact divisions by 3, 9, 27 and 81 for c < 256, without a divide instruction.
    r[5 * i + 0] = static_cast<std::uint16_t>(c);
    // These are plain quotients, not digits yet: 88 gives 88, 29, 9, 3, 1. With the last
    // coefficient zero, mod_3_phi_n just takes each modulo 3, giving 1, 2, 0, 0, 1.
    r[5 * i + 1] = static_cast<std::uint16_t>((c * 171) >> 9);
    r[5 * i + 2] = static_cast<std::uint16_t>((c * 57) >> 9);
    r[5 * i + 3] = static_cast<std::uint16_t>((c * 19) >> 9);
    r[5 * i + 4] = static_cast<std::uint16_t>((c * 203) >> 14);
  }
  r[n - 1] = 0;
  mod_3_phi_n(r);
}

void sample_iid(Poly& r, const std::uint8_t* uniform) {
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = mod3(uniform[i]);
  r[n - 1] = 0;
}

void sample_iid_plus(Poly& r, const std::uint8_t* uniform) {
  sample_iid(r, uniform);
  // {0, 1, 2} -> {0, 1, -1} in 16 bits.
  for (std::size_t i = 0; i + 1 < n; ++i) r[i] = static_cast<std::uint16_t>(r[i] | (0u - (r[i] >> 1)));
  // s = <x*r, r>; flip the signs of the even coefficients when s < 0.
  std::uint16_t s = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // At most 699 terms of size 1 are added, so bit 15 of the wrapped sum is its sign.
    s = static_cast<std::uint16_t>(s + static_cast<std::uint32_t>(r[i + 1]) * r[i]);
  }
  s = static_cast<std::uint16_t>(1u | (0u - (s >> 15)));
  // Each product in s pairs an even index with an odd one, so negating the even coefficients
  // negates s. A zero s counts as non-negative and changes nothing.
  for (std::size_t i = 0; i < n; i += 2) r[i] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(s) * r[i]);
  // Back to {0, 1, 2}: 0xFFFF becomes 0xFFFE, whose low two bits are 2, while 0 and 1 stay.
  for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::uint16_t>(3 & (r[i] ^ (r[i] >> 15)));
}

}  // namespace primitives::pqkem::hrss
