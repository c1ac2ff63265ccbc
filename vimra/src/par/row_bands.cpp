/*
 * Spreads work over the TBB pool, either by pixel row or by plain index, and lets a caller cap the
 * number of threads. Both loops ask for the usable thread count first and fall back to an ordinary
 * loop when only one thread is available. A live ThreadLimit lowers that count and so can switch
 * them to the serial path.
 */
#include "vimra/par/row_bands.hpp"
#include "vimra/par/pool_threads.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>

#include "base/fatal.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::par {
namespace {

}  // namespace

// Takes the smaller of the arena's concurrency and the global limit, but at least 1: an arena of 8
// under a limit of 3 gives 3.
std::size_t pool_threads() {
  const auto arena = static_cast<std::size_t>(std::max(tbb::this_task_arena::max_concurrency(), 1));
  const std::size_t allowed = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return std::max<std::size_t>(1, std::min(arena, allowed));
}

namespace {

// True when the pool may run only the calling thread.
bool single_thread() { return pool_threads() == 1; }

}  // namespace

// Calls fn once per row with that row's width pixels. Calls for different rows may overlap in time
// and come in any order, so fn must not rely on row order or write shared state unsynchronised.
void paint_row_bands(std::span<std::uint32_t> pixels, std::size_t width, std::size_t first_row,
                     std::size_t end_row, RowFn fn) {
  if (first_row >= end_row) return;
  // An empty row range has already returned, so a zero width is accepted there.
  base::ensure(width != 0, "paint_row_bands: zero width");
  base::ensure(paint::holds_area(pixels.size(), width, end_row),
               "paint_row_bands: band reaches past the buffer");
  // A pool of one thread runs the rows in order, without tasks.
  if (single_thread()) {
    for (std::size_t y = first_row; y < end_row; ++y) fn(y, pixels.subspan(y * width, width));
    return;
  }
  // One item per row; the auto partitioner starts from one split per thread and
  // divides further where rows cost unevenly.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(first_row, end_row, 1),
                    [&](const tbb::blocked_range<std::size_t>& rows) {
                      for (std::size_t y = rows.begin(); y != rows.end(); ++y) {
                        fn(y, pixels.subspan(y * width, width));
                      }
                    });
}

// The same scheme for bare indices 0 to count - 1, with the same demands on fn. A single item runs
// directly on the caller.
void for_each_item(std::size_t count, FunctionRef<void(std::size_t)> fn) {
  if (count == 0) return;
  if (count == 1 || single_thread()) {
    for (std::size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  // parallel_for returns only when all items are done, which keeps the captured references valid.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1),
                    [&](const tbb::blocked_range<std::size_t>& items) {
                      for (std::size_t i = items.begin(); i != items.end(); ++i) fn(i);
                    });
}

struct ThreadLimit::Control {
  // A request for 0 threads is raised to 1, since TBB needs a positive limit.
  explicit Control(std::size_t threads)
      : control(tbb::global_control::max_allowed_parallelism, std::max<std::size_t>(threads, 1)) {}
  tbb::global_control control;
};

ThreadLimit::ThreadLimit(std::size_t threads) : control_(std::make_unique<Control>(threads)) {}

// Defined here because the unique_ptr can delete Control only where the type is complete.
// Destroying it ends this limit.
ThreadLimit::~ThreadLimit() = default;

}  // namespace vimra::par
