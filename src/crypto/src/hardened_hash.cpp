/*
 * Derives a prefix from the input and hashes the two together with BLAKE3. mixed_prefix expands
 * the input to 64 bytes and hands them to hardened_prefix, which packs them into words and, in
 * each pass, runs hardened_op on pairs of words and then blends the results. The helpers at the
 * top work on 16-bit, 8-bit and 24-bit values held in wider integers, so they narrow or mask what
 * they return. No state is kept between calls. Rotation counts, word offsets and operation numbers
 * shape the output just as the constants do.
 */
#include "qorvat/crypto/hardened_hash.hpp"

#include <bit>
#include <limits>

#include "base/secret.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::crypto {
namespace {

// Fixed for ever: every hash of every device depends on them.
constexpr std::array<std::uint32_t, 16> kPassConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
};
// Both multipliers are used in unsigned 32-bit arithmetic, so their products wrap modulo 2^32 by
// design.
constexpr std::uint32_t kPassMultiplier = 0x9e3779b1;
constexpr std::uint32_t kStepConstant = 0x85ebca6b;

constexpr std::uint32_t kMask24 = 0xFFFFFF;

// The count is taken modulo 16, so a rotation by 16 returns x unchanged. Rotating 0x8001 by 1
// gives 0x0003.
std::uint16_t rotl16(std::uint16_t x, unsigned n) {
  n &= 15;
  return n == 0 ? x : static_cast<std::uint16_t>((x << n) | (x >> (16 - n)));
}
// A right rotation by n is a left rotation by 16 - n: by 4 becomes by 12. The outer mask turns the
// 16 that n = 0 would give back into 0.
std::uint16_t rotr16(std::uint16_t x, unsigned n) { return rotl16(x, (16 - (n & 15)) & 15); }
std::uint16_t bswap16(std::uint16_t x) { return static_cast<std::uint16_t>((x << 8) | (x >> 8)); }
std::int16_t s16(std::uint16_t x) { return static_cast<std::int16_t>(x); }
std::int8_t s8(std::uint8_t x) { return static_cast<std::int8_t>(x); }

// S supplies the signed limits and U carries the bit pattern. The caller computes v in int, where
// it cannot overflow: -128 - 1 arrives as -129 and leaves as 0x80.
template <class S, class U>
U saturate(int v) {
  constexpr int lo = std::numeric_limits<S>::min();
  constexpr int hi = std::numeric_limits<S>::max();
  return static_cast<U>(static_cast<S>(v < lo ? lo : v > hi ? hi : v));
}

std::uint16_t abs16(std::uint16_t a) {
  const int v = s16(a);
  return static_cast<std::uint16_t>(v < 0 ? -v : v);  // -32768 wraps back to 0x8000
}
std::uint8_t abs8(std::uint8_t a) {
  const int v = s8(a);
  return static_cast<std::uint8_t>(v < 0 ? -v : v);
}

// Shift-and-add multiplication: x doubles for each bit of y, and a bit pushed out at the top is
// replaced by XOR with 0x1B. So 0xF6 times 2 is 0xEC ^ 0x1B = 0xF7. A zero y gives 0.
std::uint8_t gf_mul(std::uint8_t x, std::uint8_t y) {
  std::uint8_t r = 0;
  while (y) {
    if (y & 1) r ^= x;
    const bool carry = x & 0x80;
    x = static_cast<std::uint8_t>(x << 1);
    if (carry) x ^= 0x1B;
    y >>= 1;
  }
  return r;
}

std::uint16_t reverse16(std::uint16_t x) {
  std::uint16_t r = 0;
  for (int i = 0; i < 16; ++i) r = static_cast<std::uint16_t>(r | (((x >> i) & 1) << (15 - i)));
  return r;
}

// Bits of a go to the even places and bits of b to the odd ones: 0x1E and 0x01 give 0x154 | 0x002
// = 0x156.
std::uint16_t interleave(std::uint8_t a, std::uint8_t b) {
  std::uint16_t r = 0;
  for (int k = 0; k < 8; ++k) {
    r = static_cast<std::uint16_t>(r | (((a >> k) & 1) << (2 * k)) | (((b >> k) & 1) << (2 * k + 1)));
  }
  return r;
}

