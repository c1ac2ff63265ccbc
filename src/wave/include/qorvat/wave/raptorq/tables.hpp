#pragma once
// The fountain code's constant tables: the four tables of 256 words behind its
// pseudo-random generator, and the supported block sizes K' (10 to 56403), each
// with its systematic index J and its counts of LDPC (S) and HDPC (H) symbols
// and of LT symbols (W). A block of K source symbols is coded as the smallest
// supported K' >= K, padded with zero symbols.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qorvat::wave::raptorq {

struct SystematicIndex {
  std::uint32_t k_prime = 0;  // supported source block size
  std::uint32_t j = 0;        // systematic index
  std::uint32_t s = 0;        // LDPC symbols
  std::uint32_t h = 0;        // HDPC symbols
  std::uint32_t w = 0;        // LT symbols
};

// The generator's table `which` (0 to 3).
std::span<const std::uint32_t, 256> random_table(std::size_t which);

// Every supported block size, K' increasing.
std::span<const SystematicIndex> systematic_indices();

// The row of the smallest K' >= k; null when k is above the largest K'.
const SystematicIndex* systematic_index_for(std::uint32_t k);

}  // namespace qorvat::wave::raptorq
