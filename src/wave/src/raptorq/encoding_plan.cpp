/*
 * Solves the full system of a block size once and shares the result between encoders. Plans are
 * keyed by K', so different K that round up to the same K' use one plan, and the padding is left
 * to the encoder. The remaining functions apply a schedule or a coefficient row to symbol bytes;
 * they work on raw buffers whose sizes the caller must get right.
 */
#include "raptorq/encoding_plan.hpp"

#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include "raptorq/gf256.hpp"

namespace qorvat::wave::raptorq {
namespace {

std::shared_ptr<const EncodingPlan> make_plan(const BlockParams& params) {
  // Ids 0 to K' - 1 give K' LT rows; with the S + H constraint rows that makes L rows for L
  // unknowns.
  std::vector<std::uint32_t> isis(params.k_prime);
  std::iota(isis.begin(), isis.end(), 0u);
  std::optional<Schedule> schedule = solve(constraint_system(params, isis));
  // Every supported K' has a solvable system over its source rows; anything
  // else means the tables are damaged.
  if (!schedule) throw std::logic_error("block size without a systematic solution");
  auto plan = std::make_shared<EncodingPlan>();
  plan->params = params;
  if (params.k_prime <= kMaxCombinedBlock) {
    const std::uint32_t first_source = params.s + params.h;
    const std::vector<std::uint8_t> rows = unit_combinations(*schedule, first_source, params.k_prime);
    plan->combinations.resize(std::size_t{params.l} * params.k_prime);
    // The schedule leaves each solved symbol in some row, so the rows are reordered here to let
    // callers index by column directly.
    for (std::uint32_t c = 0; c < params.l; ++c) {
      std::memcpy(plan->combinations.data() + std::size_t{c} * params.k_prime,
                  rows.data() + std::size_t{schedule->row_of_column[c]} * params.k_prime, params.k_prime);
    }
  }
  // The move comes last because the combinations above still read the schedule.
  plan->schedule = std::move(*schedule);
  return plan;
}

}  // namespace

std::shared_ptr<const EncodingPlan> encoding_plan(std::uint32_t k) {
  static std::mutex mutex;
  static std::map<std::uint32_t, std::shared_ptr<const EncodingPlan>> plans;
  const BlockParams params = BlockParams::for_source_symbols(k);
  {
    const std::scoped_lock lock(mutex);
    if (auto it = plans.find(params.k_prime); it != plans.end()) return it->second;
  }
  // Solved outside the lock: a large K' takes a while, and two threads that
  // race here make the same plan.
  std::shared_ptr<const EncodingPlan> plan = make_plan(params);
  const std::scoped_lock lock(mutex);
  // If another thread stored this K' first, try_emplace keeps that entry and the new plan is
  // dropped, so both callers receive the same pointer.
  return plans.try_emplace(params.k_prime, std::move(plan)).first->second;
}

void sum_columns(const Schedule& schedule, const std::uint8_t* rows, std::size_t symbol_size,
                 const std::vector<std::uint32_t>& columns, std::uint8_t* out) {
  // The first column is copied, so out needs no clearing beforehand, but columns must not be
  // empty.
  std::memcpy(out, rows + std::size_t{schedule.row_of_column[columns[0]]} * symbol_size, symbol_size);
  for (std::size_t n = 1; n < columns.size(); ++n) {
    gf256::add_into(out, rows + std::size_t{schedule.row_of_column[columns[n]]} * symbol_size, symbol_size);
  }
}

std::vector<std::uint8_t> unit_combinations(const Schedule& schedule, std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint8_t> rows(std::size_t{schedule.rows} * count, 0);
  std::vector<bool> live(schedule.rows, false);
  for (std::uint32_t j = 0; j < count; ++j) {
    // With a row width of count bytes, the schedule treats each coefficient row as if it were a
    // symbol. The same row operations that would mix the data then record how it was mixed.
    rows[std::size_t{first + j} * count + j] = 1;
    live[first + j] = true;
  }
  run(schedule, rows.data(), count, live);
  return rows;
}

void combine(const std::uint8_t* coefficients, std::uint32_t count, const std::uint8_t* symbols,
             std::size_t symbol_size, std::uint8_t* out) {
  std::memset(out, 0, symbol_size);
  // Four symbols at a time: one pass over `out` for four products.
  const std::uint8_t* src[4];
  std::uint8_t beta[4];
  std::size_t pending = 0;
  for (std::uint32_t j = 0; j < count; ++j) {
    // Zero coefficients take no slot in a batch. Ten nonzero ones make two batches of four, and
    // the loop at the end adds the last two singly.
    if (coefficients[j] == 0) continue;
    src[pending] = symbols + std::size_t{j} * symbol_size;
    beta[pending] = coefficients[j];
    if (++pending == 4) {
      gf256::add_four_multiples_into(out, src, beta, symbol_size);
      pending = 0;
    }
  }
  for (std::size_t p = 0; p < pending; ++p) gf256::add_multiple_into(out, src[p], beta[p], symbol_size);
}

}  // namespace qorvat::wave::raptorq
