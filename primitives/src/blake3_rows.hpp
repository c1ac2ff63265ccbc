#pragma once
// BLAKE3 compression chains in row form: each state as four rows of four words,
// several chains side by side in the 128-bit lanes of wide registers, the chaining
// values kept in registers from block to block. A chain is bound by latency, and
// this form has few enough operations per step to run near that bound, where the
// word-per-lane form is bound by its operation count.

#include <cstddef>
#include <cstdint>

#include "primitives/detail/blake3_kernels.hpp"

namespace primitives::blake3_rows {

// One chain from the plain hash's key: `len` bytes (up to one chunk) hashed as
// blocks, the last one zero padded (no bytes: one empty block). Block s has the
// flags `flags`, plus `start_flags` on the first and `end_flags` on the last.
struct Chain {
  const std::uint8_t* data;
  std::size_t len;
  std::uint64_t counter;
  std::uint8_t flags, start_flags, end_flags;
};

// How many chains the row kernel in use runs side by side in one pass: 0 when this
// CPU has none (or it is switched off).
std::size_t width();

// The final chaining values of `count` (at most width()) chains. out[i] may overlap
// the data of chains 0 to i.
void run(const Chain* chains, std::size_t count, std::uint32_t (*out)[8]);

// Four chains, then the parents of chains 0 and 1 and of chains 2 and 3 (neither
// one a root) into out[0] and out[1], without the values leaving the registers.
// False, and nothing done, when the kernel in use has no such form.
bool run_pairs(const Chain* chains, std::uint32_t (*out)[8]);

}  // namespace primitives::blake3_rows
