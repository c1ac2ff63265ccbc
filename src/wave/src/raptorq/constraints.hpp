#pragma once
// The linear system over the L intermediate symbols of one block: S LDPC rows,
// H HDPC rows, then one LT row per encoding symbol taken in (by internal
// symbol id). LDPC and LT rows have 0/1 coefficients and are kept as bit
// rows; HDPC rows have coefficients in GF(256) and are kept as byte rows.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "raptorq/block_params.hpp"

namespace qorvat::wave::raptorq {

struct ConstraintSystem {
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::uint32_t words = 0;           // 64-bit words of one bit row
  std::uint32_t hdpc_first = 0;      // row index of the first HDPC row
  std::uint32_t hdpc_count = 0;
  std::uint32_t first_inactive = 0;  // columns from here on start inactive (the PI symbols)
  std::vector<std::uint64_t> bits;   // rows x words; HDPC rows stay empty here
  std::vector<std::uint8_t> hdpc;    // hdpc_count x columns
  // The HDPC rows over the first hdpc_width columns are MT x GAMMA: column i
  // of MT (below hdpc_width - 1) has its two ones in these HDPC rows, and its
  // last column is alpha^h in row h.
  std::uint32_t hdpc_width = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> mt_ones;

  bool is_hdpc(std::uint32_t row) const { return row >= hdpc_first && row < hdpc_first + hdpc_count; }
  std::uint64_t* bit_row(std::uint32_t row) { return bits.data() + std::size_t{row} * words; }
  std::uint8_t* hdpc_row(std::uint32_t index) { return hdpc.data() + std::size_t{index} * columns; }
};

// The system for `params` whose LT rows are those of `isis`, in that order.
ConstraintSystem constraint_system(const BlockParams& params, std::span<const std::uint32_t> isis);

}  // namespace qorvat::wave::raptorq
