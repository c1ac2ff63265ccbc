/*
 * Computes ChaCha blocks for a given even number of rounds and, on top of that, a keystream of 12
 * rounds under a zero nonce. The stream keeps its last block and an offset into it, so its bytes
 * come out the same however the requests are split. The counter numbers the blocks and moves on by
 * one whenever a fresh one is needed. Key, block and working state are wiped after use.
 */
#include "primitives/chacha12.hpp"

#include <algorithm>
#include <bit>

#include "base/bytes.hpp"
#include "base/fatal.hpp"
#include "base/secret.hpp"

namespace primitives {
namespace {

inline void quarter_round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                          std::uint32_t& d) {
  a += b; d ^= a; d = std::rotl(d, 16);
  c += d; b ^= c; b = std::rotl(b, 12);
  a += b; d ^= a; d = std::rotl(d, 8);
  c += d; b ^= c; b = std::rotl(b, 7);
}

}  // namespace

void chacha_block(std::span<const std::uint8_t, 32> key, std::uint64_t counter,
                  std::uint64_t nonce, int rounds, std::span<std::uint8_t, 64> out) {
  // The loop below runs two rounds a pass, so an odd count would be rounded up silently: 7 would
  // run as 8.
  base::ensure(rounds > 0 && rounds % 2 == 0, "ChaCha rounds must be even and positive");
  std::uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"
  for (int i = 0; i < 8; ++i) input[4 + i] = base::load_u32_le(key.data() + 4 * i);
  // Counter and nonce take 64 bits each here, low word first, unlike the IETF layout of a 32-bit
  // counter and a 96-bit nonce.
  input[12] = static_cast<std::uint32_t>(counter);
  input[13] = static_cast<std::uint32_t>(counter >> 32);
  input[14] = static_cast<std::uint32_t>(nonce);
  input[15] = static_cast<std::uint32_t>(nonce >> 32);

  std::uint32_t x[16];
  std::copy(std::begin(input), std::end(input), x);
  for (int i = 0; i < rounds; i += 2) {
    quarter_round(x[0], x[4], x[8], x[12]);
    quarter_round(x[1], x[5], x[9], x[13]);
    quarter_round(x[2], x[6], x[10], x[14]);
    quarter_round(x[3], x[7], x[11], x[15]);
    // The second half of the pass works along the diagonals, which mixes the four columns with one
    // another.
    quarter_round(x[0], x[5], x[10], x[15]);
    quarter_round(x[1], x[6], x[11], x[12]);
    quarter_round(x[2], x[7], x[8], x[13]);
    quarter_round(x[3], x[4], x[9], x[14]);
  }
  // Without adding the input back, the rounds could be run in reverse from the output to recover
  // the key.
  for (int i = 0; i < 16; ++i) base::store_u32_le(out.data() + 4 * i, x[i] + input[i]);
  base::wipe(x, sizeof x);
  base::wipe(input, sizeof input);
}

ChaCha12Stream::ChaCha12Stream(std::span<const std::uint8_t, 32> key) {
  std::copy(key.begin(), key.end(), key_.begin());
}

ChaCha12Stream::~ChaCha12Stream() {
  base::wipe(key_);
  base::wipe(block_);
}

void ChaCha12Stream::fill(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    if (used_ == block_.size()) {
      // Stopping before the last counter value keeps the increment from wrapping to 0 and
      // repeating the keystream.
      base::ensure(counter_ != UINT64_MAX, "ChaCha12 stream exhausted");
      chacha_block(key_, counter_++, 0, 12, block_);
      used_ = 0;
    }
    // With used_ at 60, a request for 10 bytes takes the last 4, then makes a new block and takes
    // 6 from it.
    const std::size_t n = std::min(out.size(), block_.size() - used_);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(used_), n, out.begin());
    used_ += n;
    out = out.subspan(n);
  }
}

}  // namespace primitives
