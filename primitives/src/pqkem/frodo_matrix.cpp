// FrodoKEM matrix arithmetic. The public matrix A is never stored: its rows are
// produced by SHAKE128 from (row index || seed_A) and consumed as they come.

#include <array>
#include <cstring>

#include "pqkem/frodo.hpp"
#include "pqkem/hash.hpp"

namespace primitives::pqkem::frodo {
namespace {

// Widening to 32 bits first matters: two uint16_t operands would promote to int, which 65535 *
// 65535 overflows. The cast back keeps the product modulo 2^16, which is enough because FrodoKEM's
// q is a power of two no larger than 2^16.
inline std::uint16_t mul16(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) * b);
}

// Writes `rows` consecutive rows of A, starting at `first`, into `out` (rows x n).
class RowGenerator {
 public:
  // p is held by reference and must outlive the generator. The seed is copied once behind the two
  // index bytes, which rows() rewrites for each row.
  RowGenerator(const Params& p, const std::uint8_t* seed_a) : p_(p), bytes_(2 * p.n) {
    std::memcpy(input_.data() + 2, seed_a, seed_a_bytes);
  }

  void rows(std::size_t first, std::size_t rows, std::uint16_t* out) {
    for (std::size_t r = 0; r < rows; ++r) {
      // The index is absorbed little-endian: row 258 hashes the bytes 2, 1 and then the seed.
      auto index = static_cast<std::uint16_t>(first + r);
      input_[0] = static_cast<std::uint8_t>(index);
      input_[1] = static_cast<std::uint8_t>(index >> 8);
      shake_.reset().absorb(input_.data(), input_.size()).squeeze(bytes_.data(), bytes_.size());
      std::uint16_t* row = out + r * p_.n;
      for (std::size_t j = 0; j < p_.n; ++j) {
        row[j] = static_cast<std::uint16_t>(bytes_[2 * j] | (bytes_[2 * j + 1] << 8));
      }
    }
  }

 private:
  const Params& p_;
  Shake shake_{Shake::Width::k128};
  std::array<std::uint8_t, 2 + seed_a_bytes> input_{};
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

// Computes out = A * S + E, with out and e as n x nbar and s_t as S transposed (nbar x n), so that
// each sum walks two contiguous rows.
void mul_add_as_plus_e(const Params& p, std::uint16_t* out, const std::uint16_t* s_t,
                       const std::uint16_t* e, const std::uint8_t* seed_a) {
  const std::size_t n = p.n;
  constexpr std::size_t block = 4;
  std::memcpy(out, e, n * nbar * sizeof(std::uint16_t));
  RowGenerator gen(p, seed_a);
  std::vector<std::uint16_t> a(block * n);
  // n must be a multiple of 4, since each pass generates and writes four whole rows. One pass over
  // s then serves four output rows.
  for (std::size_t i = 0; i < n; i += block) {
    gen.rows(i, block, a.data());
    const std::uint16_t* a0 = a.data();
    const std::uint16_t* a1 = a0 + n;
    const std::uint16_t* a2 = a1 + n;
    const std::uint16_t* a3 = a2 + n;
    for (std::size_t k = 0; k < nbar; ++k) {
      const std::uint16_t* s = s_t + k * n;
      std::uint16_t sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
      for (std::size_t j = 0; j < n; ++j) {
        sum0 = static_cast<std::uint16_t>(sum0 + mul16(a0[j], s[j]));
        sum1 = static_cast<std::uint16_t>(sum1 + mul16(a1[j], s[j]));
        sum2 = static_cast<std::uint16_t>(sum2 + mul16(a2[j], s[j]));
        sum3 = static_cast<std::uint16_t>(sum3 + mul16(a3[j], s[j]));
      }
      out[(i + 0) * nbar + k] = static_cast<std::uint16_t>(out[(i + 0) * nbar + k] + sum0);
      out[(i + 1) * nbar + k] = static_cast<std::uint16_t>(out[(i + 1) * nbar + k] + sum1);
      out[(i + 2) * nbar + k] = static_cast<std::uint16_t>(out[(i + 2) * nbar + k] + sum2);
      out[(i + 3) * nbar + k] = static_cast<std::uint16_t>(out[(i + 3) * nbar + k] + sum3);
    }
  }
}

// Computes out = S * A + E, with out, s and e as nbar x n. A is available by rows only, so row i
// is scaled by S[k][i] and added to output row k, instead of forming dot products with columns of
// A.
void mul_add_sa_plus_e(const Params& p, std::uint16_t* out, const std::uint16_t* s,
                       const std::uint16_t* e, const std::uint8_t* seed_a) {
  const std::size_t n = p.n;
  // E has to be in place first, because the loops below only add to out.
  std::memcpy(out, e, n * nbar * sizeof(std::uint16_t));
  RowGenerator gen(p, seed_a);
  std::vector<std::uint16_t> row(n);
  for (std::size_t i = 0; i < n; ++i) {
    gen.rows(i, 1, row.data());
    for (std::size_t k = 0; k < nbar; ++k) {
      const std::uint16_t coef = s[k * n + i];
      std::uint16_t* o = out + k * n;
      for (std::size_t j = 0; j < n; ++j) o[j] = static_cast<std::uint16_t>(o[j] + mul16(coef, row[j]));
    }
  }
}

// Computes out = S * B + E, with s as nbar x n, b as n x nbar, and out and e as nbar x nbar.
void mul_add_sb_plus_e(const Params& p, std::uint16_t* out, const std::uint16_t* b,
                       const std::uint16_t* s, const std::uint16_t* e) {
  const std::size_t n = p.n;
  for (std::size_t k = 0; k < nbar; ++k) {
    for (std::size_t i = 0; i < nbar; ++i) {
      std::uint16_t sum = e[k * nbar + i];
      for (std::size_t j = 0; j < n; ++j) sum = static_cast<std::uint16_t>(sum + mul16(s[k * n + j], b[j * nbar + i]));
      out[k * nbar + i] = sum;
    }
  }
}

// Computes out = B' * S as nbar x nbar. Taking S transposed turns entry (i, j) into the dot
// product of row i of bp and row j of s_t.
void mul_bs(const Params& p, std::uint16_t* out, const std::uint16_t* bp, const std::uint16_t* s_t) {
  const std::size_t n = p.n;
  for (std::size_t i = 0; i < nbar; ++i) {
    for (std::size_t j = 0; j < nbar; ++j) {
      std::uint16_t sum = 0;
      for (std::size_t k = 0; k < n; ++k) sum = static_cast<std::uint16_t>(sum + mul16(bp[i * n + k], s_t[j * n + k]));
      out[i * nbar + j] = sum;
    }
  }
}

}  // namespace primitives::pqkem::frodo
