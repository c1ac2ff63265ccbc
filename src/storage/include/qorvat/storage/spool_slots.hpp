#pragma once
// Slot lengths of a spool: one slot per chunk, each a full chunk (the last one
// what is left) plus the per-slot overhead.

#include <cstdint>
#include <vector>

namespace qorvat::storage {

// Empty when the size or the chunk size is 0.
std::vector<std::uint64_t> spool_slot_lengths(std::uint64_t size, std::uint32_t chunk_size,
                                              std::uint32_t overhead);

}  // namespace qorvat::storage
