#pragma once
// The kernel that hashes the chunks and parents of small inputs, chosen at start
// from the CPU. Tests switch it to run every kernel this CPU has against the
// incremental hasher.

namespace primitives::detail {

enum class Blake3RowKernel { best, avx512, avx2, off };

// Makes `kernel` the one in use (`off`: the word-per-lane kernels only). False, and
// nothing changed, when this CPU lacks it. Not for use while other threads hash.
bool select_blake3_row_kernel(Blake3RowKernel kernel);

}  // namespace primitives::detail
