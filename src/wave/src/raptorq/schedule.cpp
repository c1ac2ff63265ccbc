#include "raptorq/schedule.hpp"

#include <bit>
#include <utility>

#include "raptorq/gf256.hpp"

namespace qorvat::wave::raptorq {
namespace {

enum class ColumnState : std::uint8_t {
  active,    // not yet decided
  pivot,     // solved by one chosen bit row
  inactive,  // left for the dense part
};

bool has_bit(const std::uint64_t* row, std::uint32_t column) { return (row[column / 64] >> (column % 64)) & 1; }

std::uint32_t active_weight(const std::uint64_t* row, const std::vector<std::uint64_t>& active, std::uint32_t words) {
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < words; ++i) w += static_cast<std::uint32_t>(std::popcount(row[i] & active[i]));
  return w;
}

template <class F>
void for_each_bit(const std::uint64_t* row, std::uint32_t words, F&& f) {
  for (std::uint32_t i = 0; i < words; ++i) {
    std::uint64_t word = row[i];
    while (word != 0) {
      f(i * 64 + static_cast<std::uint32_t>(std::countr_zero(word)));
      word &= word - 1;
    }
  }
}

// The state the elimination carries from its sparse pass to its dense pass.
struct Elimination {
  ConstraintSystem sys;
  Schedule schedule;
  std::vector<std::uint64_t> active;  // bit mask of the active columns
  std::vector<ColumnState> state;
  std::vector<std::uint32_t> inactive_columns;
  std::vector<std::uint32_t> candidates;  // bit rows not chosen yet
  std::vector<std::uint32_t> weight;      // active bits per bit row
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chosen;  // {row, pivot column}

  explicit Elimination(ConstraintSystem s) : sys(std::move(s)) {
    schedule.rows = sys.rows + 1;
    schedule.row_of_column.assign(sys.columns, 0);
    active.assign(sys.words, 0);
    state.assign(sys.columns, ColumnState::active);
    for (std::uint32_t c = 0; c < sys.columns; ++c) {
      if (c < sys.first_inactive) {
        active[c / 64] |= std::uint64_t{1} << (c % 64);
      } else {
        state[c] = ColumnState::inactive;
        inactive_columns.push_back(c);
      }
    }
    weight.assign(sys.rows, 0);
    for (std::uint32_t r = 0; r < sys.rows; ++r) {
      if (sys.is_hdpc(r)) continue;
      candidates.push_back(r);
      weight[r] = active_weight(sys.bit_row(r), active, sys.words);
    }
  }

  void leave_active(std::uint32_t column, ColumnState to) {
    state[column] = to;
    active[column / 64] &= ~(std::uint64_t{1} << (column % 64));
    if (to == ColumnState::inactive) inactive_columns.push_back(column);
    for (const std::uint32_t r : candidates) {
      if (has_bit(sys.bit_row(r), column)) --weight[r];
    }
  }

  void record(SymbolOp::Kind kind, std::uint32_t dst, std::uint32_t src, std::uint8_t beta) {
    schedule.ops.push_back(SymbolOp{dst, src, beta, kind});
  }

  // The sparse pass: repeatedly take the bit row with the fewest active
  // columns, solve one of them by it and set its other active columns aside
  // as inactive, then clear that column from every other row.
  void sparse_pass() {
    while (true) {
      std::size_t best = candidates.size();
      std::uint32_t best_weight = UINT32_MAX;
      for (std::size_t n = 0; n < candidates.size(); ++n) {
        const std::uint32_t w = weight[candidates[n]];
        if (w != 0 && w < best_weight) {
          best = n;
          best_weight = w;
          if (w == 1) break;
        }
      }
      if (best == candidates.size()) break;
      const std::uint32_t row = candidates[best];
      candidates[best] = candidates.back();
      candidates.pop_back();

      const std::uint64_t* bits = sys.bit_row(row);
      std::uint32_t pivot = UINT32_MAX;
      std::vector<std::uint32_t> others;
      for (std::uint32_t i = 0; i < sys.words; ++i) {
        std::uint64_t word = bits[i] & active[i];
        while (word != 0) {
          const std::uint32_t c = i * 64 + static_cast<std::uint32_t>(std::countr_zero(word));
          word &= word - 1;
          if (pivot == UINT32_MAX) {
            pivot = c;
          } else {
            others.push_back(c);
          }
        }
      }
      chosen.emplace_back(row, pivot);
      leave_active(pivot, ColumnState::pivot);
      for (const std::uint32_t c : others) leave_active(c, ColumnState::inactive);

      for (const std::uint32_t r : candidates) {
        std::uint64_t* target = sys.bit_row(r);
        if (!has_bit(target, pivot)) continue;
        for (std::uint32_t i = 0; i < sys.words; ++i) target[i] ^= bits[i];
        weight[r] = active_weight(target, active, sys.words);
        record(SymbolOp::Kind::add, r, row, 1);
      }
      // The HDPC rows' symbols are summed once the pass is over (add_hdpc_sums).
      for (std::uint32_t h = 0; h < sys.hdpc_count; ++h) {
        std::uint8_t* target = sys.hdpc_row(h);
        const std::uint8_t beta = target[pivot];
        if (beta == 0) continue;
        for_each_bit(bits, sys.words, [&](std::uint32_t c) { target[c] ^= beta; });
      }
    }
    add_hdpc_sums();
    // Columns no bit row reaches any more are left to the dense pass.
    for (std::uint32_t c = 0; c < sys.columns; ++c) {
      if (state[c] == ColumnState::active) leave_active(c, ColumnState::inactive);
    }
  }

