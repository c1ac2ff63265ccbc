#include "base/rate_limit.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(KeyedRateLimit, CapsEachKeyAndAllKeysInEachWindow) {
  ManualClock clock;
  KeyedRateLimit<int> limit(3, 5, 1s);
  auto admitted = [&](int key, int tries) {
    int n = 0;
    for (int i = 0; i < tries; ++i) n += limit.allow(key, clock.monotonic_now());
    return n;
  };
  EXPECT_EQ(admitted(1, 10), 3);  // per key
  EXPECT_EQ(admitted(2, 10), 2);  // what is left of the total
  EXPECT_EQ(admitted(3, 10), 0);
  clock.advance(999ms);
  EXPECT_EQ(admitted(3, 1), 0);
  clock.advance(1ms);  // a new window
  EXPECT_EQ(admitted(3, 10), 3);
  EXPECT_EQ(admitted(1, 10), 2);
}

TEST(RefusalThrottle, WritesTheFirstOfEachKeyAndCountsTheRestPerWindow) {
  ManualClock clock;
  RefusalThrottle<std::string> t(60s, 2);
  std::map<std::string, std::uint64_t> drained;
  auto drain = [&] {
    t.drain(clock.monotonic_now(), [&](const std::string* k, std::uint64_t n) { drained[k ? *k : "overflow"] += n; });
  };
  EXPECT_TRUE(t.note("a", clock.monotonic_now()).write);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.note("a", clock.monotonic_now()).write);
  EXPECT_TRUE(t.note("b", clock.monotonic_now()).write);
  // Past two keys, new ones share the overflow and are not written.
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(t.note("k" + std::to_string(i), clock.monotonic_now()).write);
  clock.advance(59s);
  drain();
  EXPECT_TRUE(drained.empty());
  // The next refusal of "a" after its window is written and brings its count.
  clock.advance(1s);
  const auto v = t.note("a", clock.monotonic_now());
  EXPECT_TRUE(v.write);
  EXPECT_EQ(v.earlier_suppressed, 4u);
  drain();  // "b" wrote once and counted nothing; the overflow counted 7
  EXPECT_EQ(drained, (std::map<std::string, std::uint64_t>{{"overflow", 7}}));
  EXPECT_EQ(t.keys(), 1u);
  EXPECT_TRUE(t.note("c", clock.monotonic_now()).write);
  EXPECT_FALSE(t.note("a", clock.monotonic_now()).write);
  clock.advance(60s);
  drained.clear();
  drain();
  EXPECT_EQ(drained, (std::map<std::string, std::uint64_t>{{"a", 1}}));
  EXPECT_EQ(t.keys(), 0u);
}

}  // namespace
}  // namespace base
