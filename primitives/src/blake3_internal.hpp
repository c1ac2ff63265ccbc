#pragma once
// What the BLAKE3 sources share: the C library's kernels that its public header
// leaves out (blake3_library.h), the constants, and the chunk and parent steps
// built on them.

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"

#include "blake3_library.h"

namespace primitives::detail {

inline constexpr std::uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                         0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
inline constexpr std::uint8_t kChunkStart = 1, kChunkEnd = 2, kParent = 4, kRoot = 8;
// The message words each round mixes, in order.
inline constexpr std::uint8_t kSchedule[7][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8},
    {3, 4, 10, 12, 13, 2, 7, 14, 6, 5, 9, 0, 11, 15, 8, 1},
    {10, 7, 12, 9, 14, 3, 13, 15, 4, 0, 11, 2, 5, 8, 1, 6},
    {12, 13, 9, 11, 15, 10, 14, 8, 7, 2, 5, 3, 0, 1, 6, 4},
    {9, 14, 11, 5, 8, 12, 15, 1, 13, 3, 0, 10, 2, 6, 4, 7},
    {11, 15, 5, 0, 1, 9, 8, 6, 14, 10, 2, 12, 3, 4, 7, 13},
};
inline constexpr std::size_t kChunkLen = 1024;

inline void store_cv(std::uint8_t* out, const std::uint32_t cv[8]) {
  for (int i = 0; i < 8; ++i) base::store_u32_le(out + 4 * i, cv[i]);
}

// The rest of chunk `index` from `cv`, which holds the state after `done` blocks
// (done is less than the chunk's block count); its last block ends the chunk.
void finish_chunk(std::uint32_t cv[8], base::ByteView chunk, std::size_t done, std::uint64_t index);

// The chaining value of the parent of two 32-byte values lying side by side at `pair`.
void parent_of(const std::uint8_t* pair, bool root, std::uint32_t out[8]);

}  // namespace primitives::detail
