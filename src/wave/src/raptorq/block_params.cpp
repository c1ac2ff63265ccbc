/*
 * Turns a block size into the counts that shape its equation system, and an internal symbol id
 * into the intermediate columns that symbol sums. The column list depends only on the parameters,
 * the id and the tables. The constraint rows and the repair symbols both come from it, so the
 * draws and their order must stay the same for both.
 */
#include "raptorq/block_params.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qorvat::wave::raptorq {
namespace {

bool is_prime(std::uint32_t n) {
  if (n < 2) return false;
  for (std::uint32_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// The cumulative degree distribution of the LT symbols, over 2^20.
constexpr std::array<std::uint32_t, 31> kDegreeBounds = {
    0,       5243,    529531,  704294,  791675,  844104,  879057,  904023,  922747,  937311,  948962,
    958494,  966438,  973160,  978921,  983914,  988283,  992138,  995565,  998631,  1001391, 1003887,
    1006157, 1008229, 1010129, 1011876, 1013490, 1014983, 1016370, 1017662, 1048576};

// Finds the first bound above v: 600000 passes 5243 and 529531 but not 704294, so the degree is 3.
// The cap w - 2 keeps the degree below the number of LT columns.
std::uint32_t degree(std::uint32_t v, std::uint32_t w) {
  std::uint32_t d = 1;
  while (d < kDegreeBounds.size() - 1 && v >= kDegreeBounds[d]) ++d;
  return std::min(d, w - 2);
}

}  // namespace

BlockParams BlockParams::for_source_symbols(std::uint32_t k) {
  const SystematicIndex* row = systematic_index_for(k);
  if (row == nullptr || k == 0) throw std::invalid_argument("source block size out of range");
  BlockParams p;
  p.k_prime = row->k_prime;
  p.j = row->j;
  p.s = row->s;
  p.h = row->h;
  p.w = row->w;
  p.l = p.k_prime + p.s + p.h;
  p.p = p.l - p.w;
  // A prime P1 lets a nonzero step in lt_columns reach every residue. For P = 14 the search ends
  // at 17.
  p.p1 = p.p;
  while (!is_prime(p.p1)) ++p.p1;
  p.b = p.w - p.s;
  return p;
}

std::uint32_t rand_value(std::uint32_t y, std::uint32_t i, std::uint32_t m) {
  // The offset i is added to each byte of y separately, with no carry between bytes: y = 0x01FF
  // and i = 2 give the indices 1, 3, 2 and 2. m must not be zero.
  const std::uint32_t x0 = (y + i) & 0xFF;
  const std::uint32_t x1 = ((y >> 8) + i) & 0xFF;
  const std::uint32_t x2 = ((y >> 16) + i) & 0xFF;
  const std::uint32_t x3 = ((y >> 24) + i) & 0xFF;
  return (random_table(0)[x0] ^ random_table(1)[x1] ^ random_table(2)[x2] ^ random_table(3)[x3]) % m;
}

void lt_columns(const BlockParams& params, std::uint32_t isi, std::vector<std::uint32_t>& columns) {
  std::uint32_t a_mult = 53591 + params.j * 997;
  // An odd multiplier gives different ids different y values modulo 2^32. With j = 1, 54588
  // becomes 54589.
  if (a_mult % 2 == 0) ++a_mult;
  const std::uint32_t b_base = 10267 * (params.j + 1);
  const std::uint32_t y = b_base + isi * a_mult;  // modulo 2^32
  const std::uint32_t v = rand_value(y, 0, 1u << 20);
  const std::uint32_t d = degree(v, params.w);
  const std::uint32_t a = 1 + rand_value(y, 1, params.w - 1);
  std::uint32_t b = rand_value(y, 2, params.w);
  const std::uint32_t d1 = d < 4 ? 2 + rand_value(isi, 3, 2) : 2;
  const std::uint32_t a1 = 1 + rand_value(isi, 4, params.p1 - 1);
  std::uint32_t b1 = rand_value(isi, 5, params.p1);

  columns.push_back(b);
  for (std::uint32_t n = 1; n < d; ++n) {
    b = (b + a) % params.w;
    columns.push_back(b);
  }
  while (b1 >= params.p) b1 = (b1 + a1) % params.p1;
  // The second walk runs modulo P1 but only P columns exist, so values from P up are stepped over:
  // with P = 10, P1 = 11 and a1 = 3, a b1 of 10 moves on to 2, which is column W + 2.
  columns.push_back(params.w + b1);
  for (std::uint32_t n = 1; n < d1; ++n) {
    b1 = (b1 + a1) % params.p1;
    while (b1 >= params.p) b1 = (b1 + a1) % params.p1;
    columns.push_back(params.w + b1);
  }
}

}  // namespace qorvat::wave::raptorq
