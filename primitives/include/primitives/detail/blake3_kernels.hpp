#pragma once
// The kernels that hash with BLAKE3, chosen at start from the CPU. Tests switch
// them to run every kernel this CPU has against the others.

#include <cstddef>
#include <cstdint>

namespace primitives::detail {

// The kernel for one chain of compressions at a time: the C library's portable code
// (`best` names the one chosen at start).
enum class Blake3ScalarKernel { best, portable };

// Makes `kernel` the one in use. False, and nothing changed, when this CPU lacks it.
// Not for use while other threads hash.
bool select_blake3_scalar_kernel(Blake3ScalarKernel kernel);

// One compression of `block` into `cv` in place, through the one-chain kernel in use.
void blake3_compress(std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                     std::uint64_t counter, std::uint8_t flags);

// `n` (at least one) whole blocks of one chunk in a row into `cv`, none of them the
// chunk's last: the first with `flags`, the rest the same without the chunk-start flag.
void blake3_compress_blocks(std::uint32_t cv[8], const std::uint8_t* blocks, std::size_t n,
                            std::uint64_t counter, std::uint8_t flags);

// One compression into `cv` in place of the block of the 32 bytes `words` and 32 zero
// bytes (block length 32) at counter 0, through the one-chain kernel in use.
void blake3_compress_half_block(std::uint32_t cv[8], const std::uint8_t words[32], std::uint8_t flags);

}  // namespace primitives::detail
