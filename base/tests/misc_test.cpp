/*
 * Covers small base helpers that share no state: text formatting, wiping and comparing secrets,
 * thread names, a clock moved by hand, and the fatal exit. The fatal tests run their statement in
 * a child process and match what it prints to stderr, so the abort doesn't end the test run.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/secret.hpp"
#include "base/thread.hpp"

namespace base {
namespace {

TEST(Format, PlaceholdersEscapesAndMismatchedCounts) {
  enum class Kind { a = 3 };
  EXPECT_EQ(format("{} + {} = {}", 1, 2u, -3L), "1 + 2 = -3");
  EXPECT_EQ(format("{{{}}}", "x"), "{x}");
  // A placeholder without an argument stays in the text as it is, and surplus arguments are
  // dropped, so a wrong count still yields a message.
  EXPECT_EQ(format("{} {}", std::string("only")), "only {}");
  EXPECT_EQ(format("none", 1, 2), "none");
  EXPECT_EQ(format("{} {} {}", true, 'c', Kind::a), "true c 3");
  EXPECT_EQ(format("{}", 0.1), "0.1");
  // A uint8_t must print as a number; streamed as a character type it would come out as one raw
  // byte.
  EXPECT_EQ(format("{}", static_cast<std::uint8_t>(200)), "200");
}

TEST(Format, FixedDecimals) {
  EXPECT_EQ(format("{}", Fixed{2.5, 3}), "2.500");
  EXPECT_EQ(format("1/{} s", Fixed{250.0000001, 0}), "1/250 s");
  EXPECT_EQ(format("{}", Fixed{0.004, 4}), "0.0040");
  EXPECT_EQ(format("{} EV", Fixed{0.5, 2, true}), "+0.50 EV");
  EXPECT_EQ(format("{}", Fixed{-1.25, 2, true}), "-1.25");
  EXPECT_EQ(format("[{}]", Fixed{1.5, 5, false, 9}), "[  1.50000]");
  // The last field is a minimum width: 1.50000 is padded on the left to nine characters, while
  // this longer value is not cut to four.
  EXPECT_EQ(format("[{}]", Fixed{-12345.678, 1, false, 4}), "[-12345.7]");
  EXPECT_EQ(format("{}", Fixed{1023.999, 0}), "1024");
}

TEST(Secret, WipeClearsAndComparesByValue) {
  std::array<std::uint8_t, 4> raw{1, 2, 3, 4};
  Secret<4> a{std::span<const std::uint8_t, 4>(raw)};
  Secret<4> b = a;
  EXPECT_TRUE(a == b);
  b[3] = 9;
  EXPECT_FALSE(a == b);
  wipe(raw);
  EXPECT_EQ(raw, (std::array<std::uint8_t, 4>{}));
  SecretBytes grow(3, 7);
  // Growing from 3 to 1000 bytes normally moves the buffer, and the old contents must come along.
  grow.resize(1000, 1);
  EXPECT_EQ(grow[0], 7);
}

TEST(Thread, NamesAreSetAndCut) {
  std::string seen;
  auto th = spawn_named("a-very-long-thread-name", [&] { seen = thread_name(); });
  // The join must come before the read of seen, which the other thread writes. The expected name
  // has 15 characters, the Linux limit without the terminating null.
  th.join();
  EXPECT_EQ(seen, "a-very-long-thr");
}

TEST(ManualClock, SleepAdvancesWithoutWaiting) {
  ManualClock clock;
  auto t0 = clock.monotonic_now();
  auto w0 = clock.wall_now();
  clock.sleep_for(std::chrono::hours(5));
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(clock.monotonic_now() - t0, std::chrono::hours(5) + std::chrono::seconds(1));
  EXPECT_EQ(clock.wall_now() - w0, std::chrono::hours(5) + std::chrono::seconds(1));
  // Only sleep_for counts as slept; the second added by advance moves both clocks but not this
  // total.
  EXPECT_EQ(clock.slept(), std::chrono::hours(5));
}

TEST(FatalDeathTest, PrintsLocationAndAborts) {
  EXPECT_DEATH(fatal("broken invariant"), "PANIC at .*misc_test\\.cpp:[0-9]+:[0-9]+: broken invariant");
  EXPECT_DEATH(ensure(false, "must hold"), "PANIC at .*: must hold");
}

TEST(FatalDeathTest, HookSeesTheLine) {
  EXPECT_DEATH(
      {
        set_fatal_hook([](std::string_view line) noexcept {
          // A string_view need not end in a null, so the length is passed along, as the int that
          // the precision argument requires.
          std::fprintf(stderr, "hook saw [%.*s]\n", static_cast<int>(line.size()), line.data());
        });
        fatal("boom");
      },
      "hook saw \\[PANIC at .*: boom\\]");
}

}  // namespace
}  // namespace base
