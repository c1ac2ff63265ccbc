/*
 * Packs block positions into runs of neighbours and expands runs back, refusing runs whose total
 * disagrees with the value's size.
 */
#include "belmistrad/runs.hpp"

#include "base/format.hpp"

namespace belmistrad {

std::vector<ExtentRun> positions_to_runs(std::span<const std::uint64_t> positions) {
  std::vector<ExtentRun> runs;
  for (std::uint64_t p : positions) {
    // Positions 5, 6, 7, 9 become {5, 3} and {9, 1}. Order is kept, and a repeated position starts
    // a new run.
    if (!runs.empty() && runs.back().start + runs.back().count == p) {
      ++runs.back().count;
    } else {
      runs.push_back({p, 1});
    }
  }
  return runs;
}

std::expected<std::vector<std::uint64_t>, std::string> extent_positions(
    std::span<const ExtentRun> runs, std::uint64_t size, std::uint64_t tract_length) {
  // The runs come from disk: total them with overflow checks before expanding.
  std::uint64_t total = 0;
  for (const ExtentRun& r : runs) {
    // Unsigned addition wraps, so a sum smaller than its first operand shows the overflow.
    if (r.start + r.count < r.start) return std::unexpected("extent run past the end of the tract");
    if (total + r.count < total) return std::unexpected("extent run total overflows");
    total += r.count;
  }
  const std::uint64_t expected = furrow_count(size);
  if (total != expected) {
    return std::unexpected(base::format("extent run total {} != furrow count {}", total, expected));
  }
  // Together with the total check this bounds the reserve below, so a huge count from disk is
  // refused before memory is requested.
  if (total > tract_length) {
    return std::unexpected(
        base::format("extent of {} furrows does not fit a tract of {} blocks", total, tract_length));
  }
  std::vector<std::uint64_t> positions;
  positions.reserve(total);
  for (const ExtentRun& r : runs) {
    for (std::uint64_t i = 0; i < r.count; ++i) positions.push_back(r.start + i);
  }
  return positions;
}

}  // namespace belmistrad
