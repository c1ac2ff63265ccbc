// The tier rules: one rung up at a time on a clean stream, down on lost
// windows until the peer's report is heard, on the peer's report, and on a
// rising round trip.

#include <gtest/gtest.h>

#include <chrono>

#include "captured_log.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/tier_adapt.hpp"

namespace qorvat::wave {
namespace {

using namespace std::chrono_literals;
using testing::CapturedLog;
using Monotonic = base::Clock::Monotonic;

const Monotonic kTierT0 = Monotonic{} + 100s;

// A round trip whose bucket minima rise by `step` ms a bucket from 50 ms (the
// second sample of each bucket pair is the one kept).
RoundTrip rising_rtt(std::uint32_t step) {
  RoundTrip rtt;
  // With a step of 10 the trips are 50, 55, 60, 70, 80 and 90 ms. The first opens a bucket and the
  // second closes it with min(50, 55) = 50, then each one closes a bucket alone. The minima are
  // 50, 60, 70, 80 and 90, a slope of 100 ms/s, or ten times the step.
  const std::uint32_t values[] = {50, 50 + step / 2, 50 + step, 50 + 2 * step, 50 + 3 * step, 50 + 4 * step};
  for (int i = 0; i < 6; ++i) {
    const Monotonic at = kTierT0 + i * 100ms;
    // on_tail is given a start 1 s before kTierT0, so that second is added here. It keeps the echo
    // above zero for the first sample: 1,000,000 - 50,000 = 950,000.
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(at - kTierT0).count() + 1'000'000;
    const auto echo = static_cast<std::uint32_t>(since - 1000 * values[i]);
    rtt.on_tail(at, kTierT0 - 1s, echo, 0);
  }
  return rtt;
}

TEST(TierUp, ClimbsARungPerTwentyFiveWindowsAndASecondAndPlaidAfterAHundred) {
  struct Case {
    const char* name;
    std::chrono::milliseconds spacing;
    bool plaid_armed;
    std::vector<double> ups_at;  // seconds after the start
  };
  // A rung needs 25 good windows in a row and 1 s since the last change. At 10 ms the windows take
  // 0.25 s, so the second decides; at 80 ms they take 2 s. Plaid needs 100 windows counted from
  // the last climb: 1 s at 10 ms, but 8 s at 80 ms, hence 6 + 8 = 14.
  const Case cases[] = {
      {"every 10 ms: the second governs", 10ms, true, {1.0, 2.0, 3.0, 4.0}},
      {"every 80 ms: the windows govern", 80ms, true, {2.0, 4.0, 6.0, 14.0}},
      {"without the LAN no plaid", 10ms, false, {1.0, 2.0, 3.0}},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    TierAdapt t = tier_adapt_start(kTierT0);
    // Without samples there is no slope, so the round trip cannot hold the climb in these cases.
    const RoundTrip flat;
    std::vector<double> ups;
    for (Monotonic now = kTierT0 + c.spacing; now < kTierT0 + 20s; now += c.spacing) {
      if (tier_on_window(t, now, c.plaid_armed, flat, log)) ups.push_back(std::chrono::duration<double>(now - kTierT0).count());
    }
    ASSERT_EQ(ups.size(), c.ups_at.size()) << c.name;
    for (std::size_t i = 0; i < ups.size(); ++i) EXPECT_NEAR(ups[i], c.ups_at[i], 1e-9) << c.name << " up " << i;
    EXPECT_EQ(t.ups, c.ups_at.size()) << c.name;
    std::vector<std::string> want = {"WAVE: tier up → 32 kbps", "WAVE: tier up → 64 kbps", "WAVE: tier up → 128 kbps"};
    if (c.plaid_armed) want.push_back("WAVE: tier up → plaid (raw 48 kHz PCM, 768 kbps, one 5 ms frame per datagram)");
    EXPECT_EQ(log.lines(), want) << c.name;
  }
}

TEST(TierUp, APeerReportHoldsTheClimbForASecondAndPlaidForTen) {
  CapturedLog log;
  const RoundTrip flat;
  TierAdapt t = tier_adapt_start(kTierT0);
  t.tier = 2;
  // Enough windows for a rung are set directly, so that the report is the only thing that can
  // refuse the first call.
  t.streak = 30;
  tier_peer_loss_byte(t, 1, kTierT0 + 500ms);
  EXPECT_FALSE(tier_on_window(t, kTierT0 + 1400ms, true, flat, log)) << "0.9 s after a nonzero report";
  EXPECT_TRUE(tier_on_window(t, kTierT0 + 1500ms, true, flat, log));
  // A climb sets the streak back, so it is raised again, here past the 100 that plaid needs. 9 s
  // is 8.5 s after the report and 10.5 s is exactly 10 s after it, which is enough.
  t.streak = 200;
  EXPECT_FALSE(tier_on_window(t, kTierT0 + 9s, true, flat, log)) << "plaid waits 10 s after the report";
  EXPECT_TRUE(tier_on_window(t, kTierT0 + 10500ms, true, flat, log));
  EXPECT_EQ(t.tier, kPlaidTier);
  t.streak = 500;
  EXPECT_FALSE(tier_on_window(t, kTierT0 + 20s, true, flat, log)) << "no rung above plaid";
}

TEST(TierUp, ARisingRoundTripOrARecentLossDownHoldsTheClimb) {
  CapturedLog log;
  TierAdapt t = tier_adapt_start(kTierT0);
  t.streak = 50;
  // A step of 2 ms per bucket is 20 ms/s. The refusal leaves the tier as it was, so the next call
  // can climb at the same moment with the slope of 10.
  const RoundTrip rising = rising_rtt(2);  // 20 ms/s
  EXPECT_FALSE(tier_on_window(t, kTierT0 + 5s, true, rising, log));
  EXPECT_TRUE(tier_on_window(t, kTierT0 + 5s, true, rising_rtt(1), log)) << "10 ms/s still climbs";
  t.last_loss_down = kTierT0 + 5s;
  t.streak = 50;
  // This is 1.9 s after the loss down, and the next call at exactly 2 s may climb. The last climb
  // was at 5 s, so the one second rule is already met in both.
  EXPECT_FALSE(tier_on_window(t, kTierT0 + 6900ms, true, RoundTrip{}, log)) << "2 s after a loss down";
  EXPECT_TRUE(tier_on_window(t, kTierT0 + 7s, true, RoundTrip{}, log));
}

TEST(TierDownA, TwoLostWindowsWithinTwoSecondsOnlyUntilThePeerReports) {
  CapturedLog log;
  TierAdapt t = tier_adapt_start(kTierT0);
  t.tier = 2;
  t.streak = 10;
  EXPECT_FALSE(tier_on_lost(t, kTierT0 + 1s, log));
  // A single lost window costs the whole streak even when the tier does not change.
  EXPECT_EQ(t.streak, 0u);
  EXPECT_TRUE(tier_on_lost(t, kTierT0 + 3s, log)) << "an entry exactly 2.000 s old stays";
  EXPECT_EQ(t.tier, 1);
  EXPECT_EQ(t.last_loss_down, kTierT0 + 3s);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"WAVE: tier down → 32 kbps (2 windows lost within 2s)"});
  // There are again two lost windows inside 2 s by now, so only the wait since the down at 3 s
  // holds the tier. At 5 s that wait is over.
  EXPECT_FALSE(tier_on_lost(t, kTierT0 + 3500ms, log));
  EXPECT_FALSE(tier_on_lost(t, kTierT0 + 4s, log)) << "the next down waits 2 s after the last";
  EXPECT_TRUE(tier_on_lost(t, kTierT0 + 5s, log));
  EXPECT_EQ(t.tier, 0);
  EXPECT_FALSE(tier_on_lost(t, kTierT0 + 8s, log));
  EXPECT_FALSE(tier_on_lost(t, kTierT0 + 8s, log)) << "nothing under tier 0";