// Needs x below 2^24: higher bits would be shifted down into the result. Its caller passes words
// that already fit.
std::uint32_t rotl24(std::uint32_t x, unsigned n) { return ((x << n) | (x >> (24 - n))) & kMask24; }

}  // namespace

namespace detail {

// The low five bits of A choose the operation and are also part of the operand a, so the data
// steers the program. Sums and products are cut back to 16 and 8 bits, which makes them modular,
// and no carry passes from the 16-bit part to the 8-bit part.
std::uint32_t hardened_op(std::uint32_t A, std::uint32_t B) {
  const auto a = static_cast<std::uint16_t>(A & 0xFFFF);
  const auto b = static_cast<std::uint16_t>(B & 0xFFFF);
  const auto ah = static_cast<std::uint8_t>((A >> 16) & 0xFF);
  const auto bh = static_cast<std::uint8_t>((B >> 16) & 0xFF);
  const unsigned shift = B & 15;
  std::uint16_t r16 = 0;
  std::uint8_t r8 = ah ^ bh;  // the common 8-bit result
  switch (A & 31) {
    case 0: r16 = a + b; r8 = ah + bh; break;
    case 1: r16 = a - b; r8 = ah - bh; break;
    // The widening matters: two 16-bit values would otherwise be promoted to int, and 0xFFFF *
    // 0xFFFF overflows it.
    case 2: r16 = static_cast<std::uint16_t>(std::uint32_t{a} * b); r8 = static_cast<std::uint8_t>(unsigned{ah} * bh); break;
    case 3: r16 = a & b; r8 = ah & bh; break;
    case 4: r16 = a | b; r8 = ah | bh; break;
    case 5: r16 = a ^ b; break;
    case 6: r16 = a & ~b; r8 = ah & ~bh; break;
    case 7: r16 = ~(a ^ b); r8 = ~(ah ^ bh); break;
    case 8: r16 = b ^ static_cast<std::uint16_t>(a << shift); break;
    case 9: r16 = b ^ static_cast<std::uint16_t>(a >> shift); break;
    case 10: r16 = b ^ rotl16(a, shift); break;
    case 11: r16 = b ^ rotr16(a, shift); break;
    case 12: r16 = b ^ rotl16(a, 12); break;
    case 13: r16 = b ^ static_cast<std::uint16_t>(-a); r8 = static_cast<std::uint8_t>(-ah) ^ bh; break;
    case 14: r16 = b + abs16(a); r8 = bh + abs8(ah); break;
    case 15: r16 = b ^ bswap16(a); break;
    // The comparison is signed, so 0x8000 is less than 0x0001. The two parts are chosen
    // separately, and the result may take one from A and the other from B.
    case 16: r16 = s16(a) < s16(b) ? a : b; r8 = s8(ah) < s8(bh) ? ah : bh; break;
    case 17: r16 = s16(a) > s16(b) ? a : b; r8 = s8(ah) > s8(bh) ? ah : bh; break;
    case 18: {
      const std::uint16_t x = a ^ b;
      r16 = static_cast<std::uint16_t>((x & 0xFF00) | std::popcount(x));
      break;
    }
    case 19: r16 = saturate<std::int16_t, std::uint16_t>(s16(a) + s16(b)); r8 = saturate<std::int8_t, std::uint8_t>(s8(ah) + s8(bh)); break;
    case 20: r16 = saturate<std::int16_t, std::uint16_t>(s16(a) - s16(b)); r8 = saturate<std::int8_t, std::uint8_t>(s8(ah) - s8(bh)); break;
    case 21: r16 = s16(a) < s16(b) ? a ^ bswap16(b) : a ^ b; break;
    case 22: r16 = b ^ static_cast<std::uint16_t>((a & 0xFF00) | gf_mul(a & 0xFF, b & 0xFF)); break;
    case 23: {
      // The parity is that of the whole word A, operation bits included: 0x000017 has four bits
      // set and keeps B, 0x010017 has five and inverts it.
      const bool odd = std::popcount(A & kMask24) & 1;
      r16 = odd ? b ^ 0xFFFF : b;
      r8 = odd ? bh ^ 0xFF : bh;
      break;
    }
    case 24: r16 = b ^ reverse16(a); break;
    // Swaps the two halves of each byte of a: 0x1234 becomes 0x2143.
    case 25: r16 = b ^ static_cast<std::uint16_t>(((a & 0x0F0F) << 4) | ((a & 0xF0F0) >> 4)); break;
    // The added 1 sends a half upward: -1 and -2 give -2 >> 1 = -1. The sums are taken in int, so
    // two maxima do not overflow.
    case 26:
      // Arithmetic shift: division by 2 toward minus infinity.
      r16 = static_cast<std::uint16_t>((s16(a) + s16(b) + 1) >> 1);
      r8 = static_cast<std::uint8_t>((s8(ah) + s8(bh) + 1) >> 1);
      break;
    case 27: r16 = b ^ static_cast<std::uint16_t>((a >> 1) ^ ((a & 1) ? 0xB400 : 0)); break;
    case 28: r16 = b ^ static_cast<std::uint16_t>((a & 0xFF) * 0x0101); break;
    case 29: {
      const std::uint16_t x = a ^ b;
      // Folds all six bytes of A and B into one, which then fills each byte of the result.
      const auto f = static_cast<std::uint8_t>(ah ^ bh ^ (x >> 8) ^ (x & 0xFF));
      r16 = static_cast<std::uint16_t>(f * 0x0101);
      r8 = f;
      break;
    }
    case 30: r16 = interleave(a & 0xFF, b & 0xFF); break;
    // A 16-bit count is at most 16, so each fits its own byte: b = 0x00FF and a = 0x001F give
    // 0x0805.
    case 31:
      // The 8-bit part counts the bits of the 9-bit sum, carry included.
      r16 = static_cast<std::uint16_t>(std::popcount(b) * 256 + std::popcount(a));
      r8 = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(ah + bh)));
      break;
  }
  return (std::uint32_t{r8} << 16) | r16;
}

