#pragma once
// One source block of the fountain code: K source symbols of T bytes each,
// coded systematically. Encoding symbol ids (ESIs) below K are the source
// symbols themselves; ids from K up (to 2^24 - 1) are repair symbols. Any K
// distinct encoding symbols restore the block with high probability, and a
// few more make a failure vanishingly rare.
//
// The solution of a block size's system is computed once per process and
// shared by every encoder of that size (from any thread); an encoder or a
// decoder itself belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/bytes.hpp"

namespace qorvat::wave::raptorq {

inline constexpr std::uint32_t kMaxSourceSymbols = 56403;
inline constexpr std::uint32_t kMaxEsi = (1u << 24) - 1;

enum class BlockError {
  no_symbols,        // K = 0, or the block is empty
  too_many_symbols,  // K above kMaxSourceSymbols
  bad_symbol_size,   // T = 0, or the block is not a whole number of symbols
};

enum class SymbolError {
  wrong_size,  // the symbol is not T bytes
  bad_esi,     // the id is above kMaxEsi
};

struct EncodingPlan;
struct BlockParams;
struct Schedule;

class BlockEncoder {
 public:
  // An encoder of `block` (K * symbol_size bytes).
  static std::expected<BlockEncoder, BlockError> make(base::ByteView block, std::size_t symbol_size);

  std::uint32_t source_symbols() const { return k_; }
  std::size_t symbol_size() const { return t_; }

  // Encoding symbol `esi` (at most kMaxEsi) into `out` (symbol_size bytes;
  // std::length_error otherwise).
  void write_symbol(std::uint32_t esi, std::span<std::uint8_t> out) const;
  base::Bytes symbol(std::uint32_t esi) const;

 private:
  BlockEncoder(std::uint32_t k, std::size_t t, std::shared_ptr<const EncodingPlan> plan) : k_(k), t_(t), plan_(std::move(plan)) {}

  std::uint32_t k_ = 0;
  std::size_t t_ = 0;
  std::shared_ptr<const EncodingPlan> plan_;
  void solve_intermediate() const;

  base::Bytes source_;  // the block as given
  // The first repair symbols of a small block are combined from the source
  // symbols; once that has cost as much as running the schedule, the schedule
  // runs and its rows serve every later repair.
  mutable std::size_t combined_repairs_ = 0;
  mutable base::Bytes intermediate_;  // the schedule's rows after it ran, once it has
};

class BlockDecoder {
 public:
  static std::expected<BlockDecoder, BlockError> make(std::uint32_t source_symbols, std::size_t symbol_size);

  std::uint32_t source_symbols() const { return k_; }
  std::size_t symbol_size() const { return t_; }

  // Takes encoding symbol `esi`. Returns the block (K * T bytes) on the call
  // that makes it restorable, nothing before or after. A symbol whose id was
  // already taken, or any symbol once the block is restored, changes nothing.
  std::expected<std::optional<base::Bytes>, SymbolError> add(std::uint32_t esi, base::ByteView symbol);

  bool restored() const { return restored_; }
  // Distinct encoding symbols taken so far.
  std::size_t symbols_taken() const { return esis_.size(); }

 private:
  BlockDecoder(std::uint32_t k, std::size_t t) : k_(k), t_(t), have_source_(k, false) {}
  std::optional<base::Bytes> try_restore();
  // Each missing source symbol's coefficients over the symbols taken.
  std::vector<std::uint8_t> missing_combinations(const BlockParams& params, const Schedule& schedule,
                                                 std::uint32_t first_taken) const;
  // The missing source symbols from the schedule run over whole symbols.
  void restore_whole(const BlockParams& params, const Schedule& schedule, std::uint32_t first_taken,
                     base::Bytes& block) const;

  std::uint32_t k_ = 0;
  std::size_t t_ = 0;
  std::vector<std::uint32_t> esis_;  // in arrival order
  std::unordered_set<std::uint32_t> seen_;
  base::Bytes symbols_;              // their bytes, in the same order
  std::vector<bool> have_source_;
  std::uint32_t sources_taken_ = 0;
  bool restored_ = false;
};

}  // namespace qorvat::wave::raptorq
