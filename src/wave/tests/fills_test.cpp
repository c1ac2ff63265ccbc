// The asking side of the fills and the draining phase, over a receive side
// and spool kept in memory.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "captured_log.hpp"
#include "qorvat/wave/fills.hpp"
#include "qorvat/wave/ladder.hpp"

namespace qorvat::wave {
namespace {

using namespace std::chrono_literals;
using testing::CapturedLog;
using Monotonic = base::Clock::Monotonic;

// Thirty seconds past the clock's zero, so a test can step back from it (the round-trip samples
// start 10 s earlier) and still hold a positive time.
const Monotonic kFillBegin = Monotonic{} + 30s;

// One spool_fill call as it was made. The defaulted equality lets a test compare a whole record,
// bytes included, in one expectation.
struct SpooledFill {
  std::uint32_t seq;
  std::uint8_t index;
  std::int64_t frame;
  std::uint8_t tier;
  base::Bytes bytes;
  friend bool operator==(const SpooledFill&, const SpooledFill&) = default;
};

// The receive side and the spool as plain members. A test sets `got`, `at` and `records` before a
// call and reads `got` and `spooled` after it.
class FillMemorySink final : public FillSink {
 public:
  bool received(std::uint32_t seq) const override { return got.contains(seq); }
  void mark_received(std::uint32_t seq) override { got.insert(seq); }
  std::optional<std::uint32_t> cursor() const override { return at; }
  bool recording() const override { return records; }
  void spool_fill(std::uint32_t seq, std::uint8_t index, std::int64_t frame, std::uint8_t tier,
                  base::ByteView bytes) override {
    // The view is copied into owned bytes, since the records are compared after the call that lent
    // the view has returned.
    spooled.push_back({seq, index, frame, tier, base::Bytes(bytes.begin(), bytes.end())});
  }
  std::set<std::uint32_t> got;
  std::optional<std::uint32_t> at;
  // When false, a fill still marks its window received but hands no frame to the spool.
  bool records = true;
  std::vector<SpooledFill> spooled;
};

// A window of `tier` whose frame i holds `lengths[i]` bytes of value i + 1.
base::Bytes fill_window_with(std::uint8_t tier, std::vector<std::size_t> lengths) {
  // Zeroed first, so a slot without an entry in `lengths` reads as a frame of length 0.
  base::Bytes w(window_bytes(tier), 0);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::uint8_t* slot = w.data() + i * slot_size(tier);
    // The length goes in front of the frame, low byte first: 480 is written as 0xE0, 0x01.
    slot[0] = static_cast<std::uint8_t>(lengths[i]);
    slot[1] = static_cast<std::uint8_t>(lengths[i] >> 8);
    // The length field keeps the number asked for, but the bytes stop at the slot's capacity. A
    // length of 23 in tier 1 therefore claims one byte more than the slot holds without writing
    // into the next slot.
    std::fill_n(slot + 2, std::min(lengths[i], SLOT_BYTES[tier]), static_cast<std::uint8_t>(i + 1));
  }
  return w;
}

// The result is dereferenced unchecked, so `b` must be a body that encodes.
base::Bytes fill_body_bytes(const FeedbackBody& b) { return *encode_feedback_body(b); }

// Sets by hand what a first well-formed feedback sets in fills_on_feedback. Without it no ask is
// given out and no drain begins.
FillState heard_state() {
  FillState f = fills_start(kFillBegin);
  f.heard = true;
  return f;
}

TEST(FillAsks, NineWantedWindowsWrapInBatchesOfEight) {
  FillState f = heard_state();
  for (std::uint32_t s = 101; s <= 109; ++s) fills_want(f, s);
  const RoundTrip rtt;
  EXPECT_EQ(fills_take_asks(f, kFillBegin, rtt), (std::vector<std::uint32_t>{101, 102, 103, 104, 105, 106, 107, 108}))
      << "the first ask is never held back";
  // With no round-trip sample, live batches are 40 ms apart; one millisecond less gives nothing.
  EXPECT_TRUE(fills_take_asks(f, kFillBegin + 39ms, rtt).empty());
  // The second batch goes on at 109, the one left over, then wraps to the lowest number and takes
  // seven more, 101 to 107.
  EXPECT_EQ(fills_take_asks(f, kFillBegin + 40ms, rtt), (std::vector<std::uint32_t>{109, 101, 102, 103, 104, 105, 106, 107}));
  // That batch ended before 108, so 108 would have come next. Removing it shows that the place is
  // kept as a number and not as an iterator: the search lands on 109.
  fills_completed(f, 108);
  EXPECT_EQ(fills_take_asks(f, kFillBegin + 80ms, rtt), (std::vector<std::uint32_t>{109, 101, 102, 103, 104, 105, 106, 107}))
      << "from the first number not below the last batch's end";
  // Repeats count too: three batches of eight.
  EXPECT_EQ(f.asked, 24u);
  EXPECT_EQ(f.wanted.size(), 8u) << "asked windows stay wanted until answered";

  FillState few = heard_state();
  fills_want(few, 5);
  fills_want(few, 3);
  // Asks come out in number order, not in the order they were wanted.
  EXPECT_EQ(fills_take_asks(few, kFillBegin, rtt), (std::vector<std::uint32_t>{3, 5}));
  EXPECT_EQ(fills_take_asks(few, kFillBegin + 40ms, rtt), (std::vector<std::uint32_t>{3, 5})) << "each once a batch";
}

TEST(FillAsks, OnlyOnceHeardAndWhileTheRoundTripAllows) {
  FillState f = fills_start(kFillBegin);
  fills_want(f, 1);
  RoundTrip rtt;
  EXPECT_TRUE(fills_take_asks(f, kFillBegin, rtt).empty()) << "nothing heard from the peer";
  f.heard = true;
  const auto start = kFillBegin - 10s;
  // The sample is the time since `start` less the microseconds the peer reports: 10 s − 9.3 s =
  // 700 ms. As the first sample it sets the EMA outright.
  rtt.on_tail(kFillBegin, start, 10'000'000 - 700'000, 0);  // EMA 700 ms
  EXPECT_TRUE(fills_take_asks(f, kFillBegin, rtt).empty()) << "EMA 700: no asks while live";
  // Each further sample is 100 ms, because both the arrival and the reported time move on by i ms.
  // The loop ends once the EMA is at 600 or below; the bound of 80 only keeps it finite.
  for (int i = 1; i < 80 && rtt.ema() > 600.0f; ++i) {
    rtt.on_tail(kFillBegin + i * 1ms, start, 10'000'000 + i * 1000 - 100'000, 0);
    // The batch must be empty exactly while the EMA is above 600, so the one pass that crosses the
    // limit is also the one that asks.
    EXPECT_EQ(fills_take_asks(f, kFillBegin + i * 1ms, rtt).empty(), rtt.ema() > 600.0f);
  }
  EXPECT_EQ(f.asked, 1u) << "asks resume at 600 or below";
  f.drain_start = kFillBegin + 100ms;
  RoundTrip slow;
  slow.on_tail(kFillBegin, start, 10'000'000 - 900'000, 0);
  EXPECT_FALSE(fills_take_asks(f, kFillBegin + 100ms, slow).empty()) << "draining: whatever the EMA";
  // In the drain the spacing falls from 40 ms to 8 ms, counted from the batch at 100 ms.
  EXPECT_TRUE(fills_take_asks(f, kFillBegin + 107ms, slow).empty()) << "8 ms apart";
  EXPECT_FALSE(fills_take_asks(f, kFillBegin + 108ms, slow).empty());
}

TEST(FillFeedback, RefusalsFillsAndTheServeSet) {
  FillState f = fills_start(kFillBegin);
  FillMemorySink sink;
  sink.got = {40};
  for (std::uint32_t s : {41u, 42u, 43u}) fills_want(f, s);
  // Four cases for the spool in one window: a short frame, an empty one, one that fills the tier 1
  // slot and one a byte too long. Only frames 0 and 2 should come out.
  const base::Bytes w1 = fill_window_with(1, {5, 0, 22, 23});
  const base::Bytes w4 = fill_window_with(4, {480});
  const base::Bytes w4short = fill_window_with(4, {479});
  FeedbackBody body{kFeedbackDraining, 900, {7, 8}, {}};
  // In order: a refusal of a wanted window, a refusal of one never wanted, a window already
  // received, two wanted windows, and 44, which was never wanted but is taken all the same.
  body.fills = {{41, kFillRefused, 0, {}},      {99, kFillRefused, 0, {}},          {40, 1, 0xFFFFFFF0, w1},
                {42, 1, 0xFFFFFFF0, w1},       {43, 4, 0x10, w4},                  {44, 4, 0x11, w4short}};
  // Just past the 32-bit wrap, so the ids in the body fall on both sides of it.
  const std::int64_t frame_now = (std::int64_t{1} << 32) + 5;
  ASSERT_TRUE(fills_on_feedback(f, fill_body_bytes(body), sink, frame_now));
  EXPECT_EQ(f.nacked, 1u) << "a refusal of a window not wanted is not counted";
  EXPECT_EQ(f.got_live, 3u) << "42, 43 and 44; 40 was received live";
  // 41 left by its refusal, 42 and 43 by their fills.
  EXPECT_TRUE(f.wanted.empty());
  // 44 is marked although its single 479-byte frame is not spooled: receipt is kept for the
  // window, not for its frames.
  EXPECT_EQ(sink.got, (std::set<std::uint32_t>{40, 42, 43, 44}));
  EXPECT_EQ(f.serve, (std::set<std::uint32_t>{7, 8}));
  EXPECT_EQ(f.peer_flags, kFeedbackDraining);
  EXPECT_EQ(f.peer_window_count, 900u);
  EXPECT_TRUE(f.heard);
  // Empty and over-long frames are not spooled; a raw frame only at 480 bytes.
  // The window id widens around the local frame (2^32 + 5): 0xFFFFFFF0 lies just before it.
  const std::int64_t before = (std::int64_t{1} << 32) - 16;
  ASSERT_EQ(sink.spooled.size(), 3u);
  EXPECT_EQ(sink.spooled[0], (SpooledFill{42, 0, before, 1, base::Bytes(5, 1)}));
  // The index and the frame number come from the slot's place, so the skipped empty frame leaves a
  // gap between 0 and 2.
  EXPECT_EQ(sink.spooled[1], (SpooledFill{42, 2, before + 2, 1, base::Bytes(22, 3)}));
  // 0x10 widens to 2^32 + 16, eleven frames ahead of the local one. The nearer reading wins, also
  // when it lies in the future.
  EXPECT_EQ(sink.spooled[2], (SpooledFill{43, 0, (std::int64_t{1} << 32) + 0x10, 4, base::Bytes(480, 1)}));

  // A second copy is skipped; a fill in the drain counts there.
  f.drain_start = kFillBegin;
  fills_want(f, 50);
  // 42 came with the first body and must leave both counters alone; 50 is new and goes to the
  // drain's count because drain_start is now set.
  FeedbackBody again{0, 901, {}, {{42, 1, 0, w1}, {50, 1, 0, w1}}};
  sink.records = false;
  ASSERT_TRUE(fills_on_feedback(f, fill_body_bytes(again), sink, frame_now));
  EXPECT_EQ(f.got_live, 3u);
  EXPECT_EQ(f.got_drain, 1u);
  EXPECT_EQ(sink.spooled.size(), 3u) << "not recording: nothing spooled, the window still marked";
  EXPECT_TRUE(sink.got.contains(50));

  // A malformed body changes nothing.
  const FillState kept = f;
  base::Bytes bad = fill_body_bytes(FeedbackBody{kFeedbackSatisfied, 5, {1}, {}});
  // One byte after a complete body is enough to have it refused whole, so neither its flag nor its
  // ask for window 1 may reach the state compared below.
  bad.push_back(0);
  EXPECT_FALSE(fills_on_feedback(f, bad, sink, frame_now));
  EXPECT_FALSE(fills_on_feedback(f, base::Bytes{1, 2, 3, 4, 5}, sink, frame_now));
  EXPECT_EQ(f.shape_drops, 2u);
  EXPECT_EQ(f.serve, kept.serve);
  EXPECT_EQ(f.peer_flags, kept.peer_flags);
}

TEST(FillSets, WantedAndServeHoldAtMost4096) {
  FillState f = fills_start(kFillBegin);
  FillMemorySink sink;
  for (std::uint32_t s = 0; s < 5000; ++s) fills_want(f, s);
  EXPECT_EQ(f.wanted.size(), kFillSetCap);
  // Twenty bodies of 255 asks name windows 0 to 5099, more than the cap, and the numbers never
  // repeat between rounds. Each body is still accepted when the set is full.
  for (std::uint32_t round = 0; round < 20; ++round) {
    FeedbackBody asks{0, 0, {}, {}};
    for (std::uint32_t i = 0; i < 255; ++i) asks.asked.push_back(round * 255 + i);
    ASSERT_TRUE(fills_on_feedback(f, fill_body_bytes(asks), sink, 0));
  }
  EXPECT_EQ(f.serve.size(), kFillSetCap);
  // The largest number kept is 4095, which shows that a full set turns new entries away and does
  // not push out old ones.
  EXPECT_EQ(*f.serve.rbegin(), kFillSetCap - 1) << "the first 4096 asked, later ones refused";
}

TEST(FillFeedback, WhenAFeedbackGoesAndItsFlags) {
  FillState f = fills_start(kFillBegin);
  auto sent = fills_feedback(f, kFillBegin, 3, {}, {});
  ASSERT_TRUE(sent) << "the keepalive due at the start";
  EXPECT_EQ(*sent, (FeedbackBody{0, 3, {}, {}}));
  // The first feedback used up the keepalive, so from here one goes out only for an ask, a fill or
  // a newly set keepalive_due.
  EXPECT_FALSE(fills_feedback(f, kFillBegin + 1s, 4, {}, {})) << "nothing to carry";
  EXPECT_TRUE(fills_feedback(f, kFillBegin + 1s, 4, {9}, {}));
  EXPECT_TRUE(fills_feedback(f, kFillBegin + 1s, 4, {}, {{1, kFillRefused, 0, {}}}));
  f.keepalive_due = true;  // the ten-second link report
  EXPECT_TRUE(fills_feedback(f, kFillBegin + 2s, 4, {}, {}));

  // From here the drain's own timer applies: a feedback goes every 40 ms even with nothing to
  // carry. The times below are each at least 40 ms after the last one sent, except 3039 ms, which
  // falls one short.
  f.drain_start = kFillBegin + 3s;
  EXPECT_EQ(fills_feedback(f, kFillBegin + 3s, 5, {}, {})->flags, kFeedbackDraining) << "40 ms since the last";
  EXPECT_FALSE(fills_feedback(f, kFillBegin + 3039ms, 5, {}, {}));
  fills_want(f, 7);
  f.peer_flags = kFeedbackDraining;
  EXPECT_EQ(fills_feedback(f, kFillBegin + 3079ms, 5, {}, {})->flags, kFeedbackDraining) << "still wanting";
  fills_completed(f, 7);
  // Satisfied needs both halves: nothing wanted here, and the peer's last flags showing that it
  // drains too. The lines around this one take away one half at a time.
  EXPECT_EQ(fills_feedback(f, kFillBegin + 3119ms, 5, {}, {})->flags, kFeedbackDraining | kFeedbackSatisfied);
  f.peer_flags = 0;
  EXPECT_EQ(fills_feedback(f, kFillBegin + 3159ms, 5, {}, {})->flags, kFeedbackDraining) << "the peer not seen draining";
}

TEST(FillDrain, StartsOnlyWhenSomethingCanBeFilled) {
  CapturedLog log;
  FillState silent = fills_start(kFillBegin);
  EXPECT_FALSE(fills_begin_drain(silent, kFillBegin, true, log)) << "no feedback ever heard";
  FillState unrecorded = heard_state();
  EXPECT_FALSE(fills_begin_drain(unrecorded, kFillBegin, false, log)) << "no spool";
  log_fills_line(log, silent, kFillBegin);
  EXPECT_TRUE(log.lines().empty()) << "no fills line without anything heard or asked";

  FillState f = heard_state();
  fills_want(f, 3);
  EXPECT_TRUE(fills_begin_drain(f, kFillBegin + 1s, true, log));
  EXPECT_TRUE(fills_begin_drain(f, kFillBegin + 2s, true, log));
  // The second call returned true but kept the first start; moving it would also move the time
  // limit of the drain.
  EXPECT_EQ(f.drain_start, kFillBegin + 1s);
  // Set only after this drain began, so its log line still shows "?" where the next state's line
  // shows 12.
  f.peer_window_count = 12;
  FillState g = heard_state();
  g.peer_window_count = 12;
  EXPECT_TRUE(fills_begin_drain(g, kFillBegin, true, log));
  // Two lines for three successful calls: a repeated begin writes nothing.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"WAVE: draining — 1 window(s) wanted so far, peer at ? window(s)",
                                                   "WAVE: draining — 0 window(s) wanted so far, peer at 12 window(s)"}));
}

TEST(FillDrain, GapsUpToThePeersCountThenTwoFinalFeedbacks) {
  CapturedLog log;
  FillMemorySink sink;
  // The scan runs from the cursor up to, but not including, the peer's count. With 10 and 16 it
  // looks at 10 to 15 and finds 12, 14 and 15 missing.
  sink.at = 10;
  sink.got = {10, 11, 13};
  FillState f = heard_state();
  ASSERT_TRUE(fills_begin_drain(f, kFillBegin, true, log));
  fills_drain_wants(f, sink);
  EXPECT_TRUE(f.wanted.empty()) << "no peer count yet";
  f.peer_window_count = 16;
  fills_drain_wants(f, sink);
  EXPECT_EQ(f.wanted, (std::set<std::uint32_t>{12, 14, 15}));
  FeedbackBody refused{kFeedbackDraining, 16, {}, {{14, kFillRefused, 0, {}}}};
  ASSERT_TRUE(fills_on_feedback(f, fill_body_bytes(refused), sink, 0));
  // The scan runs again after the refusal to show that 14, still not received, does not come back
  // as wanted.
  fills_drain_wants(f, sink);
  EXPECT_EQ(f.wanted, (std::set<std::uint32_t>{12, 15})) << "a refused window is not asked again";
  // Two windows are still wanted here, so only the time limit could end the drain, and that is 1
  // ms away.
  EXPECT_FALSE(fills_drain_done(f, kFillBegin + 2499ms));

  const base::Bytes w = fill_window_with(0, {3});
  // Window ids count frames: 15 lies three tier 0 windows of eight frames after 12, hence 24.
  FeedbackBody served{kFeedbackDraining, 16, {}, {{12, 0, 0, w}, {15, 0, 24, w}}};
  ASSERT_TRUE(fills_on_feedback(f, fill_body_bytes(served), sink, 0));
  EXPECT_TRUE(f.wanted.empty());
  EXPECT_FALSE(fills_drain_done(f, kFillBegin + 1s)) << "the peer has not said it is satisfied";
  FeedbackBody satisfied{kFeedbackDraining | kFeedbackSatisfied, 16, {}, {}};
  ASSERT_TRUE(fills_on_feedback(f, fill_body_bytes(satisfied), sink, 0));
  // Each condition is tried alone. Wanted is empty and the peer is satisfied, so only this
  // unserved window keeps the drain open.
  f.serve.insert(3);
  EXPECT_FALSE(fills_drain_done(f, kFillBegin + 1s)) << "we still serve";
  f.serve.clear();
  EXPECT_TRUE(fills_drain_done(f, kFillBegin + 1s));
  const auto last = fills_final_bodies(f, 321);
  for (const FeedbackBody& b : last) EXPECT_EQ(b, (FeedbackBody{kFeedbackDraining | kFeedbackSatisfied, 321, {}, {}}));

  // Set by hand, since nothing here asks or serves. The 2 got in the drain and the 1 nacked in the
  // line come from the bodies above.
  f.asked = 4;
  f.served = 6;
  f.served_drain = 2;
  log.clear();
  log_fills_line(log, f, kFillBegin + 1234ms);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"WAVE: fills — asked 4 (0 still wanted), got 0 live + 2 in the "
                                                  "drain, 1 nacked; served 6 (2 in the drain); drain 1234 ms, peer "
                                                  "satisfied"});

  // A peer that never answers costs the 2.5 s limit, and the last two say what is still wanted.
  FillState lonely = heard_state();
  ASSERT_TRUE(fills_begin_drain(lonely, kFillBegin, true, log));
  fills_want(lonely, 1);
  EXPECT_FALSE(fills_drain_done(lonely, kFillBegin + 2499ms));
  // The limit is inclusive and holds even with a window still wanted; otherwise a silent peer
  // would keep the call from ending.
  EXPECT_TRUE(fills_drain_done(lonely, kFillBegin + 2500ms));
  EXPECT_EQ(fills_final_bodies(lonely, 9)[1].flags, kFeedbackDraining);
  log.clear();
  log_fills_line(log, lonely, kFillBegin + 2500ms);
  EXPECT_EQ(log.lines().back(), "WAVE: fills — asked 0 (1 still wanted), got 0 live + 0 in the drain, 0 nacked; "
                                "served 0 (0 in the drain); drain 2500 ms, peer silent");
}

