#pragma once
// The derived counts of one supported block size K', the code's generator and
// the columns of intermediate symbols an encoding symbol sums (by its internal
// symbol id: source ids below K' including padding, then repair ids).

#include <cstdint>
#include <vector>

#include "qorvat/wave/raptorq/tables.hpp"

namespace qorvat::wave::raptorq {

struct BlockParams {
  std::uint32_t k_prime = 0;
  std::uint32_t j = 0;   // systematic index
  std::uint32_t s = 0;   // LDPC symbols
  std::uint32_t h = 0;   // HDPC symbols
  std::uint32_t w = 0;   // LT symbols
  std::uint32_t l = 0;   // intermediate symbols: K' + S + H
  std::uint32_t p = 0;   // permanently inactive symbols: L - W
  std::uint32_t p1 = 0;  // smallest prime >= P
  std::uint32_t b = 0;   // LT symbols that are not LDPC symbols: W - S

  // The parameters of the smallest supported K' >= k (k from 1 to 56403).
  static BlockParams for_source_symbols(std::uint32_t k);
};

// The generator: y and i pick the table entries, m bounds the result.
std::uint32_t rand_value(std::uint32_t y, std::uint32_t i, std::uint32_t m);

// The intermediate columns (distinct, each with coefficient 1) that the
// encoding symbol of internal id `isi` adds up, appended to `columns`.
void lt_columns(const BlockParams& params, std::uint32_t isi, std::vector<std::uint32_t>& columns);

}  // namespace qorvat::wave::raptorq