  // A chosen row has no bit at any other pivot, so clearing its pivot from an
  // HDPC row leaves that row's other pivot entries as they were: HDPC row h
  // gains the sum over chosen rows of G[h][pivot] times the chosen row, where G
  // is the original MT x GAMMA. That sum is y = the chosen rows placed at their
  // pivots, taken through GAMMA by the running sum acc = alpha * acc + y[i]
  // and through MT by adding acc to the two rows of column i: a pass of cheap
  // operations in one working row instead of a multiple per row and pivot.
  void add_hdpc_sums() {
    std::vector<std::uint32_t> row_at(sys.hdpc_width, UINT32_MAX);
    for (const auto& [row, pivot] : chosen) {
      if (pivot < sys.hdpc_width) row_at[pivot] = row;
    }
    const std::uint32_t acc = sys.rows;
    for (std::uint32_t i = 0; i < sys.hdpc_width; ++i) {
      if (i > 0) record(SymbolOp::Kind::times_alpha, acc, acc, 2);
      if (row_at[i] != UINT32_MAX) record(SymbolOp::Kind::add, acc, row_at[i], 1);
      if (i + 1 < sys.hdpc_width) {
        record(SymbolOp::Kind::add, sys.hdpc_first + sys.mt_ones[i].first, acc, 1);
        record(SymbolOp::Kind::add, sys.hdpc_first + sys.mt_ones[i].second, acc, 1);
      } else {
        for (std::uint32_t h = 0; h < sys.hdpc_count; ++h) {
          record(SymbolOp::Kind::add_multiple, sys.hdpc_first + h, acc, gf256::alpha_power(h));
        }
      }
    }
  }

  // The dense pass: Gauss-Jordan over the inactive columns of the rows not
  // chosen. False when they do not have full rank.
  bool dense_pass() {
    std::vector<std::uint32_t> rows = candidates;
    for (std::uint32_t h = 0; h < sys.hdpc_count; ++h) rows.push_back(sys.hdpc_first + h);
    const std::size_t u = inactive_columns.size();
    if (rows.size() < u) return false;
    std::vector<std::uint8_t> dense(rows.size() * u, 0);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      std::uint8_t* out = dense.data() + k * u;
      if (sys.is_hdpc(rows[k])) {
        const std::uint8_t* in = sys.hdpc_row(rows[k] - sys.hdpc_first);
        for (std::size_t j = 0; j < u; ++j) out[j] = in[inactive_columns[j]];
      } else {
        const std::uint64_t* in = sys.bit_row(rows[k]);
        for (std::size_t j = 0; j < u; ++j) out[j] = has_bit(in, inactive_columns[j]) ? 1 : 0;
      }
    }
    for (std::size_t j = 0; j < u; ++j) {
      std::size_t found = j;
      while (found < rows.size() && dense[found * u + j] == 0) ++found;
      if (found == rows.size()) return false;
      if (found != j) {
        std::swap_ranges(dense.begin() + static_cast<std::ptrdiff_t>(found * u),
                         dense.begin() + static_cast<std::ptrdiff_t>(found * u + u),
                         dense.begin() + static_cast<std::ptrdiff_t>(j * u));
        std::swap(rows[found], rows[j]);
      }
      std::uint8_t* pivot_row = dense.data() + j * u;
      if (pivot_row[j] != 1) {
        const std::uint8_t inv = gf256::inverse(pivot_row[j]);
        gf256::scale(pivot_row + j, inv, u - j);
        record(SymbolOp::Kind::scale, rows[j], rows[j], inv);
      }
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k == j) continue;
        std::uint8_t* other = dense.data() + k * u;
        const std::uint8_t f = other[j];
        if (f == 0) continue;
        gf256::add_multiple_into(other + j, pivot_row + j, f, u - j);
        record(f == 1 ? SymbolOp::Kind::add : SymbolOp::Kind::add_multiple, rows[k], rows[j], f);
      }
    }
    for (std::size_t j = 0; j < u; ++j) schedule.row_of_column[inactive_columns[j]] = rows[j];
    return true;
  }

  // Each chosen row holds its pivot and inactive columns only: subtract the
  // solved inactive symbols.
  void back_substitute() {
    for (const auto& [row, pivot] : chosen) {
      for_each_bit(sys.bit_row(row), sys.words, [&](std::uint32_t c) {
        if (c != pivot) record(SymbolOp::Kind::add, row, schedule.row_of_column[c], 1);
      });
      schedule.row_of_column[pivot] = row;
    }
  }
};

}  // namespace

std::optional<Schedule> solve(ConstraintSystem system) {
  Elimination e(std::move(system));
  e.sparse_pass();
  if (!e.dense_pass()) return std::nullopt;
  e.back_substitute();
  return std::move(e.schedule);
}

void run(const Schedule& schedule, std::uint8_t* symbols, std::size_t symbol_size, std::vector<bool>& live) {
  for (const SymbolOp& op : schedule.ops) {
    std::uint8_t* dst = symbols + std::size_t{op.dst} * symbol_size;
    switch (op.kind) {
      case SymbolOp::Kind::add:
        if (!live[op.src]) break;
        gf256::add_into(dst, symbols + std::size_t{op.src} * symbol_size, symbol_size);
        live[op.dst] = true;
        break;
      case SymbolOp::Kind::add_multiple:
        if (!live[op.src]) break;
        gf256::add_multiple_into(dst, symbols + std::size_t{op.src} * symbol_size, op.beta, symbol_size);
        live[op.dst] = true;
        break;
      case SymbolOp::Kind::scale:
        if (live[op.dst]) gf256::scale(dst, op.beta, symbol_size);
        break;
      case SymbolOp::Kind::times_alpha:
        if (live[op.dst]) gf256::times_alpha(dst, symbol_size);
        break;
    }
  }
}

}  // namespace qorvat::wave::raptorq
