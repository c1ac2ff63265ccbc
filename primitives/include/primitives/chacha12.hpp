#pragma once
// The ChaCha12 keystream used as a deterministic random stream: 12 rounds, the
// "expand 32-byte k" constants, a 32-byte key, a 64-bit block counter from 0 in words
// 12-13 (low word first) and the 64-bit stream number 0 in words 14-15.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "primitives/random.hpp"

namespace primitives {

// One 64-byte ChaCha block of `rounds` rounds (even) for a 256-bit key, with `counter`
// in words 12-13 and `nonce` in words 14-15. Exposed for the stream and its tests.
void chacha_block(std::span<const std::uint8_t, 32> key, std::uint64_t counter,
                  std::uint64_t nonce, int rounds, std::span<std::uint8_t, 64> out);

// The stream, read front to back. Its state is wiped when it dies.
class ChaCha12Stream final : public RandomSource {
 public:
  explicit ChaCha12Stream(std::span<const std::uint8_t, 32> key);
  ~ChaCha12Stream() override;
  ChaCha12Stream(const ChaCha12Stream&) = delete;
  ChaCha12Stream& operator=(const ChaCha12Stream&) = delete;

  void fill(std::span<std::uint8_t> out) override;

 private:
  std::array<std::uint8_t, 32> key_;
  std::array<std::uint8_t, 64> block_;
  std::uint64_t counter_ = 0;  // next block to make
  std::size_t used_ = 64;      // bytes of block_ already handed out
};

}  // namespace primitives
