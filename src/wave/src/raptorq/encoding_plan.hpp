#pragma once
// The shared solution of one block size's full system (every source row, no
// repair row), made once per K' and kept for the life of the process.
//
// For small blocks the plan also holds each intermediate symbol as a linear
// combination of the source symbols: a repair symbol is then a combination of
// the K source symbols, which for few repairs of a small block costs less than
// running the schedule over whole symbols.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "raptorq/block_params.hpp"
#include "raptorq/schedule.hpp"

namespace qorvat::wave::raptorq {

// Block sizes up to this K' keep their source combinations (L x K' bytes).
inline constexpr std::uint32_t kMaxCombinedBlock = 256;

struct EncodingPlan {
  BlockParams params;
  Schedule schedule;
  // Row c (K' bytes): intermediate symbol c over the source symbols; empty above kMaxCombinedBlock.
  std::vector<std::uint8_t> combinations;
};

// The plan of the smallest supported K' >= k (1 <= k <= kMaxSourceSymbols).
std::shared_ptr<const EncodingPlan> encoding_plan(std::uint32_t k);

// The sum of the intermediate symbols `columns` of a solved schedule into `out`.
void sum_columns(const Schedule& schedule, const std::uint8_t* rows, std::size_t symbol_size,
                 const std::vector<std::uint32_t>& columns, std::uint8_t* out);

// Runs `schedule` over unit rows: row first + j starts as the j-th of `count`
// unit vectors, every other row as zero. Row r of the result (count bytes)
// is then what row r holds after the schedule, as a combination of those rows.
std::vector<std::uint8_t> unit_combinations(const Schedule& schedule, std::uint32_t first, std::uint32_t count);

// out = sum of coefficients[j] * symbol j, for the `count` symbols of
// `symbol_size` bytes laid one after another in `symbols`.
void combine(const std::uint8_t* coefficients, std::uint32_t count, const std::uint8_t* symbols,
             std::size_t symbol_size, std::uint8_t* out);

}  // namespace qorvat::wave::raptorq