TEST(FillDrain, ALyingPeerCountIsScannedInBoundedSteps) {
  FillMemorySink sink;
  sink.at = 0;
  FillState f = heard_state();
  f.drain_start = kFillBegin;
  // All windows within reach of one scan are held, so `wanted` stays empty and drain_scanned alone
  // tells how far the call went.
  for (std::uint32_t s = 0; s < 20000; ++s) sink.got.insert(s);
  f.peer_window_count = 0xFFFFFFFF;
  // One call stops after kDrainScanSpan windows, counted here from cursor 0. Without that bound
  // this count would have it walk over four billion numbers.
  fills_drain_wants(f, sink);
  EXPECT_TRUE(f.wanted.empty());
  EXPECT_EQ(f.drain_scanned, kDrainScanSpan);
}

TEST(WidenFrame, NearestFrameWithTheLowBits) {
  EXPECT_EQ(widen_frame(5, 3), 5);
  // Of the frames that share these low bits, 2^32 − 1 is one step away and the next is a full 2^32
  // further on.
  EXPECT_EQ(widen_frame(0xFFFFFFFF, std::int64_t{1} << 32), (std::int64_t{1} << 32) - 1);
  // The same across the wrap going up: 2^32 + 2 is five frames ahead, while plain 2 would be
  // almost 2^32 behind.
  EXPECT_EQ(widen_frame(2, (std::int64_t{1} << 32) - 3), (std::int64_t{1} << 32) + 2);
  // Near zero the result may be negative: −2 is three frames from 1, so callers must keep it in a
  // signed type.
  EXPECT_EQ(widen_frame(0xFFFFFFFE, 1), -2);
}

}  // namespace
}  // namespace qorvat::wave