  TierAdapt heard = tier_adapt_start(kTierT0);
  heard.tier = 3;
  // Even a report of 0 lost counts as heard. From then on our own lost windows no longer move the
  // tier, however many come.
  tier_peer_loss_byte(heard, 0, kTierT0);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(tier_on_lost(heard, kTierT0 + 1s, log)) << "the peer's report governs";
  EXPECT_EQ(heard.tier, 3);

  TierAdapt plaid = tier_adapt_start(kTierT0);
  plaid.tier = kPlaidTier;
  // The lower rungs drop at two lost windows, but plaid takes 19 without a change. The drop goes
  // one rung down, to tier 3.
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(tier_on_lost(plaid, kTierT0 + 1s, log));
  EXPECT_TRUE(tier_on_lost(plaid, kTierT0 + 1s, log)) << "plaid drops at 20";
  EXPECT_EQ(log.lines().back(), "WAVE: tier down → 128 kbps (20 windows lost within 2s)");
}

TEST(TierDownB, ThePeersReportDropsOrHoldsOncePerSecond) {
  CapturedLog log;
  RoundTrip rtt;
  // One sample of 1,000,000 - 970,000 = 30,000 µs makes the average and the floor both 30 ms, so
  // there is no queue to see.
  rtt.on_tail(kTierT0, kTierT0 - 1s, 970'000, 0);  // 30 ms
  TierAdapt t = tier_adapt_start(kTierT0);
  t.tier = 3;
  tier_peer_loss_byte(t, 5, kTierT0 + 100ms);
  EXPECT_FALSE(tier_one_second(t, kTierT0 + 1s, true, rtt, log));
  // Each report is used by one call of tier_one_second, so the line appears again only because a
  // new report came. The call at 3 s has none and stays quiet.
  tier_peer_loss_byte(t, 5, kTierT0 + 1100ms);
  EXPECT_FALSE(tier_one_second(t, kTierT0 + 2s, true, rtt, log));
  const std::string holding =
      "WAVE: peer reported 5 lost with a flat queue (ema 30 over floor 30) — radio loss, holding 128 kbps";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{holding, holding}));
  EXPECT_FALSE(tier_one_second(t, kTierT0 + 3s, true, rtt, log)) << "a quiet period does nothing";
  EXPECT_EQ(log.lines().size(), 2u);

  log.clear();
  tier_peer_loss_byte(t, 20, kTierT0 + 3100ms);
  EXPECT_TRUE(tier_one_second(t, kTierT0 + 4s, true, rtt, log)) << "20 or more drops regardless of the round trip";
  EXPECT_EQ(t.tier, 2);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "WAVE: tier down → 64 kbps (the peer reported 20 lost in their last second — their "
                             "receive governs our tier)"});
  tier_peer_loss_byte(t, 30, kTierT0 + 4100ms);
  EXPECT_FALSE(tier_one_second(t, kTierT0 + 5s, true, rtt, log)) << "two downs by the report at least 2 s apart";
  // The report from 4.1 s was used up by the refused call at 5 s, so a new one is needed. At 6 s
  // exactly 2 s have passed since the down at 4 s.
  tier_peer_loss_byte(t, 30, kTierT0 + 5100ms);
  EXPECT_TRUE(tier_one_second(t, kTierT0 + 6s, true, rtt, log));
  EXPECT_EQ(t.tier, 1);

  // Off the LAN, an EMA 100 ms over the floor is a queue: a report of 2 drops.
  RoundTrip queued;
  queued.on_tail(kTierT0, kTierT0 - 1s, 950'000, 0);  // 50 ms
  // Arrival and echo move together, so each of these trips is 50 + 400 = 450 ms and the average
  // comes close to that over a floor of 50. All samples lie within 200 ms, too few buckets for a
  // slope, so the average alone decides.
  for (int i = 1; i < 200; ++i) queued.on_tail(kTierT0 + i * 1ms, kTierT0 - 1s, 950'000 + i * 1000 - 400'000, 0);
  ASSERT_GT(queued.ema() - 50.0f, 100.0f);
  TierAdapt far = tier_adapt_start(kTierT0);
  far.tier = 2;
  tier_peer_loss_byte(far, 2, kTierT0);
  EXPECT_TRUE(tier_one_second(far, kTierT0 + 1s, false, queued, log));
  tier_peer_loss_byte(far, 2, kTierT0 + 3s);
  // With the last down cleared, no wait can be the cause of the next answer. What differs from the
  // call before is the LAN flag.
  far.last_loss_down.reset();
  EXPECT_FALSE(tier_one_second(far, kTierT0 + 4s, true, queued, log)) << "on the LAN the EMA test does not apply";
}

