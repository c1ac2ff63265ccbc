#include <cstring>

#include "qorvat/wave/raptorq/block.hpp"
#include "raptorq/encoding_plan.hpp"

namespace qorvat::wave::raptorq {

std::expected<BlockEncoder, BlockError> BlockEncoder::make(base::ByteView block, std::size_t symbol_size) {
  if (symbol_size == 0 || block.size() % symbol_size != 0) return std::unexpected(BlockError::bad_symbol_size);
  if (block.empty()) return std::unexpected(BlockError::no_symbols);
  const std::size_t k = block.size() / symbol_size;
  if (k > kMaxSourceSymbols) return std::unexpected(BlockError::too_many_symbols);

  BlockEncoder encoder(static_cast<std::uint32_t>(k), symbol_size, encoding_plan(static_cast<std::uint32_t>(k)));
  const BlockParams& p = encoder.plan_->params;
  encoder.source_.assign(block.begin(), block.end());
  // The rows of the full system: zero constraint rows, the source symbols,
  // then zero padding symbols up to K'.
  const std::size_t first_source = std::size_t{p.s} + p.h;
  encoder.intermediate_.assign(std::size_t{p.l} * symbol_size, 0);
  std::memcpy(encoder.intermediate_.data() + first_source * symbol_size, block.data(), block.size());
  std::vector<bool> live(p.l, false);
  for (std::size_t r = 0; r < k; ++r) live[first_source + r] = true;
  run(encoder.plan_->schedule, encoder.intermediate_.data(), symbol_size, live);
  return encoder;
}

void BlockEncoder::write_symbol(std::uint32_t esi, std::span<std::uint8_t> out) const {
  if (esi < k_) {
    std::memcpy(out.data(), source_.data() + std::size_t{esi} * t_, t_);
    return;
  }
  const BlockParams& p = plan_->params;
  std::vector<std::uint32_t> columns;
  lt_columns(p, esi + (p.k_prime - k_), columns);
  sum_columns(plan_->schedule, intermediate_.data(), t_, columns, out.data());
}

base::Bytes BlockEncoder::symbol(std::uint32_t esi) const {
  base::Bytes out(t_);
  write_symbol(esi, out);
  return out;
}

}  // namespace qorvat::wave::raptorq
