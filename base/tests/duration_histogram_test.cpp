/*
 * Checks that bin_of and lower_edge describe one gapless split of time, and that quantile answers
 * with the lower edge of the bin holding the requested rank. Quantiles are given in thousandths;
 * max is kept exactly, outside the bins.
 */
#include "base/duration_histogram.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

TEST(DurationHistogram, BinsAreContiguousAcrossTheBands) {
  // Bins step by 100 us below 20 ms, 1 ms below 200 ms and 10 ms below 2 s; 2 s and 1 h share a
  // bin, and a negative duration lands in the first.
  struct Case {
    nanoseconds d;
    microseconds edge;
  };
  for (const Case& c : {Case{0ns, 0us}, Case{99us, 0us}, Case{100us, 100us}, Case{19'999us, 19'900us},
                        Case{20ms, 20ms}, Case{20'999us, 20ms}, Case{199'999us, 199ms}, Case{200ms, 200ms},
                        Case{1'999'999us, 1'990ms}, Case{2s, 2s}, Case{1h, 2s}, Case{-5ms, 0us}}) {
    SCOPED_TRACE(c.d.count());
    EXPECT_EQ(DurationHistogram::lower_edge(DurationHistogram::bin_of(c.d)), c.edge);
  }
  for (std::size_t i = 1; i < DurationHistogram::kBins; ++i) {
    ASSERT_LT(DurationHistogram::lower_edge(i - 1), DurationHistogram::lower_edge(i)) << i;
    ASSERT_EQ(DurationHistogram::bin_of(DurationHistogram::lower_edge(i)), i);
  }
}

TEST(DurationHistogram, QuantilesAreNearestRankAndTheMaximumIsExact) {
  DurationHistogram h;
  EXPECT_EQ(h.quantile(500), 0us);
  EXPECT_EQ(h.count(), 0u);
  // 98 ticks of 2 ms, one of 30.5 ms, one of 250.7 ms.
  for (int i = 0; i < 98; ++i) h.add(2ms);
  h.add(30'500us);
  h.add(250'700us);
  EXPECT_EQ(h.count(), 100u);
  EXPECT_EQ(h.quantile(500), 2ms);
  EXPECT_EQ(h.quantile(980), 2ms);
  EXPECT_EQ(h.quantile(990), 30ms);
  EXPECT_EQ(h.quantile(1000), 250ms);
  EXPECT_EQ(h.quantile(0), 2ms) << "the lowest rank is the first";
  EXPECT_EQ(h.max(), 250'700us);
  h.add(1ms);
  // 990 thousandths of 101 is 99.99, rounded up to rank 100, which is the 30.5 ms tick.
  EXPECT_EQ(h.quantile(990), 30ms) << "rank 100 of 101";
  h.clear();
  EXPECT_EQ(h.count(), 0u);
  EXPECT_EQ(h.max(), 0ns);
  EXPECT_EQ(h.quantile(990), 0us);
}

}  // namespace
}  // namespace base