std::array<std::uint8_t, 48> hardened_prefix(const std::array<std::uint8_t, 64>& x) {
  std::array<std::uint32_t, 16> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Three bytes form a little-endian word and the fourth is XORed into its low byte, so all 64
    // bytes count: 01 02 03 04 gives 0x030201 ^ 0x04 = 0x030205.
    w[i] = (x[4 * i] | (std::uint32_t{x[4 * i + 1]} << 8) | (std::uint32_t{x[4 * i + 2]} << 16)) ^ x[4 * i + 3];
  }
  for (std::uint32_t r = 0; r < 16; ++r) {
    const std::uint32_t k = (r * kPassMultiplier) ^ kPassConstants[r];
    std::array<std::uint32_t, 16> out{};
    for (std::uint32_t i = 0; i < 16; ++i) {
      // Word 0 is paired with word 11, word 5 with word 0. Results go to out because each
      // operation must read the words as the last pass left them. The constant differs by pass and
      // by position; in pass 0, word 0 gets 0x8A2F98.
      out[i] = hardened_op(w[i], w[(i + 11) % 16]) ^ ((k ^ (i * kStepConstant)) & kMask24);
    }
    for (std::size_t j = 0; j < 16; ++j) {
      // Each new word draws on three results, so a change spreads across the words from pass to
      // pass. Three 24-bit terms cannot overflow 32 bits before the mask.
      w[j] = (out[j] + out[(j + 1) % 16] + rotl24(out[(j + 7) % 16], 5)) & kMask24;
    }
  }
  std::array<std::uint8_t, 48> prefix{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Low byte first, as in the packing above; the fourth byte of each word is zero by the mask
    // and is left out.
    prefix[3 * i] = static_cast<std::uint8_t>(w[i]);
    prefix[3 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
    prefix[3 * i + 2] = static_cast<std::uint8_t>(w[i] >> 16);
  }
  base::wipe(w.data(), sizeof w);
  return prefix;
}

std::array<std::uint8_t, 48> mixed_prefix(base::ByteView input) {
  std::array<std::uint8_t, 64> x{};
  primitives::Blake3().update(input).finalize(std::span<std::uint8_t>(x));
  auto prefix = hardened_prefix(x);
  // These bytes alone determine the prefix, so they are cleared as soon as it is made.
  base::wipe(x);
  return prefix;
}

}  // namespace detail

Hash32 hardened_hash(base::ByteView input) {
  auto prefix = detail::mixed_prefix(input);
  const auto out = primitives::Blake3().update(prefix).update(input).finalize();
  base::wipe(prefix);
  return out;
}

}  // namespace qorvat::crypto
