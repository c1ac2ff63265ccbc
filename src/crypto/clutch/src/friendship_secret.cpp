/*
 * Stretches a list of 32-byte eggs into one secret of kFriendshipSecretBytes bytes. The eggs are
 * joined, their hash picks a target length, growth steps lengthen the buffer to it, eight passes
 * mix it, and a rotation and a cut finish it. Every stage hashes the whole buffer the previous one
 * left, so the order of stages is part of the result. Growth builds into a second buffer and
 * swaps; mixing works in place.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "primitives/blake3.hpp"
#include "qorvat/crypto/clutch/completion.hpp"

namespace qorvat::crypto::clutch {
namespace {

constexpr std::size_t kTargetSpan = kFriendshipSecretBytes;
constexpr std::size_t kMaxBlock = 43;

// The digest read as a big-endian integer, modulo m (m > 0, below 2^32): four
// bytes per division, the length a multiple of four.
std::uint64_t digest_mod(std::span<const std::uint8_t> digest, std::uint64_t m) {
  // r stays below m and so below 2^32, which lets the shifted remainder and the next word fit 64
  // bits. Words 1 and 2 with m = 10 give 1, then (2^32 + 2) % 10 = 8.
  std::uint64_t r = 0;
  for (std::size_t i = 0; i < digest.size(); i += 4) {
    const std::uint64_t word = (std::uint64_t{digest[i]} << 24) | (std::uint64_t{digest[i + 1]} << 16) |
                               (std::uint64_t{digest[i + 2]} << 8) | digest[i + 3];
    r = ((r << 32) | word) % m;
  }
  return r;
}

primitives::Blake3Digest hash_with_prefix(std::string_view label, base::ByteView s) {
  primitives::Blake3 h;
  h.update(base::as_bytes(label)).update(s);
  return h.finalize();
}

primitives::Blake3Digest hash_with_suffix(base::ByteView s, base::ByteView suffix) {
  primitives::Blake3 h;
  h.update(s).update(suffix);
  return h.finalize();
}

// Operands are promoted before the arithmetic, so a result can be negative or above 255; the casts
// keep the low eight bits. Operation 1 with d = 1, x = 3, y = 5 gives -10, stored as 246.
std::uint8_t mix_byte(std::uint8_t op, std::uint8_t d, std::uint8_t x, std::uint8_t y) {
  switch (op) {
    case 0: return static_cast<std::uint8_t>((x + d) ^ y);
    case 1: return static_cast<std::uint8_t>((d - x) * y);
    case 2: return static_cast<std::uint8_t>((x ^ d) + y);
    case 3: return static_cast<std::uint8_t>(x ^ static_cast<std::uint8_t>(239U * d) ^ 0xBEU);
    case 4: return static_cast<std::uint8_t>(static_cast<std::uint8_t>(d << (x % 8)) ^ y);
    case 5: return static_cast<std::uint8_t>(x ^ (d >> (y % 8)));
    default: return static_cast<std::uint8_t>(x ^ d ^ y ^ 0xDEU);
  }
}

}  // namespace

namespace detail {

void friendship_growth_step(base::SecretBytes& s, base::SecretBytes& scratch) {
  // An empty buffer has no chunk: it takes the fallback.
  const std::uint64_t size = s.size();
  const std::size_t start = size == 0 ? 0 : digest_mod(hash_with_prefix("start", s), size);
  const std::size_t stop =
      size == 0 ? 0 : digest_mod(hash_with_suffix(s, base::as_bytes(std::string_view("stop"))), size);
  scratch.clear();
  // For 1000 bytes, start 200 and stop 700 put 500 bytes in front; start 700 and stop 200 append
  // those same 500 bytes.
  if (start < stop) {
    scratch.insert(scratch.end(), s.begin() + static_cast<std::ptrdiff_t>(start),
                   s.begin() + static_cast<std::ptrdiff_t>(stop));
    scratch.insert(scratch.end(), s.begin(), s.end());
  } else if (start > stop) {
    scratch.insert(scratch.end(), s.begin(), s.end());
    scratch.insert(scratch.end(), s.begin() + static_cast<std::ptrdiff_t>(stop),
                   s.begin() + static_cast<std::ptrdiff_t>(start));
  } else {
    const auto fallback = hash_with_prefix("empty_chunk_fallback", s);
    scratch.insert(scratch.end(), fallback.begin(), fallback.end());
    scratch.insert(scratch.end(), s.begin(), s.end());
  }
  s.swap(scratch);
}

void friendship_mix_pass(base::SecretBytes& s, std::uint8_t pass) {
  const std::array<std::uint8_t, 1> pass_byte{pass};
  // The added 1 gives a block of 1 to 43 bytes, so the divisions below have a nonzero divisor.
  const std::size_t block = digest_mod(hash_with_suffix(s, pass_byte), kMaxBlock) + 1;
  if (s.size() < block) return;
  // Bytes past the last whole block stay as they are: 1000 bytes in blocks of 43 make 23 blocks
  // and leave 11.
  const std::uint64_t blocks = s.size() / block;
  const std::uint8_t op = pass % 7;
  std::array<std::uint8_t, kMaxBlock + 2> input{};
  std::array<std::uint8_t, kMaxBlock> x{}, y{};
  for (std::uint64_t j = 0; j < blocks; ++j) {
    std::uint8_t* cur = s.data() + j * block;
    std::copy_n(cur, block, input.begin());
    input[block] = pass;
    input[block + 1] = static_cast<std::uint8_t>(j);
    const auto h = primitives::blake3_one_block(base::ByteView(input.data(), block + 2));
    const std::uint64_t a = digest_mod(h, blocks) * block;
    const std::uint64_t b = digest_mod(std::span(h).first(24), blocks) * block;
    // Both source blocks are copied first because either may be the current block. Later blocks
    // read the ones already rewritten, so the loop cannot be reordered or run in parallel.
    std::copy_n(s.data() + a, block, x.begin());
    std::copy_n(s.data() + b, block, y.begin());
    for (std::size_t k = 0; k < block; ++k) cur[k] = mix_byte(op, cur[k], x[k], y[k]);
  }
  base::wipe(input);
  base::wipe(x);
  base::wipe(y);
}

}  // namespace detail

base::SecretBytes derive_friendship_secret(std::span<const types::Id32> eggs) {
  base::SecretBytes s;
  for (const types::Id32& egg : eggs) s.insert(s.end(), egg.begin(), egg.end());
  const std::size_t target = kTargetSpan + digest_mod(hash_with_prefix("target", s), kTargetSpan);
  // A step at most doubles the buffer, so it ends below twice the target.
  s.reserve(2 * target);
  base::SecretBytes scratch;
  scratch.reserve(2 * target);
  while (s.size() < target) detail::friendship_growth_step(s, scratch);
  for (std::uint8_t pass = 0; pass < 8; ++pass) detail::friendship_mix_pass(s, pass);
  // r is a valid offset, and the size is at least kFriendshipSecretBytes, so the resize below only
  // cuts.
  const std::size_t r = digest_mod(primitives::blake3(s), s.size());
  scratch.clear();
  scratch.insert(scratch.end(), s.begin() + static_cast<std::ptrdiff_t>(r), s.end());
  scratch.insert(scratch.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(r));
  scratch.resize(kFriendshipSecretBytes);
  return scratch;
}

}  // namespace qorvat::crypto::clutch
