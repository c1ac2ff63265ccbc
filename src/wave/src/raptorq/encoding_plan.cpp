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
  std::vector<std::uint32_t> isis(params.k_prime);
  std::iota(isis.begin(), isis.end(), 0u);
  std::optional<Schedule> schedule = solve(constraint_system(params, isis));
  // Every supported K' has a solvable system over its source rows; anything
  // else means the tables are damaged.
  if (!schedule) throw std::logic_error("block size without a systematic solution");
  return std::make_shared<const EncodingPlan>(EncodingPlan{params, std::move(*schedule)});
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
  return plans.try_emplace(params.k_prime, std::move(plan)).first->second;
}

void sum_columns(const Schedule& schedule, const std::uint8_t* rows, std::size_t symbol_size,
                 const std::vector<std::uint32_t>& columns, std::uint8_t* out) {
  std::memcpy(out, rows + std::size_t{schedule.row_of_column[columns[0]]} * symbol_size, symbol_size);
  for (std::size_t n = 1; n < columns.size(); ++n) {
    gf256::add_into(out, rows + std::size_t{schedule.row_of_column[columns[n]]} * symbol_size, symbol_size);
  }
}

}  // namespace qorvat::wave::raptorq
