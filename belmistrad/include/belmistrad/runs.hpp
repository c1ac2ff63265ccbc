#pragma once
// Capacities of a tract block and the run codec of extent leaves: a large
// value's furrow positions in chunk order, kept as (start, count) runs.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace belmistrad {

// Value bytes one block holds beside its key.
inline constexpr std::uint64_t kPayloadPerBlock = 3927;
// Runs one extent leaf holds.
inline constexpr std::size_t kMaxExtentRuns = 123;

struct ExtentRun {
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  bool operator==(const ExtentRun&) const = default;
};

// Furrow blocks of a value of `size` bytes.
constexpr std::uint64_t furrow_count(std::uint64_t size) {
  return size / kPayloadPerBlock + (size % kPayloadPerBlock != 0 ? 1 : 0);
}

// Merges ascending consecutive positions: [7, 8, 9, 3, 4] gives (7, 3), (3, 2).
std::vector<ExtentRun> positions_to_runs(std::span<const std::uint64_t> positions);

// Expands runs into positions after checking that their total is the furrow
// count of `size` and that the value fits a tract of `tract_length` blocks.
std::expected<std::vector<std::uint64_t>, std::string> extent_positions(
    std::span<const ExtentRun> runs, std::uint64_t size, std::uint64_t tract_length);

}  // namespace belmistrad
