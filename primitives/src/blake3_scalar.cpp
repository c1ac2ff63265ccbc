// The one-chain BLAKE3 kernel in use: the C library's portable compression, with
// runs of blocks and half blocks built on it.

#include <cstring>

#include "base/fatal.hpp"
#include "blake3_internal.hpp"
#include "primitives/detail/blake3_kernels.hpp"

namespace primitives::detail {
namespace {

// A chunk's blocks share one counter, so it stays fixed while cv carries over from block to block.
// With n of 0, cv is left as it was.
void portable_blocks(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n, std::uint64_t counter,
                     std::uint8_t flags) {
  for (std::size_t i = 0; i < n; ++i) {
    blake3_compress_in_place_portable(cv, blocks + 64 * i, 64, counter, flags);
    // The start flag belongs to the first block alone. Other flags stay set for the whole run, so
    // an end flag passed here would mark every block; a chunk's last block needs a call of its own
    // unless n is 1.
    flags = static_cast<std::uint8_t>(flags & ~kChunkStart);
  }
}

// The 32 bytes are zero padded to a full block, but the length given is 32, which keeps the result
// distinct from that of a 64-byte block ending in zeros.
void portable_half(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags) {
  std::uint8_t block[64] = {};
  std::memcpy(block, words, 32);
  blake3_compress_in_place_portable(cv, block, 32, 0, flags);
}

// All three pointers are set together or all null, so a test of compress speaks for the whole
// kernel.
struct Kernel {
  decltype(&blake3_compress_in_place_portable) compress = nullptr;
  decltype(&portable_blocks) blocks = nullptr;
  decltype(&portable_half) half = nullptr;
};

Kernel kernel_for(Blake3ScalarKernel which) {
  const Kernel portable{blake3_compress_in_place_portable, portable_blocks, portable_half};
  return which == Blake3ScalarKernel::best || which == Blake3ScalarKernel::portable ? portable : Kernel{};
}

// Built on first use. Callers get a reference, so that the select function can replace the kernel
// in place.
Kernel& current() {
  static Kernel k = kernel_for(Blake3ScalarKernel::best);
  return k;
}

}  // namespace

bool select_blake3_scalar_kernel(Blake3ScalarKernel kernel) {
  const Kernel k = kernel_for(kernel);
  // A refused choice returns before the assignment and leaves the kernel in use unchanged.
  if (k.compress == nullptr) return false;
  current() = k;
  return true;
}

void blake3_compress(std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                     std::uint64_t counter, std::uint8_t flags) {
  current().compress(cv, block, block_len, counter, flags);
}

void blake3_compress_blocks(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n,
                            std::uint64_t counter, std::uint8_t flags) {
  base::ensure(n > 0, "blake3_compress_blocks: no blocks");
  current().blocks(cv, blocks, n, counter, flags);
}

void blake3_compress_half_block(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags) {
  current().half(cv, words, flags);
}

}  // namespace primitives::detail
