// The device side over the audio device double: the test runs the callbacks
// itself and the HAL clock is a counter it moves.

#include <gtest/gtest.h>

#include <numeric>

#include "qorvat/platform/audio/audio_session.hpp"
#include "qorvat/platform/audio/fake_audio_host.hpp"

namespace qorvat::platform::audio {
namespace {

constexpr std::size_t kN = wave::kFrameSamples;

std::vector<std::int16_t> frame_of(std::int16_t value) { return std::vector<std::int16_t>(kN, value); }

// The session is declared last because it is built from the host, the bridge and a clock that
// reads `now`; it is therefore also destroyed first, while they still exist. No default device is
// named, so each test starts with device lists alone.
class Session : public testing::Test {
 protected:
  Session() {
    host.set_devices(Direction::output, {"Speakers", "USB headset"});
    host.set_devices(Direction::input, {"Built-in mic"});
  }

  AudioSession& opened() {
    EXPECT_TRUE(session.open());
    return session;
  }
  // A capture buffer of `n` samples counting up from `from`, as 24-bit values in 32-bit words.
  static std::vector<std::int32_t> counting(std::size_t n, std::int32_t from) {
    std::vector<std::int32_t> out(n);
    // Multiplying by 256 puts the value in the upper 24 bits and leaves the low 8 at zero: sample
    // 479 becomes 122624, and dropping the low byte gives 479 back.
    for (std::size_t i = 0; i < n; ++i) out[i] = (from + static_cast<std::int32_t>(i)) * 256;
    return out;
  }

  FakeAudioHost host;
  std::shared_ptr<wave::AudioBridge> bridge = std::make_shared<wave::AudioBridge>();
  std::int64_t now = 1'000'000'000;
  AudioSession session{bridge, host, [this] { return now; }};
};

TEST_F(Session, CaptureChunksArriveInOrderWithRisingCountersAndStamps) {
  opened();
  // Buffers of other sizes than a chunk: the chunks are cut at 240 samples.
  std::int32_t next = 0;
  // The running total is 100, 480, 720, 725, so the first buffer completes no chunk, the second
  // completes two, the third one, and the last leaves 5 samples over.
  for (std::size_t n : {100u, 380u, 240u, 5u}) {
    const auto buffer = counting(n, next);
    next += static_cast<std::int32_t>(n);
    ASSERT_TRUE(host.capture(buffer));
    // Moves the clock between buffers, so the four arrive at 1'000'000'000, 1'001'000'000,
    // 1'002'000'000 and 1'003'000'000 ticks.
    now += 1'000'000;
  }
  const auto chunks = bridge->take_capture_chunks();
  ASSERT_EQ(chunks.size(), 3u) << "725 samples make three whole chunks";
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(i);
    // Positions count samples since the stream opened: 0, 240, 480.
    EXPECT_EQ(chunks[i].frame_position, static_cast<std::int64_t>(i * kN));
    ASSERT_EQ(chunks[i].samples.size(), kN);
    EXPECT_EQ(chunks[i].samples.front(), static_cast<std::int32_t>(i * kN)) << "the 24-bit sample";
    // The shift binds tighter than the mask, so this compares bits 8 to 23. The last samples are
    // 239, 479 and 719, which give 0, 1 and 2.
    EXPECT_EQ(chunks[i].samples.back() >> 8 & 0xFFFF, static_cast<std::int32_t>(i * kN + kN - 1) >> 8);
  }
  // The first chunk ended inside the second buffer (samples 100 to 479): its
  // first sample was captured 479 samples before that buffer's last one.
  EXPECT_EQ(chunks[0].hal_time, 1'001'000'000 - 479 * kTicksPerSecond / 48'000);
  // Chunks 0 and 1 both end inside the second buffer, so stamping them with that buffer's time
  // alone would make them equal. Their first samples lie 479 and 239 samples before its end, which
  // keeps them apart.
  EXPECT_LT(chunks[0].hal_time, chunks[1].hal_time);
  EXPECT_LT(chunks[1].hal_time, chunks[2].hal_time);
  // Taking the chunks empties the queue, and the 5 samples left over are not handed out as a short
  // chunk.
  EXPECT_TRUE(bridge->take_capture_chunks().empty());
}

TEST_F(Session, CapturedSamplesKeepTheirSignIn24Bits) {
  opened();
  std::vector<std::int32_t> buffer(kN, 0);
  buffer[0] = std::numeric_limits<std::int32_t>::min();
  buffer[1] = std::numeric_limits<std::int32_t>::max();
  // -256 has to come out as -1. A shift that did not carry the sign would give 16'777'215 instead.
  buffer[2] = -256;
  host.capture(buffer);
  const auto chunks = bridge->take_capture_chunks();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].samples[0], -8'388'608);
  EXPECT_EQ(chunks[0].samples[1], 8'388'607);
  EXPECT_EQ(chunks[0].samples[2], -1);
  EXPECT_EQ(static_cast<std::int16_t>(chunks[0].samples[0] >> 8), -32768) << "bits 8 to 23";
}

