/*
 * Fills the coefficient matrix that the solver works on, one group of rows after another. The LDPC
 * and LT rows go into packed bits, while the HDPC rows go into bytes because their coefficients
 * are full field elements. Row order is a contract with the encoder, which lays out its symbol
 * buffer in the same order.
 */
#include "raptorq/constraints.hpp"

#include "raptorq/gf256.hpp"

namespace qorvat::wave::raptorq {
namespace {

// Flips rather than sets, so a column hit twice cancels, as addition modulo 2 requires. Column 70
// is bit 6 of word 1.
void toggle(std::uint64_t* row, std::uint32_t column) { row[column / 64] ^= std::uint64_t{1} << (column % 64); }

void add_ldpc_rows(const BlockParams& p, ConstraintSystem& sys) {
  for (std::uint32_t i = 0; i < p.b; ++i) {
    // Each of the first B columns enters three rows, spaced by a step that grows every S columns:
    // with S = 7, column 20 has step 3 and enters rows 6, 2 and 5.
    const std::uint32_t a = 1 + i / p.s;
    std::uint32_t b = i % p.s;
    toggle(sys.bit_row(b), i);
    b = (b + a) % p.s;
    toggle(sys.bit_row(b), i);
    b = (b + a) % p.s;
    toggle(sys.bit_row(b), i);
  }
  for (std::uint32_t i = 0; i < p.s; ++i) toggle(sys.bit_row(i), p.b + i);
  for (std::uint32_t i = 0; i < p.s; ++i) {
    toggle(sys.bit_row(i), p.w + i % p.p);
    toggle(sys.bit_row(i), p.w + (i + 1) % p.p);
  }
}

// G_HDPC = MT x GAMMA, computed column by column from the right:
// G[i][k] = MT[i][k] + alpha * G[i][k + 1], then the identity over the H HDPC columns.
void add_hdpc_rows(const BlockParams& p, ConstraintSystem& sys) {
  const std::uint32_t width = p.k_prime + p.s;
  std::vector<std::uint8_t> mt(std::size_t{p.h} * width, 0);
  for (std::uint32_t j = 0; j + 1 < width; ++j) {
    const std::uint32_t first = rand_value(j + 1, 6, p.h);
    // The added distance is 1 to H - 1, so the two rows always differ: H = 10, first = 8 and a
    // draw of 4 give row 3.
    const std::uint32_t second = (first + rand_value(j + 1, 7, p.h - 1) + 1) % p.h;
    mt[std::size_t{first} * width + j] = 1;
    mt[std::size_t{second} * width + j] = 1;
    sys.mt_ones.emplace_back(first, second);
  }
  sys.hdpc_width = width;
  for (std::uint32_t i = 0; i < p.h; ++i) mt[std::size_t{i} * width + width - 1] = gf256::alpha_power(i);

  for (std::uint32_t i = 0; i < p.h; ++i) {
    std::uint8_t* row = sys.hdpc_row(i);
    const std::uint8_t* m = mt.data() + std::size_t{i} * width;
    std::uint8_t acc = 0;
    // Running from the right needs one multiplication per column instead of a full matrix product.
    // A row of MT ending in 1, 0, 4 yields 17, 8, 4.
    for (std::uint32_t k = width; k-- > 0;) {
      acc = static_cast<std::uint8_t>(m[k] ^ gf256::mul(2, acc));
      row[k] = acc;
    }
    row[width + i] = 1;
  }
}

}  // namespace

ConstraintSystem constraint_system(const BlockParams& params, std::span<const std::uint32_t> isis) {
  ConstraintSystem sys;
  sys.columns = params.l;
  sys.rows = params.s + params.h + static_cast<std::uint32_t>(isis.size());
  sys.words = (params.l + 63) / 64;
  sys.hdpc_first = params.s;
  sys.hdpc_count = params.h;
  sys.first_inactive = params.w;
  sys.bits.assign(std::size_t{sys.rows} * sys.words, 0);
  sys.hdpc.assign(std::size_t{params.h} * params.l, 0);
  add_ldpc_rows(params, sys);
  add_hdpc_rows(params, sys);
  std::vector<std::uint32_t> columns;
  for (std::size_t n = 0; n < isis.size(); ++n) {
    // lt_columns appends, so the previous row's columns must go first.
    columns.clear();
    lt_columns(params, isis[n], columns);
    std::uint64_t* row = sys.bit_row(params.s + params.h + static_cast<std::uint32_t>(n));
    for (const std::uint32_t c : columns) toggle(row, c);
  }
  return sys;
}

}  // namespace qorvat::wave::raptorq
