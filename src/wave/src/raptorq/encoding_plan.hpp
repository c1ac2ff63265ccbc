#pragma once
// The shared solution of one block size's full system (every source row, no
// repair row), made once per K' and kept for the life of the process.

#include <memory>

#include "raptorq/block_params.hpp"
#include "raptorq/schedule.hpp"

namespace qorvat::wave::raptorq {

struct EncodingPlan {
  BlockParams params;
  Schedule schedule;
};

// The plan of the smallest supported K' >= k (1 <= k <= kMaxSourceSymbols).
std::shared_ptr<const EncodingPlan> encoding_plan(std::uint32_t k);

// The sum of the intermediate symbols `columns` of a solved schedule into `out`.
void sum_columns(const Schedule& schedule, const std::uint8_t* rows, std::size_t symbol_size,
                 const std::vector<std::uint32_t>& columns, std::uint8_t* out);

}  // namespace qorvat::wave::raptorq
