#include "qorvat/storage/spool_slots.hpp"

#include <algorithm>

namespace qorvat::storage {

std::vector<std::uint64_t> spool_slot_lengths(std::uint64_t size, std::uint32_t chunk_size,
                                              std::uint32_t overhead) {
  std::vector<std::uint64_t> out;
  if (size == 0 || chunk_size == 0) return out;
  const std::uint64_t n = size / chunk_size + (size % chunk_size != 0);
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t left = size - i * chunk_size;
    out.push_back(std::min<std::uint64_t>(chunk_size, left) + overhead);
  }
  return out;
}

}  // namespace qorvat::storage
