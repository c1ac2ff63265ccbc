/*
 * Checks the timing and path logic of a wave call: tick conversion, locking captured audio to a
 * 240-sample grid, choosing the peer address and bitrate tier, and listening for the connect
 * sweep. Clock tests push synthetic chunks whose device position and grid time are set apart on
 * purpose, then look at frames, phase and counters. Path and sweep tests drive their objects
 * through a call's order of events and compare the exact log lines.
 */
#include "qorvat/wave/align.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "captured_log.hpp"
#include "qorvat/wave/connect_sweep.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"

namespace qorvat::wave {
namespace {

using network::SocketAddr;
using testing::CapturedLog;

// The two positions are independent, so a test can create a lag between device and grid. Samples
// count up from `base`, which makes the place of each one recognisable in the output.
CaptureChunk chunk_at(std::int64_t device_position, std::int64_t grid_position, std::int32_t base = 1) {
  CaptureChunk c;
  c.frame_position = device_position;
  c.hal_time = samples_to_ticks(grid_position);
  c.samples.resize(kFrameSamples);
  for (std::size_t i = 0; i < kFrameSamples; ++i) c.samples[i] = base + static_cast<std::int32_t>(i);
  return c;
}

TEST(TickArithmetic, SamplesAndTicksWithoutOverflow) {
  EXPECT_EQ(ticks_to_samples(kOrvenTicksPerSecond), 48'000);
  EXPECT_EQ(samples_to_ticks(48'000), kOrvenTicksPerSecond);
  // One sample is about 29,591.83 ticks, so this result is rounded up.
  EXPECT_EQ(samples_to_ticks(1), 29'592);
  // These two rule out a floor, which would give -1 for -1 tick and -2 for -29,592.
  EXPECT_EQ(ticks_to_samples(-1), 0);
  EXPECT_EQ(ticks_to_samples(-29'592), -1);
  const std::int64_t big = std::int64_t{1} << 62;  // ticks × 48,000 needs 78 bits
  const long double want = static_cast<long double>(big) * 48'000.0L / 1'420'407'826.0L;
  EXPECT_NEAR(static_cast<long double>(ticks_to_samples(big)), want, 1.0L);
  EXPECT_EQ(saturate_cast<std::int32_t>(NAN), 0);
  EXPECT_EQ(saturate_cast<std::int32_t>(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturate_cast<std::int32_t>(-1e300), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturate_cast<std::uint32_t>(-4.0), 0u);
  EXPECT_EQ(saturate_cast<std::int64_t>(-3.9), -3);
}

TEST(ClockLock, TheFirstChunkLandsAtItsGridPosition) {
  ClockLock lock;
  const CaptureChunk first = chunk_at(5'000, 100'007);
  const auto frames = lock.push(first);
  ASSERT_EQ(frames.size(), 1u);
  // 100,007 lies 167 samples past 99,840, the grid line at 416 * 240. The first frame is padded
  // with 167 zeros and takes 73 samples, which leaves 240 - 73 = 167 waiting.
  EXPECT_EQ(frames[0].position, 99'840);
  EXPECT_EQ(frames[0].samples[166], 0);
  EXPECT_EQ(frames[0].samples[167], first.samples[0]);
  EXPECT_EQ(lock.waiting(), 167u);
  EXPECT_EQ(lock.anchor(), 100'080);
  const auto next = lock.push(chunk_at(5'240, 100'247));
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].position, 100'080);
  EXPECT_EQ(lock.phase_raw(), 0.0);
}

TEST(ClockLock, AHalTimeTenMillisecondsOffThrowsTheFitAway) {
  // The offsets lie on either side of 10 ms, which is 14,204,078.26 ticks. The one equal to
  // kFitJumpTicks must restart the fit with a single point; the other just becomes the sixth
  // point.
  for (const std::int64_t off : {std::int64_t{14'204'078}, std::int64_t{14'204'079}}) {
    ClockLock lock;
    for (int k = 0; k < 5; ++k) lock.push(chunk_at(240 * k, 48'000 + 240 * k));
    EXPECT_EQ(lock.fit_points(), 5u);
    CaptureChunk odd = chunk_at(1'200, 48'000 + 1'200);
    odd.hal_time += off;
    lock.push(odd);
    const bool thrown = off == kFitJumpTicks;
    EXPECT_EQ(lock.fit_points(), thrown ? 1u : 6u) << off;
    EXPECT_EQ(lock.re_anchors(), thrown ? 1u : 0u) << off;
  }
}

TEST(ClockLock, APhaseBeyondAFrameReAligns) {
  // The limit is exclusive: a phase of exactly one frame, 240 samples, is kept and reported, while
  // 241 re-aligns and returns the phase to zero.
  for (const std::int64_t jump : {std::int64_t{240}, std::int64_t{241}}) {
    ClockLock lock;
    lock.push(chunk_at(0, 240'000));
    lock.push(chunk_at(240, 240'240));
    // The device skips `jump` samples: the grid stream is that far behind.
    lock.push(chunk_at(480 + jump, 240'480 + jump));
    EXPECT_EQ(lock.re_aligns(), jump > 240 ? 1u : 0u) << jump;
    EXPECT_EQ(lock.phase_raw(), jump > 240 ? 0.0 : 240.0) << jump;
  }
}

TEST(ClockLock, TheSlipController) {
  SlipControl steady;
  // No error must never build up to a slip, even over 200 steps, which is 20 s at 100 ms each.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(steady.step(0.0), 0);
  SlipControl ahead;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ahead.step(2.0), 0) << i;
  EXPECT_EQ(ahead.step(2.0), 1) << "past +0.5 at the fifth 100 ms step";
  SlipControl behind;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(behind.step(-2.0), 0);
  EXPECT_EQ(behind.step(-2.0), -1);
}

TEST(ClockLock, ASlipGoesAtTheQuietestSmoothestSample) {
  // Indexes 5 and 6 both hold 3, but index 5 follows 90. Its loss shows that the jump from the
  // previous sample counts as well as the level.
  const std::vector<std::int32_t> chunk = {50, 40, 3, 4, 90, 3, 3};
  EXPECT_EQ(slip_index(chunk, std::nullopt), 6u) << "3 after 3 costs 3";
  EXPECT_EQ(slip_index(chunk, 0), 6u);
  const std::vector<std::int32_t> flat = {0, 0, 0};
  EXPECT_EQ(slip_index(flat, std::nullopt), 1u) << "index 0 is no candidate without a previous sample";
  EXPECT_EQ(slip_index(flat, 0), 0u) << "the earliest wins a tie";
}

TEST(ClockLock, AnInsertIntoAnEmptyStreamLeavesOneSample) {
  ClockLock lock;
  // 240,000 is a multiple of 240, so the first chunk fills one frame exactly and nothing waits.
  lock.push(chunk_at(0, 240'000));
  ASSERT_EQ(lock.waiting(), 0u);
  std::vector<CaptureFrame> last;
  // Device and grid positions both skip 200 samples once and then advance evenly, so the lag holds
  // steady. Twenty chunks of 240 samples are 4800, or 100 ms.
  for (int k = 1; k < 20; ++k) last = lock.push(chunk_at(240 * k + 200, 240'000 + 240 * k + 200));
  EXPECT_EQ(lock.slips_inserted(), 1u) << "a held lag of 200 samples slips at the 20th chunk";
  ASSERT_EQ(last.size(), 1u);
  // The last chunk's 240 samples and the inserted one make 241: one full frame and one sample left
  // over.
  EXPECT_EQ(lock.waiting(), 1u);
}

const SocketAddr kPathOld = SocketAddr::v4({192, 168, 1, 5}, 4383);
const SocketAddr kPathPublic = SocketAddr::v4({203, 0, 113, 9}, 4383);

TEST(PeerPath, MediaMovesThePathOnlyForward) {
  MediaSlots slots;
  CapturedLog log;
  PeerPath path(kPathOld, true);
  path.on_media(kPathOld, 0, slots, log);
  // Marks media as having flowed, which the later address decisions depend on.
  path.media_handled();
  const PathChange moved = path.on_media(kPathPublic, 5, slots, log);
  EXPECT_TRUE(moved.moved);
  EXPECT_EQ(moved.lan_class, false);
  EXPECT_EQ(slots.live_addr(), kPathPublic);
  path.media_handled();
  // Number 4 is older than the 5 already seen from the new address, so a reordered datagram must
  // not pull the path back.
  const PathChange late = path.on_media(kPathOld, 4, slots, log);
  EXPECT_FALSE(late.moved) << "a late datagram from the old address";
  EXPECT_EQ(path.current(), kPathPublic);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"WAVE: peer media now from 203.0.113.9:4383 (was 192.168.1.5:4383)",
                                                   "WAVE: plaid off — the path is now not LAN-class"}));
  // Number 9 is the newest so far, so only the unspecified address can be the reason that the path
  // stays.
  const PathChange zero = path.on_media(SocketAddr::v4({0, 0, 0, 0}, 0), 9, slots, log);
  EXPECT_FALSE(zero.moved) << "0.0.0.0:0 counts as the same source";
}

TEST(PeerPath, AnExpressTargetMovesThePathOnlyBeforeMedia) {
  MediaSlots slots;
  CapturedLog log;
  PeerPath path(kPathPublic, false);
  set_wave_peer_addr(slots, kPathOld);
  // No media has been handled yet, so the named address is taken at once.
  path.on_express(slots, log);
  EXPECT_EQ(path.current(), kPathOld);
  EXPECT_EQ(slots.live_addr(), kPathOld);
  path.on_media(kPathOld, 0, slots, log);
  path.media_handled();
  set_wave_peer_addr(slots, kPathPublic);
  // Now that media has flowed, the new target is used up and logged but not followed; otherwise a
  // stale hint could break a path that works.
  path.on_express(slots, log);
  EXPECT_EQ(path.current(), kPathOld);
  EXPECT_FALSE(slots.take_reaim_addr()) << "the target is consumed";
  EXPECT_EQ(
      log.lines().back(),
      "WAVE: express named 203.0.113.9:4383 but media has flowed from 192.168.1.5:4383 — keeping the working path");
}

TEST(PeerPath, AMappedAddressIsStoredAsIpv4) {
  MediaSlots slots;
  // An IPv4-mapped IPv6 address has to compare equal to its plain IPv4 form, or the same peer
  // would look like a move.
  store_wave_peer_addr(slots, SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 168, 1, 5}, 4383));
  EXPECT_EQ(slots.live_addr(), kPathOld);
}

TEST(Ladder, LanClassAddresses) {
  // Several cases sit just outside a local range: a second octet of 32 is past the private 16 to
  // 31 block, and the 0xFE 0xC0 prefix is past IPv6 link-local. The last case is judged by the
  // IPv4 address mapped inside it.
  const std::pair<SocketAddr, bool> cases[] = {
      {SocketAddr::v4({10, 1, 2, 3}, 1), true},
      {SocketAddr::v4({172, 16, 0, 1}, 1), true},
      {SocketAddr::v4({172, 32, 0, 1}, 1), false},
      {SocketAddr::v4({192, 168, 0, 1}, 1), true},
      {SocketAddr::v4({169, 254, 9, 9}, 1), true},
      {SocketAddr::v4({100, 64, 0, 1}, 1), false},
      {SocketAddr::v4({8, 8, 8, 8}, 1), false},
      {SocketAddr::v6({0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), true},
      {SocketAddr::v6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), true},
      {SocketAddr::v6({0xFE, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), false},
      {SocketAddr::v6({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), false},
      {SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 168, 1, 5}, 1), true},
  };
  for (const auto& [addr, lan] : cases) EXPECT_EQ(is_lan_class(addr), lan) << addr.to_text();
  EXPECT_EQ(tier_label(0), "16 kbps");
  EXPECT_EQ(tier_label(3), "128 kbps");
  EXPECT_EQ(tier_label(4), "plaid (raw PCM)");
}

TEST(Ladder, TheAppliedTierFollowsAtAWindowBoundary) {
  TierState tiers;
  tiers.hold(4);
  EXPECT_EQ(tiers.applied(), 0);
  // The result says whether the applied tier changed, so the repeat call two lines down returns
  // false.
  EXPECT_TRUE(tiers.apply_at_boundary());
  EXPECT_EQ(tiers.applied(), 4);
  EXPECT_FALSE(tiers.apply_at_boundary());
  EXPECT_TRUE(tiers.disarm_plaid());
  EXPECT_EQ(tiers.held(), 3);
  EXPECT_EQ(tiers.applied(), 4) << "until the next window";
  EXPECT_FALSE(tiers.disarm_plaid());
}

// The default word carries 0x1234 above its low 8 bits, so a 16-bit capture of it should read
// 0x1234.
CaptureFrame frame_at(std::int64_t position, std::int32_t word = 0x1234 << 8) {
  CaptureFrame f;
  f.position = position;
  f.samples.fill(word);
  return f;
}

TEST(SweepListener, ListeningKeepsThreeSecondsWithItsGaps) {
  AudioBridge bridge;
  CapturedLog log;
  SweepListener sweep;
  sweep.start(bridge);
  EXPECT_EQ(bridge.sweep_samples_left(), kConnectSweepSamples);
  sweep.on_frame(frame_at(24'000), log);
  // The second frame starts 720 samples after the first, leaving a gap of 480: 240 + 480 + 240 =
  // 960 captured samples, with zeros in the middle.
  sweep.on_frame(frame_at(24'240 + 480), log);
  ASSERT_EQ(sweep.captured().size(), 960u);
  EXPECT_EQ(sweep.captured()[0], 0x1234);
  EXPECT_EQ(std::count(sweep.captured().begin() + 240, sweep.captured().begin() + 720, 0), 480);
  sweep.on_frame(frame_at(23'760), log);
  EXPECT_EQ(sweep.captured().size(), 960u) << "a frame before the capture's start is ignored";
  EXPECT_TRUE(log.lines().empty());
  // An offset of 144,240 is beyond the 144,000 samples that make up 3 s at 48 kHz.
  sweep.on_frame(frame_at(24'000 + 144'240), log);
  EXPECT_TRUE(sweep.failed()) << "an offset past 3 s gives up without filling the gap";
  EXPECT_TRUE(sweep.captured().empty());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"WAVE: sweep — the sweep never reached the speaker; no measurement"});
}

TEST(SweepListener, RouteSwapsAndTheMicUpReplay) {
  AudioBridge bridge;
  CapturedLog log;
  SweepListener sweep;
  sweep.start(bridge);
  std::array<std::int16_t, 1000> played{};
  // Uses up part of the sweep, so that the restart below has something to rewind.
  bridge.take_sweep(played);
  sweep.on_frame(frame_at(0), log);
  bridge.raise_mic_up();
  sweep.check_mic_up(bridge, log);
  EXPECT_FALSE(bridge.take_mic_up()) << "a notice while listening is consumed";
  EXPECT_TRUE(log.lines().empty());

  sweep.restart(bridge);
  EXPECT_EQ(bridge.sweep_samples_left(), kConnectSweepSamples) << "the sweep starts from its first sample";
  EXPECT_TRUE(sweep.captured().empty());
  // Offsets 0 to 143,760 fill all 144,000 samples in 600 frames; the 601st starts exactly at their
  // end. The words are constant and hold no sweep, so the listener ends up failed.
  for (std::int64_t p = 0; p <= 144'000; p += 240) sweep.on_frame(frame_at(p), log);
  ASSERT_TRUE(sweep.failed());
  bridge.raise_mic_up();
  sweep.check_mic_up(bridge, log);
  EXPECT_FALSE(sweep.failed());
  // The replay spends the one retry, which is why the second failure further down stays failed
  // until a restart arms it again.
  EXPECT_FALSE(sweep.armed());
  EXPECT_EQ(log.lines().back(), "WAVE: sweep — again, now that the mic is up");
  for (std::int64_t p = 0; p <= 144'000; p += 240) sweep.on_frame(frame_at(p), log);
  bridge.raise_mic_up();
  sweep.check_mic_up(bridge, log);
  EXPECT_TRUE(sweep.failed()) << "no second replay until a route swap arms one";
  sweep.restart(bridge);
  EXPECT_TRUE(sweep.armed());
}

}  // namespace
}  // namespace qorvat::wave
