/*
 * Checks that paint_row_bands hands each row of a half-open band to its callback exactly once, and
 * that for_each_item does the same for indices. The first test repeats under several thread limits
 * and counts in atomics, since callbacks may run at the same time. The others pin the band's
 * edges, the empty cases and the messages a broken range dies with.
 */
#include "vimra/par/row_bands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vimra::par {
namespace {

TEST(RowBands, EveryRowOnceWhateverTheThreadCount) {
  constexpr std::size_t kWidth = 7, kHeight = 300;
  for (std::size_t threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    ThreadLimit limit(threads);
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    std::vector<std::atomic<int>> calls(kHeight);
    paint_row_bands(pixels, kWidth, 10, kHeight, [&](std::size_t y, std::span<std::uint32_t> row) {
      calls[y].fetch_add(1);
      ASSERT_EQ(row.size(), kWidth);
      ASSERT_EQ(row.data(), pixels.data() + y * kWidth);
      // Adds instead of assigning, so a row painted twice would show: row 12 must end at 12, not
      // 24.
      for (std::uint32_t& p : row) p += static_cast<std::uint32_t>(y);
    });
    for (std::size_t y = 0; y < kHeight; ++y) {
      EXPECT_EQ(calls[y].load(), y >= 10 ? 1 : 0) << y;
      EXPECT_EQ(pixels[y * kWidth + kWidth - 1], y >= 10 ? y : 0u);
    }
  }
}

TEST(RowBands, EdgesOfTheBand) {
  std::vector<std::uint32_t> pixels(4 * 5, 0);
  std::vector<std::size_t> seen;
  paint_row_bands(pixels, 4, 2, 3, [&](std::size_t y, std::span<std::uint32_t>) { seen.push_back(y); });
  EXPECT_EQ(seen, std::vector<std::size_t>{2});

  // An empty band runs nothing, even over no buffer at all and a zero width.
  paint_row_bands({}, 0, 3, 3, [&](std::size_t y, std::span<std::uint32_t>) { seen.push_back(y); });
  // A band whose end lies before its start counts as empty too, so seen still holds only the 2
  // from the first call.
  paint_row_bands(pixels, 4, 4, 1, [&](std::size_t y, std::span<std::uint32_t>) { seen.push_back(y); });
  EXPECT_EQ(seen.size(), 1u);

  // The last row reaches the end of the buffer.
  paint_row_bands(pixels, 4, 4, 5, [](std::size_t, std::span<std::uint32_t> row) { row.back() = 9; });
  EXPECT_EQ(pixels.back(), 9u);
}

TEST(RowBandsDeathTest, BrokenRangeEndsTheProcess) {
  std::vector<std::uint32_t> pixels(4 * 5, 0);
  auto nothing = [](std::size_t, std::span<std::uint32_t>) {};
  // Six rows of 4 need 24 pixels and the buffer has 20.
  EXPECT_DEATH(paint_row_bands(pixels, 4, 0, 6, nothing), "band reaches past the buffer");
  EXPECT_DEATH(paint_row_bands(pixels, 0, 0, 1, nothing), "zero width");
}

TEST(ForEachItem, EveryItemOnce) {
  std::vector<std::atomic<int>> calls(1000);
  for_each_item(calls.size(), [&](std::size_t i) { calls[i].fetch_add(1); });
  for (auto& c : calls) EXPECT_EQ(c.load(), 1);
  for_each_item(0, [&](std::size_t) { FAIL(); });
}

}  // namespace
}  // namespace vimra::par
