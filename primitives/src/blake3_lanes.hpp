#pragma once
// BLAKE3 compressions of independent blocks side by side, each lane with its own
// chaining value, counter, block length and flags (the library's multi-input kernel
// gives every lane the same ones). It finishes the chunks of small trees, whose last
// blocks differ in length, and merges their parents.

#include <cstddef>
#include <cstdint>

namespace primitives::blake3_lanes {

inline constexpr std::size_t kMaxLanes = 16;

// Lanes in structure-of-arrays form: word w of lane l is at [w][l].
struct Batch {
  alignas(64) std::uint32_t cv[8][kMaxLanes];  // in: chaining values; out: compressed
  alignas(64) std::uint32_t msg[16][kMaxLanes];
  alignas(64) std::uint32_t counter_lo[kMaxLanes];
  alignas(64) std::uint32_t counter_hi[kMaxLanes];
  alignas(64) std::uint32_t block_len[kMaxLanes];
  alignas(64) std::uint32_t flags[kMaxLanes];

  // Lane `lane`'s message: `len` (at most 64) bytes, zero padded.
  void set_block(std::size_t lane, const std::uint8_t* block, std::size_t len);
  // Lane `lane`'s message: two chaining values (a parent block).
  void set_parent(std::size_t lane, const std::uint32_t left[8], const std::uint32_t right[8]);
  void set_cv(std::size_t lane, const std::uint32_t cv[8]);
  void get_cv(std::size_t lane, std::uint32_t cv[8]) const;
  void set_params(std::size_t lane, std::uint64_t counter, std::uint32_t len, std::uint32_t flags);
};

// Compresses lanes 0 to lanes - 1 (at most kMaxLanes); the other lanes' words are
// left in an unspecified state.
void compress(Batch& batch, std::size_t lanes);

}  // namespace primitives::blake3_lanes
