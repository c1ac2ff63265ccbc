#pragma once
// The data-parallel pool of the painter: rows of a band, or independent items,
// run in parallel while the calling thread waits (and may take part).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "vimra/par/function_ref.hpp"

namespace vimra::par {

// Called with the absolute row index and that row's pixels (exactly `width`).
// It may read shared, immutable parameters and writes only into its own row.
using RowFn = FunctionRef<void(std::size_t y, std::span<std::uint32_t> row)>;

// Runs `fn` once for every row of [first_row, end_row) of a row-major buffer of
// the given width, one work item per row (no split cuts a row), and returns when
// all are done. Nothing happens when first_row >= end_row. A zero width or a band
// reaching past the buffer is a broken invariant and ends the process.
void paint_row_bands(std::span<std::uint32_t> pixels, std::size_t width, std::size_t first_row,
                     std::size_t end_row, RowFn fn);

// Runs fn(i) for every i in [0, count) on the pool; returns when all are done.
void for_each_item(std::size_t count, FunctionRef<void(std::size_t)> fn);

// While one is alive the pool runs at most `threads` threads, the calling one
// included (0 counts as 1). For tests and benchmarks that compare thread counts;
// nested limits keep the smallest.
class ThreadLimit {
 public:
  explicit ThreadLimit(std::size_t threads);
  ~ThreadLimit();
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

 private:
  struct Control;
  std::unique_ptr<Control> control_;
};

}  // namespace vimra::par