TEST(TierDownC, TheSlopeExampleJumpsToTheRungUnderTheTarget) {
  // The capacity is the tier's rate divided by 1 plus the slope in seconds per second: 128,000 /
  // 1.1 = 116,364. The target is 85 % of it, 98,909, and 64 kbps is the highest rung that fits
  // under it.
  const SlopeCapacity at128 = slope_capacity(3, 100);
  EXPECT_NEAR(at128.capacity, 116'364, 0.5);
  EXPECT_NEAR(at128.target, 98'909, 0.5);
  EXPECT_EQ(at128.rung, 2);
  // From 64 kbps the capacity is 58,182 and the target 49,455, so the rung is 32 kbps.
  const SlopeCapacity at64 = slope_capacity(2, 100);
  EXPECT_NEAR(at64.target, 49'455, 0.5);
  EXPECT_EQ(at64.rung, 1);

  struct Case {
    std::uint8_t tier;
    std::uint32_t step;  // ms per bucket
    std::optional<std::uint8_t> to;
    const char* line;
  };
  // A step of 10 is 100 ms/s. In the last case the slope of 1000 ms/s halves 32 kbps to 16, and
  // the target of 13.6 kbps lies under every rung, so the lowest one is taken.
  const Case cases[] = {
      {3, 10, 2,
       "WAVE: tier down → 64 kbps (rtt slope 100 ms/s: the queue is building — capacity ≈ 116 kbps, one jump to the "
       "rung under it)"},
      {2, 10, 1,
       "WAVE: tier down → 32 kbps (rtt slope 100 ms/s: the queue is building — capacity ≈ 58 kbps, one jump to the "
       "rung under it)"},
      {3, 5, std::nullopt, nullptr},  // 50 ms/s: not over 50
      {1, 100, 0,
       "WAVE: tier down → 16 kbps (rtt slope 1000 ms/s: the queue is building — capacity ≈ 16 kbps, one jump to the "
       "rung under it)"},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    RoundTrip rtt = rising_rtt(c.step);
    ASSERT_EQ(rtt.bucket_minima().size(), 5u);
    // No report was heard and the LAN flag is set, so neither the peer's losses nor the average
    // can cause the down.
    TierAdapt t = tier_adapt_start(kTierT0);
    t.tier = c.tier;
    EXPECT_EQ(tier_one_second(t, kTierT0 + 1s, true, rtt, log), c.to.has_value()) << int(c.tier) << "/" << c.step;
    EXPECT_EQ(t.tier, c.to.value_or(c.tier));
    if (!c.to) continue;
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    // tier_one_second clears the buckets of the round trip it was given. Otherwise the old rise
    // would be read again and cause a second down for the same queue.
    EXPECT_TRUE(rtt.bucket_minima().empty()) << "the buckets start again";
    EXPECT_EQ(t.last_slope_down, kTierT0 + 1s);
    // A slope down also sets the time of the last loss down, which holds both the climb and the
    // downs by loss.
    EXPECT_EQ(t.last_loss_down, kTierT0 + 1s);
  }
}

TEST(TierDownC, WaitsTwoSecondsAfterAnyDown) {
  CapturedLog log;
  TierAdapt t = tier_adapt_start(kTierT0);
  t.tier = 3;
  RoundTrip rtt = rising_rtt(10);
  EXPECT_TRUE(tier_one_second(t, kTierT0 + 1s, true, rtt, log));
  // The down emptied the buckets, so the rise is built again. Without that the next call would
  // refuse for lack of a slope and not because of the wait.
  rtt = rising_rtt(10);
  EXPECT_FALSE(tier_one_second(t, kTierT0 + 2s, true, rtt, log)) << "1 s after the slope down";
  // A down by the lost windows also starts the wait.
  TierAdapt a = tier_adapt_start(kTierT0);
  a.tier = 3;
  tier_on_lost(a, kTierT0 + 1s, log);
  ASSERT_TRUE(tier_on_lost(a, kTierT0 + 1s, log));
  // A refused call leaves the buckets alone, so the same round trip still has its slope for the
  // call at 3 s, exactly 2 s after the lost windows.
  EXPECT_FALSE(tier_one_second(a, kTierT0 + 2s, true, rtt, log));
  EXPECT_TRUE(tier_one_second(a, kTierT0 + 3s, true, rtt, log));
}

// Losing plaid because it is no longer armed is not a sign of a bad path. It therefore adds no
// down and starts no wait after a loss, and the streak is kept; only the wait of one second since
// the last change begins again. Below plaid the call does nothing and returns false.
TEST(TierDisarm, PlaidFallsToThreeAndOnlyTheChangeTimeMoves) {
  TierAdapt t = tier_adapt_start(kTierT0);
  EXPECT_FALSE(tier_disarm_plaid(t, kTierT0 + 1s));
  t.tier = kPlaidTier;
  t.streak = 40;
  EXPECT_TRUE(tier_disarm_plaid(t, kTierT0 + 2s));
  EXPECT_EQ(t.tier, 3);
  EXPECT_EQ(t.last_change, kTierT0 + 2s);
  EXPECT_EQ(t.streak, 40u);
  EXPECT_EQ(t.downs, 0u);
  EXPECT_FALSE(t.last_loss_down);
}

}  // namespace
}  // namespace qorvat::wave
