/*
 * Rebuilds a block of k_ source symbols of t_ bytes from a mix of source and repair symbols. add()
 * collects distinct symbols and, once it has k_ of them, calls try_restore() on each new one until
 * the block comes out. Received source symbols are copied straight to their place; missing ones
 * need the constraint system solved, and are then computed either by running the schedule over
 * whole symbols or from byte coefficients that combine the received ones. Coefficients for small
 * symbol sets are remembered and reused.
 */
#include <algorithm>
#include <cstring>
#include <numeric>

#include "qorvat/wave/raptorq/block.hpp"
#include "raptorq/encoding_plan.hpp"
#include "raptorq/restorations.hpp"

namespace qorvat::wave::raptorq {

std::expected<BlockDecoder, BlockError> BlockDecoder::make(std::uint32_t source_symbols, std::size_t symbol_size) {
  if (source_symbols == 0) return std::unexpected(BlockError::no_symbols);
  if (source_symbols > kMaxSourceSymbols) return std::unexpected(BlockError::too_many_symbols);
  if (symbol_size == 0) return std::unexpected(BlockError::bad_symbol_size);
  return BlockDecoder(source_symbols, symbol_size);
}

std::expected<std::optional<base::Bytes>, SymbolError> BlockDecoder::add(std::uint32_t esi, base::ByteView symbol) {
  if (symbol.size() != t_) return std::unexpected(SymbolError::wrong_size);
  if (esi > kMaxEsi) return std::unexpected(SymbolError::bad_esi);
  // Duplicates and anything after the block is restored are ignored without an error. The block is
  // therefore returned once, by the call that completes it.
  if (restored_ || !seen_.insert(esi).second) return std::nullopt;
  esis_.push_back(esi);
  symbols_.insert(symbols_.end(), symbol.begin(), symbol.end());
  if (esi < k_) {
    have_source_[esi] = true;
    ++sources_taken_;
  }
  // Fewer than k_ symbols cannot determine the block, so no solving is tried before that.
  if (esis_.size() < k_) return std::nullopt;
  std::optional<base::Bytes> block = try_restore();
  if (block) {
    restored_ = true;
    // The symbols are no longer needed.
    base::Bytes().swap(symbols_);
  }
  return block;
}

std::optional<base::Bytes> BlockDecoder::try_restore() {
  base::Bytes block(std::size_t{k_} * t_);
  for (std::size_t n = 0; n < esis_.size(); ++n) {
    if (esis_[n] < k_) std::memcpy(block.data() + std::size_t{esis_[n]} * t_, symbols_.data() + n * t_, t_);
  }
  // With all source symbols present the copies above are the whole block, and nothing has to be
  // solved.
  if (sources_taken_ == k_) return block;

  const auto taken = static_cast<std::uint32_t>(esis_.size());
  const bool rememberable = esis_.size() <= kRememberedRestorationSymbols;
  std::shared_ptr<const Restoration> restoration;
  // The coefficients depend on k_ and the symbol numbers, not on the data, so they serve any block
  // with the same set. Their columns follow the order of esis_, which is also the order in
  // symbols_.
  if (rememberable) restoration = remembered_restoration(k_, esis_);
  if (!restoration) {
    // Rows: the constraints, the zero padding symbols, then every symbol taken.
    const BlockParams params = BlockParams::for_source_symbols(k_);
    std::vector<std::uint32_t> isis(params.k_prime - k_ + esis_.size());
    std::iota(isis.begin(), isis.begin() + (params.k_prime - k_), k_);
    for (std::size_t n = 0; n < esis_.size(); ++n) {
      // Repair numbers shift up past the padding. With k_ 11 and k_prime 12, the padding symbol is
      // 11, source symbol 3 stays 3 and repair symbol 11 becomes 12.
      isis[params.k_prime - k_ + n] = esis_[n] < k_ ? esis_[n] : esis_[n] + (params.k_prime - k_);
    }
    std::optional<Schedule> schedule = solve(constraint_system(params, isis));
    // The symbols taken so far do not determine the block; they are all kept, and the next new one
    // triggers another attempt.
    if (!schedule) return std::nullopt;
    const std::uint32_t first_taken = params.s + params.h + (params.k_prime - k_);
    // Either run the schedule over whole symbols, or over unit rows (one byte
    // per symbol taken) and then combine the taken symbols into each missing
    // one: few missing symbols of a small block cost less the second way.
    const std::size_t missing = k_ - sources_taken_;
    // For 1000 operations, 100-byte symbols, 50 taken and 2 missing, the whole way costs 100,000
    // and the combined way 50,000 + 10,000 = 60,000. A set small enough to remember takes the
    // combined way whatever the cost, since only that yields coefficients to store.
    const std::size_t whole_cost = schedule->ops.size() * t_;
    const std::size_t combined_cost = schedule->ops.size() * taken + missing * taken * t_;
    if (!rememberable && combined_cost >= whole_cost) {
      restore_whole(params, *schedule, first_taken, block);
      return block;
    }
    restoration = std::make_shared<const Restoration>(missing_combinations(params, *schedule, first_taken));
    if (rememberable) remember_restoration(k_, esis_, restoration);
  }
  // m counts the missing symbols in rising order, which must match the order in which
  // missing_combinations() writes its rows of taken coefficients.
  std::size_t m = 0;
  for (std::uint32_t esi = 0; esi < k_; ++esi) {
    if (have_source_[esi]) continue;
    combine(restoration->data() + m * taken, taken, symbols_.data(), t_, block.data() + std::size_t{esi} * t_);
    ++m;
  }
  return block;
}

std::vector<std::uint8_t> BlockDecoder::missing_combinations(const BlockParams& params, const Schedule& schedule,
                                                             std::uint32_t first_taken) const {
  const auto taken = static_cast<std::uint32_t>(esis_.size());
  // Gives each solved row as coefficients over the taken symbols. A missing source symbol is the
  // XOR of the rows behind its LT columns, so its coefficients are the XOR of theirs;
  // row_of_column finds the row that holds each column.
  const std::vector<std::uint8_t> rows = unit_combinations(schedule, first_taken, taken);
  std::vector<std::uint8_t> out;
  std::vector<std::uint32_t> columns;
  for (std::uint32_t esi = 0; esi < k_; ++esi) {
    if (have_source_[esi]) continue;
    columns.clear();
    lt_columns(params, esi, columns);
    const std::size_t at = out.size();
    out.resize(at + taken, 0);
    for (const std::uint32_t c : columns) {
      const std::uint8_t* row = rows.data() + std::size_t{schedule.row_of_column[c]} * taken;
      for (std::uint32_t j = 0; j < taken; ++j) out[at + j] ^= row[j];
    }
  }
  return out;
}

void BlockDecoder::restore_whole(const BlockParams& params, const Schedule& schedule, std::uint32_t first_taken,
                                 base::Bytes& block) const {
  // The constraint and padding rows must start as zeros; only the rows from first_taken on receive
  // data. symbols_ is already packed in row order, so one copy fills them.
  base::Bytes rows(std::size_t{schedule.rows} * t_, 0);
  std::memcpy(rows.data() + std::size_t{first_taken} * t_, symbols_.data(), symbols_.size());
  std::vector<bool> live(schedule.rows, false);
  for (std::size_t r = first_taken; r + 1 < schedule.rows; ++r) live[r] = true;  // not the working row
  run(schedule, rows.data(), t_, live);
  std::vector<std::uint32_t> columns;
  for (std::uint32_t esi = 0; esi < k_; ++esi) {
    if (have_source_[esi]) continue;
    columns.clear();
    lt_columns(params, esi, columns);
    sum_columns(schedule, rows.data(), t_, columns, block.data() + std::size_t{esi} * t_);
  }
}

}  // namespace qorvat::wave::raptorq