TEST_F(Session, MicUpRisesOnTheFirstChunkThatIsNotSilent) {
  opened();
  host.capture(std::vector<std::int32_t>(kN, 0));
  EXPECT_FALSE(bridge->take_mic_up()) << "silence";
  std::vector<std::int32_t> sound(kN, 0);
  // 512 is still 2 once the low 8 bits are dropped, so this chunk holds a single sample that is
  // not zero.
  sound[7] = 512;
  host.capture(sound);
  EXPECT_TRUE(bridge->take_mic_up());
  host.capture(sound);
  EXPECT_FALSE(bridge->take_mic_up()) << "once per stream";
}

TEST_F(Session, PlaybackPlaysFramesInOrderAndAGapIsZerosAndOneUnderrun) {
  opened();
  // Pushed out of order on purpose: playout goes by position, so 0 comes first and 480 third, with
  // a hole at 240.
  bridge->push_render_frame(480, frame_of(30));
  bridge->push_render_frame(0, frame_of(10));
  bridge->push_render_frame(960, frame_of(40));
  EXPECT_EQ(host.play(), frame_of(10));
  EXPECT_EQ(host.play(), frame_of(0)) << "nothing at 240";
  EXPECT_EQ(bridge->render_queue_stats().underruns, 1u);
  EXPECT_EQ(host.play(), frame_of(30));
  // Position 720 is the next one due, so the frame still counts although 960 was queued before it.
  bridge->push_render_frame(720, frame_of(35));  // just in time
  EXPECT_EQ(host.play(), frame_of(35));
  EXPECT_EQ(host.play(), frame_of(40));
  const wave::RenderQueueStats stats = bridge->render_queue_stats();
  EXPECT_EQ(stats.underruns, 1u);
  EXPECT_EQ(stats.queued, 0u);

  // Position 960 has just been played, so a second frame there is counted as late and does not
  // join the queue.
  bridge->push_render_frame(960, frame_of(1));
  EXPECT_EQ(bridge->render_queue_stats().late, 1u) << "the floor rose behind what played";
  // The four are 10, 30, 35 and 40; neither the zeros played for the gap nor the late frame is
  // logged.
  EXPECT_EQ(bridge->render_log_size(), 4u) << "every played frame is in the render log";
}

