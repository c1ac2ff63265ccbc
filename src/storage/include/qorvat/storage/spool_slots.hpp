#pragma once
// Slots of a spool: one per chunk, each a full chunk (the last one what is
// left) plus the per-slot overhead; where they lie in the file; and the fill
// test that reads a slot's state from its own bytes.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace qorvat::storage {

// Empty when the size or the chunk size is 0.
std::vector<std::uint64_t> spool_slot_lengths(std::uint64_t size, std::uint32_t chunk_size,
                                              std::uint32_t overhead);

inline constexpr std::size_t kSpoolWindow = 32;

struct SpoolLayout {
  std::vector<std::uint64_t> offsets;  // slot 0 at the base, each next one right after
  std::vector<std::uint64_t> sizes;
  std::uint64_t base = 0;
  std::uint64_t end = 0;  // base + the sum of the sizes

  friend bool operator==(const SpoolLayout&, const SpoolLayout&) = default;
};

// Refused with "spool slot under one window" when a slot is shorter than 32
// bytes, or "spool layout overflows" when an offset passes 2^64.
std::expected<SpoolLayout, std::string> spool_layout(std::uint64_t base, std::span<const std::uint64_t> sizes);

// Filled when no aligned 32-byte window is all zero and, for a length that is
// not a multiple of 32, the last min(length, 32) bytes are not all zero.
bool slot_is_filled(base::ByteView slot);

}  // namespace qorvat::storage
