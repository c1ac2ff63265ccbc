/*
 * Encodes one source block: ids below K return slices of the stored block, and higher ids return
 * repair symbols computed on demand. A repair starts either from the plan's per-source
 * combinations or from the solved intermediate symbols, which are kept once made. The factory
 * checks the sizes first, so the later arithmetic can count on whole symbols and a K of at least
 * 1.
 */
#include <cstring>
#include <stdexcept>

#include "qorvat/wave/raptorq/block.hpp"
#include "raptorq/encoding_plan.hpp"

namespace qorvat::wave::raptorq {

std::expected<BlockEncoder, BlockError> BlockEncoder::make(base::ByteView block, std::size_t symbol_size) {
  if (symbol_size == 0 || block.size() % symbol_size != 0) return std::unexpected(BlockError::bad_symbol_size);
  if (block.empty()) return std::unexpected(BlockError::no_symbols);
  const std::size_t k = block.size() / symbol_size;
  if (k > kMaxSourceSymbols) return std::unexpected(BlockError::too_many_symbols);
  BlockEncoder encoder(static_cast<std::uint32_t>(k), symbol_size, encoding_plan(static_cast<std::uint32_t>(k)));
  encoder.source_.assign(block.begin(), block.end());
  return encoder;
}

void BlockEncoder::solve_intermediate() const {
  const BlockParams& p = plan_->params;
  // The rows of the full system: zero constraint rows, the source symbols,
  // then zero padding symbols up to K'.
  const std::size_t first_source = std::size_t{p.s} + p.h;
  intermediate_.assign(std::size_t{plan_->schedule.rows} * t_, 0);
  std::memcpy(intermediate_.data() + first_source * t_, source_.data(), source_.size());
  std::vector<bool> live(plan_->schedule.rows, false);
  // Only the K real source rows are flagged; constraint and padding rows start out as zeros.
  for (std::size_t r = 0; r < k_; ++r) live[first_source + r] = true;
  run(plan_->schedule, intermediate_.data(), t_, live);
}

void BlockEncoder::write_symbol(std::uint32_t esi, std::span<std::uint8_t> out) const {
  if (out.size() != t_) throw std::length_error("encoding symbol buffer of the wrong size");
  if (esi < k_) {
    std::memcpy(out.data(), source_.data() + std::size_t{esi} * t_, t_);
    return;
  }
  const BlockParams& p = plan_->params;
  std::vector<std::uint32_t> columns;
  // Repair ids step over the padding ids: with K = 8 and K' = 10, ESI 8 becomes internal id 10.
  lt_columns(p, esi + (p.k_prime - k_), columns);
  // Each combined repair is charged K operations against the schedule's length. With K = 100 and
  // 1,000 operations, ten repairs go this way and the eleventh solves the system; intermediate_ is
  // then filled, which closes this branch.
  if (intermediate_.empty() && !plan_->combinations.empty() &&
      (combined_repairs_ + 1) * k_ <= plan_->schedule.ops.size()) {
    ++combined_repairs_;
    std::vector<std::uint8_t> coefficients(p.k_prime, 0);
    for (const std::uint32_t c : columns) {
      const std::uint8_t* row = plan_->combinations.data() + std::size_t{c} * p.k_prime;
      // Stops at K because padding symbols are zero, so their coefficients add nothing.
      for (std::uint32_t j = 0; j < k_; ++j) coefficients[j] ^= row[j];
    }
    combine(coefficients.data(), k_, source_.data(), t_, out.data());
    return;
  }
  if (intermediate_.empty()) solve_intermediate();
  sum_columns(plan_->schedule, intermediate_.data(), t_, columns, out.data());
}

base::Bytes BlockEncoder::symbol(std::uint32_t esi) const {
  base::Bytes out(t_);
  write_symbol(esi, out);
  return out;
}

}  // namespace qorvat::wave::raptorq