TEST_F(Session, PlayoutWaitsForTheJitterTargetAndAgainOnceDry) {
  opened();
  wave::LossRing ring;
  ring.fill(~0ull);
  std::uint8_t cursor = 0;
  float integrator = 0;
  // The rest of the test counts on a target of exactly 10 frames, hence the hard assertion.
  ASSERT_EQ(bridge->update_jitter_target(ring, cursor, integrator, true, 1), 10u);
  // Nine frames, at positions 0 to 1920, are one short of the target.
  for (int i = 0; i < 9; ++i) bridge->push_render_frame(i * 240, frame_of(5));
  EXPECT_EQ(host.play(), frame_of(0)) << "9 queued, 10 wanted";
  EXPECT_EQ(bridge->render_queue_stats().underruns, 0u) << "waiting is no underrun";
  bridge->push_render_frame(9 * 240, frame_of(5));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(host.play(), frame_of(5));
  // The tenth frame has been played and nothing follows. Two empty buffers in a row must add one
  // underrun between them, not one each.
  EXPECT_EQ(host.play(), frame_of(0)) << "dry";
  EXPECT_EQ(host.play(), frame_of(0));
  EXPECT_EQ(bridge->render_queue_stats().underruns, 1u) << "one underrun for the whole stall";

  // The new frames start at position 4800, although playout ran dry at 2400. Once ten are queued
  // it resumes at 4800 rather than playing the missing stretch as zeros.
  for (int i = 20; i < 29; ++i) bridge->push_render_frame(i * 240, frame_of(6));
  EXPECT_EQ(host.play(), frame_of(0)) << "waits for ten again";
  bridge->push_render_frame(29 * 240, frame_of(6));
  EXPECT_EQ(host.play(), frame_of(6)) << "from the first queued frame";
}

TEST_F(Session, TheSweepIsMixedIntoTheOutput) {
  opened();
  // Added to a frame of 1000s, these give 1100, 800 and 33000, the last clipped to the 16-bit
  // maximum. The fourth sample lies past the sweep and stays at 1000.
  const std::int16_t sweep[] = {100, -200, 32000};
  bridge->start_connect_sweep(sweep);
  bridge->push_render_frame(0, frame_of(1000));
  const auto out = host.play();
  EXPECT_EQ(out[0], 1100);
  EXPECT_EQ(out[1], 800);
  EXPECT_EQ(out[2], 32767) << "saturated";
  EXPECT_EQ(out[3], 1000);
  EXPECT_EQ(bridge->sweep_samples_left(), 0u);

  bridge->start_connect_sweep(wave::connect_sweep());
  const auto swept = host.play();  // no far voice: the sweep alone
  EXPECT_TRUE(std::equal(swept.begin(), swept.end(), wave::connect_sweep().begin()));
  // The full sweep has 48'000 samples and one buffer uses 240 of them, which leaves 47'760.
  EXPECT_EQ(bridge->sweep_samples_left(), 48'000u - kN);
}

TEST_F(Session, EachBufferReportsItsOutputLatency) {
  opened();
  host.play();
  host.play();
  const wave::OutputLatency latency = bridge->take_output_latency();
  EXPECT_EQ(latency.count, 2);
  // Each buffer adds the device buffer plus one frame, in samples, so sum divided by count is the
  // mean latency.
  EXPECT_EQ(latency.sum, 2 * static_cast<std::int64_t>(kDeviceBuffer + kN));
}

TEST_F(Session, ARouteChangeIsReportedOnceAndReopensPlayback) {
  opened();
  EXPECT_EQ(host.opened(Direction::output), "Speakers") << "no default named: the first device";
  EXPECT_EQ(bridge->audio_route_label(), "Speakers");
  EXPECT_EQ(bridge->audio_input_label(), "Built-in mic");
  EXPECT_EQ(bridge->take_ui_audio_events().route, "Speakers");

  // The preference alone reopens nothing; the session acts on it at its next poll.
  bridge->set_preferred_route("USB headset");
  session.poll();
  EXPECT_EQ(host.opened(Direction::output), "USB headset");
  EXPECT_EQ(bridge->audio_route_label(), "USB headset");
  EXPECT_EQ(bridge->take_ui_audio_events().route, "USB headset");
  session.poll();
  // The two opens are the first one on the speakers and the move to the headset; a poll without a
  // change adds none.
  EXPECT_EQ(host.opens(Direction::output), 2) << "not reopened for nothing";
  EXPECT_FALSE(bridge->take_ui_audio_events().route) << "reported once";

  // The preferred device goes: back to the default, which the system now names.
  host.set_devices(Direction::output, {"Speakers"});
  host.set_default(Direction::output, "Speakers");
  session.poll();
  EXPECT_EQ(host.opened(Direction::output), "USB headset") << "the lists are not read at every poll";
  // At most three more polls, which with the one above makes four. The loop stops early once the
  // switch has happened, so the test does not depend on which poll reads the lists.
  for (int i = 0; i < 3 && host.opened(Direction::output) != "Speakers"; ++i) session.poll();
  EXPECT_EQ(host.opened(Direction::output), "Speakers") << "within four polls";
  EXPECT_EQ(bridge->take_ui_audio_events().route, "Speakers");
  EXPECT_EQ(bridge->audio_route_gain(), wave::RouteGain{}) << "SDL tells no route kind";
  EXPECT_EQ(bridge->mic_sensitivity(), std::nullopt);
}

TEST_F(Session, AnUnnamedRouteIsNoSwap) {
  host.set_devices(Direction::output, {});
  opened();
  // An empty string is the name of a stream that is open on the default device; with no stream
  // open, `opened` would hold no value at all.
  EXPECT_EQ(host.opened(Direction::output), "") << "the default device, unnamed";
  EXPECT_EQ(bridge->audio_route_label(), "");
  EXPECT_FALSE(bridge->take_ui_audio_events().route);
  bridge->set_preferred_route("Nowhere");
  session.poll();
  // The preferred name is in no device list, so the open stream is left alone.
  EXPECT_EQ(host.opens(Direction::output), 1);
  EXPECT_FALSE(bridge->take_ui_audio_events().route);
}

TEST_F(Session, ALostDeviceIsReopened) {
  opened();
  host.lose(Direction::output);
  host.lose(Direction::input);
  // A lost stream is noticed at the very next poll, unlike a changed device list.
  session.poll();
  EXPECT_EQ(host.opens(Direction::output), 2);
  EXPECT_EQ(host.opens(Direction::input), 2);
  EXPECT_EQ(host.opened(Direction::output), "Speakers");
  // Discards the route event left from the first opening, so the last check sees only what the
  // second loss caused.
  bridge->take_ui_audio_events();
  host.lose(Direction::output);
  session.poll();
  EXPECT_EQ(host.opens(Direction::output), 3);
  EXPECT_FALSE(bridge->take_ui_audio_events().route) << "the same route again is no change";
}

TEST_F(Session, WithoutADeviceTheFieldsKeepTheirStartAndOpeningIsTriedAgain) {
  host.set_open_fails(Direction::output, true);
  host.set_open_fails(Direction::input, true);
  const auto opened = session.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, AudioError::Kind::no_device);
  EXPECT_EQ(bridge->audio_route_label(), "");
  EXPECT_EQ(bridge->audio_input_label(), "");
  EXPECT_FALSE(bridge->take_ui_audio_events().route);
  // The refused open stored no callback, so the host has nothing to run.
  EXPECT_TRUE(host.play().empty());

  host.set_open_fails(Direction::output, false);
  host.set_open_fails(Direction::input, false);
  // Nine polls pass without a retry and the tenth makes one, for both directions.
  for (int i = 0; i < 9; ++i) session.poll();
  EXPECT_FALSE(session.playback_open()) << "not tried at every poll";
  session.poll();
  EXPECT_TRUE(session.playback_open());
  EXPECT_TRUE(session.capture_open());
  EXPECT_EQ(bridge->audio_route_label(), "Speakers");
}

TEST_F(Session, WithoutAListedDeviceAFailedOpenIsNotTriedAgain) {
  host.set_devices(Direction::output, {});
  host.set_devices(Direction::input, {});
  host.set_open_fails(Direction::output, true);
  host.set_open_fails(Direction::input, true);
  EXPECT_FALSE(session.open());
  // Long enough for two of the ten-poll retries, yet neither direction may try again while its
  // list is empty. The check uses attempts because opens does not count refusals.
  for (int i = 0; i < 25; ++i) session.poll();
  EXPECT_EQ(host.attempts(Direction::output), 1);
  EXPECT_EQ(host.attempts(Direction::input), 1);
  host.set_devices(Direction::output, {"Speakers"});
  host.set_open_fails(Direction::output, false);
  // Output now has a device and is allowed to open, so a retry within ten polls succeeds. Input
  // still has no listed device and stays closed.
  for (int i = 0; i < 10; ++i) session.poll();
  EXPECT_TRUE(session.playback_open()) << "a device came";
  EXPECT_FALSE(session.capture_open());
}

TEST_F(Session, ARestartStartsThePlayoutAfreshAndHoldsTheDuckOff) {
  opened();
  // Playing a frame at 48'000 moves the playout floor far above 0. Without the restart below, the
  // new call's frame at 0 would come too late to be played.
  bridge->push_render_frame(48'000, frame_of(100));
  host.play();
  bridge->clear_render_frames();  // the engine's end
  bridge->raise_restart();        // a new call's start, on a timeline of its own
  bridge->push_render_frame(0, frame_of(100));
  // A loud microphone is what calls for ducking, so the full-level output that follows comes from
  // the holdoff and not from a quiet room.
  for (int i = 0; i < 12; ++i) bridge->update_mic_level(frame_of(20'000));
  EXPECT_EQ(host.play(), frame_of(100)) << "accepted below the old floor, played unducked";
  // Together with the buffer played above, this makes kDuckHoldoff buffers at full level; the one
  // after the loop is the first to be ducked.
  for (int i = 1; i < kDuckHoldoff; ++i) {
    bridge->push_render_frame(i * 240, frame_of(100));
    ASSERT_EQ(host.play(), frame_of(100)) << "held off, buffer " << i;
  }
  bridge->push_render_frame(kDuckHoldoff * 240, frame_of(100));
  const auto ducked = host.play();
  // 100 falls to 25, about a quarter of the level, within this single buffer.
  EXPECT_EQ(ducked.back(), 25) << "at the deepest gain by the buffer's end";
  EXPECT_GT(ducked.front(), ducked.back()) << "in a ramp, not a step";
}

TEST(SpeakerDuck, TargetsByMicLevel) {
  // The level 1650 lies between the quiet and loud limits, and its gain of 0.625 is midway between
  // 1.0 and 0.25. At or beyond either limit the gain no longer changes.
  struct Case {
    std::int64_t level;
    float gain;
  } cases[] = {{0, 1.0f}, {kDuckQuiet, 1.0f}, {1650, 0.625f}, {kDuckLoud, kDuckDeepest}, {30'000, kDuckDeepest}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(duck_target(c.level), c.gain) << c.level;
}

TEST(RouteVolume, PercentAsAGain) {
  struct Case {
    // A route without a stored volume plays at full gain. Percentages outside 0 to 100 are
    // clamped, so -20 mutes and 250 does not amplify.
    std::optional<std::int32_t> volume;
    float gain;
  } cases[] = {{std::nullopt, 1.0f}, {100, 1.0f}, {50, 0.5f}, {0, 0.0f}, {-20, 0.0f}, {250, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(volume_gain(c.volume), c.gain) << c.volume.value_or(-1);
}

TEST_F(Session, TheRoutesVolumeScalesTheOutput) {
  // Set before opening, so the first buffer is already scaled: 50 percent turns 1000 into 500. The
  // headset's entry has no effect while the speakers are the route.
  bridge->set_route_volumes({{"Speakers", 50}, {"USB headset", 10}});
  opened();
  bridge->push_render_frame(0, frame_of(1000));
  EXPECT_EQ(host.play(), frame_of(500));
  bridge->set_route_volumes({{"Speakers", 20}});
  // The new volume is picked up by this poll, after which 1000 comes out as 200.
  session.poll();
  bridge->push_render_frame(240, frame_of(1000));
  EXPECT_EQ(host.play(), frame_of(200));
}

}  // namespace
}  // namespace qorvat::platform::audio
