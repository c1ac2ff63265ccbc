/*
 * Runs WaveEngine against in-memory channels and a manual clock, either alone with the test
 * playing the peer or as two engines wired to each other. Captured chunks enter through the
 * AudioBridge, pass() turns them into sealed datagrams for the send function, and the peer's
 * datagrams come in through the inbox. Time moves when a test advances the clock, so counts of 5
 * ms passes are durations. A wave ends with the stop flag and then finish(), which writes the
 * closing lines and the summary; while a drain is under way, passes go on until one returns false.
 */
#include <gtest/gtest.h>
#include <opus.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <set>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/goertzel.hpp"
#include "base/testing/sandbox.hpp"
#include "captured_log.hpp"
#include "qorvat/wave/engine.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/raptorq/block.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_spool.hpp"

namespace qorvat::wave {
namespace {

using testing::CapturedLog;

constexpr double kSineAmplitude = 2000.0;  // in the 16-bit scale
// The first address is on a private network and the second is a public one, so media arriving from
// the second takes the path off the LAN.
const SocketAddr kEnginePeer = SocketAddr::v4({192, 168, 1, 5}, 4383);
const SocketAddr kEnginePublic = SocketAddr::v4({203, 0, 113, 9}, 4383);

// Both ends derive their keys from this one secret. The flag passed to derive_call_keys picks the
// side, so a test that passes false holds the answerer's keys and can open what an offerer engine
// sends, or seal what it receives.
std::array<std::uint8_t, 32> call_secret() {
  std::array<std::uint8_t, 32> s{};
  s.fill(0x42);
  return s;
}

// An engine on a manual clock with the device double (the bridge's device
// side) fed a 1 kHz sine and the network side an in-memory channel.
class Engine : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    auto [out_tx, out_rx] = base::channel<OutgoingDatagram>();
    sent_tx.emplace(std::move(out_tx));
    sent = std::move(out_rx);
    auto [in_tx, in_rx] = base::channel<AudioDatagram>();
    inbox_tx.emplace(std::move(in_tx));
    // The media slots get a copy of the inbox sender and the test keeps the other, so a test can
    // put datagrams into the inbox directly. The 7 stands for this call and has to match the one
    // in handles(), because finish() leaves an inbox attached under another number alone.
    media.attach_wave_media(*inbox_tx, 7);
    inbox = std::move(in_rx);
  }

  // The stored level is 1365, the same number the makeup is worked out from, so the gain is 1.0
  // and what the tests expect of the sent samples comes from the soft clip alone.
  WaveEngineConfig config(bool offerer = true) {
    WaveEngineConfig c;
    c.call_secret = base::Secret<32>(std::span<const std::uint8_t, 32>(call_secret()));
    c.peer_addr = kEnginePeer;
    c.stored.voiced = 1365.0f;  // makeup 1.0
    c.offerer = offerer;
    c.lan_class = true;
    return c;
  }

  // The network side: a channel the test reads, until the test closes it.
  WaveEngineHandles handles(base::FileSystem& files = base::posix_file_system()) {
    // Once a test resets sent_tx this returns false, which is how the engine learns that the
    // channel is gone.
    DatagramSend send = [this](base::Bytes b, const SocketAddr& to) {
      return sent_tx && sent_tx->send(OutgoingDatagram{std::move(b), to}).has_value();
    };
    // The inbox receiver is moved out here, so a test can call handles() once.
    return WaveEngineHandles{bridge, media,    std::move(send), screen, last, calibration, flags, std::move(*inbox), 7,
                             clock,  [this] { return orven_now(); }, files, log, [this] { ++wakes; }};
  }

  std::unique_ptr<WaveEngine> start(WaveEngineConfig c) {
    auto engine = std::make_unique<WaveEngine>(std::move(c), handles());
    EXPECT_TRUE(engine->set_up());
    return engine;
  }

  std::int64_t orven_now() {
    // Starts at the tick of sample 48,000,000, the origin feed() also uses for its capture stamps,
    // and follows the manual clock: 5 ms are 5,000 µs, and 5,000 x 48 / 1000 gives 240 samples.
    return samples_to_ticks(48'000 * 1'000) +
           samples_to_ticks(std::chrono::duration_cast<std::chrono::microseconds>(clock.monotonic_now() - t0).count() *
                            48 / 1000);
  }

  // One 5 ms chunk of the sine, then one engine pass 5 ms later.
  void feed(WaveEngine& engine, int chunks) {
    for (int c = 0; c < chunks; ++c) {
      CaptureChunk chunk;
      chunk.frame_position = device_position;
      chunk.hal_time = samples_to_ticks(48'000 * 1'000 + device_position);
      for (std::size_t i = 0; i < kFrameSamples; ++i) {
        // The phase comes from the running device position, so the sine goes on without a jump
        // from chunk to chunk and from one feed() to the next.
        const double t = static_cast<double>(device_position + static_cast<std::int64_t>(i)) / 48'000.0;
        // The factor 256 takes the 16-bit amplitude to 24-bit capture samples: a peak of 2,000
        // becomes 512,000.
        chunk.samples.push_back(static_cast<std::int32_t>(
            std::lround(256.0 * kSineAmplitude * std::sin(2 * std::numbers::pi * 1000.0 * t))));
      }
      device_position += kFrameSamples;
      bridge.push_capture_chunk(std::move(chunk));
      // The clock moves on after the push and before the pass, so the engine sees the chunk at the
      // moment its last sample would have been captured.
      clock.advance(std::chrono::milliseconds(5));
      engine.pass();
    }
  }

  // The media datagrams sent since the last take; the feedbacks go to `feedback_sent`.
  std::vector<base::Bytes> take_sent() {
    std::vector<base::Bytes> out;
    // sent_to is rebuilt on every take and lines up with the returned datagrams by index;
    // feedback_sent keeps growing until a test or take_served() clears it.
    sent_to.clear();
    while (auto d = sent->try_recv()) {
      if (d->bytes[0] == kFeedbackKind) {
        feedback_sent.push_back(std::move(d->bytes));
        continue;
      }
      sent_to.push_back(d->to);
      out.push_back(std::move(d->bytes));
    }
    return out;
  }

  // The fill entries of the feedback datagrams sent since the last take, in order.
  std::vector<FillEntry> take_served() {
    // The media datagrams are dropped here, so a test that needs them calls take_sent() first.
    // served_chain lives in the fixture because opening moves it along with the sequence numbers,
    // and a later take goes on where this one stopped.
    take_sent();
    std::vector<FillEntry> out;
    for (const base::Bytes& d : feedback_sent) {
      auto opened = open_wave_datagram(served_chain, d);
      EXPECT_TRUE(opened);
      if (!opened) continue;
      std::optional<FeedbackBody> body = parse_feedback_body(opened->payload);
      EXPECT_TRUE(body);
      if (body) std::ranges::move(body->fills, std::back_inserter(out));
    }
    feedback_sent.clear();
    return out;
  }

  base::ManualClock clock;
  // Members are initialised in the order they are declared, so clock has to come before t0.
  base::Clock::Monotonic t0 = clock.monotonic_now();
  // The answerer's receiving feedback chain, which opens what an offerer engine sends.
  WaveKey served_chain = derive_call_keys(call_secret(), false).feedback_rx;
  AudioBridge bridge;
  MediaSlots media;
  CallScreenSlots screen;
  LastWave last;
  CalibrationResults calibration;
  std::shared_ptr<EngineFlags> flags = std::make_shared<EngineFlags>();
  // Optional so that a test can destroy the sender and close the channel under a running engine.
  std::optional<base::Sender<OutgoingDatagram>> sent_tx;
  std::optional<base::Receiver<OutgoingDatagram>> sent;
  std::optional<base::Sender<AudioDatagram>> inbox_tx;
  std::optional<base::Receiver<AudioDatagram>> inbox;
  CapturedLog log;
  std::int64_t device_position = 0;
  std::vector<SocketAddr> sent_to;
  std::vector<base::Bytes> feedback_sent;
  int wakes = 0;
};

using base::testing::goertzel;

TEST_F(Engine, ASendOnlyEngineSendsTheSineInTierZeroWindows) {
  auto engine = start(config());
  // 840 chunks of 5 ms fill 105 windows of eight frames, enough to pass datagram 100, where the
  // key chain takes its first step.
  feed(*engine, 8 * 105);
  const std::vector<base::Bytes> datagrams = take_sent();
  ASSERT_GE(datagrams.size(), 101u);
  EXPECT_NEAR(engine->capture_to_send_ms(), 40.0, 0.5) << "a window leaves 40 ms after its first sample";
  EXPECT_EQ(std::count(sent_to.begin(), sent_to.end(), kEnginePeer), std::ssize(sent_to));

  WaveKey chain = derive_call_keys(call_secret(), false).media_rx;  // the answerer opens with "o>a"
  OpusDecoder* decoder = opus_decoder_create(48'000, 1, nullptr);
  std::vector<float> decoded;
  std::vector<base::Bytes> windows;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    const base::Bytes& d = datagrams[i];
    // Opening advances the chain to the step of the datagram's sequence number, so one chain
    // serves the whole stream when it is opened in sending order.
    auto opened = open_wave_datagram(chain, d);
    ASSERT_TRUE(opened) << i;
    EXPECT_EQ(opened->seq, i);
    EXPECT_EQ(chain.step, i / 100) << "datagram 100 is the first of step 1";
    const auto media = parse_media_payload(opened->payload);
    ASSERT_TRUE(media) << i;
    EXPECT_EQ(media->tier, 0);
    const bool marker = i == 0 || i % 25 == 0;  // 25 windows of 40 ms a second
    // The marker adds two bytes to 137, and the repair adds 4 + 112, so datagram 25, which has
    // both, is 139 + 116 = 255 bytes long.
    EXPECT_EQ(media->second_marker, marker) << i;
    // From the third datagram on, each carries the repair of the window two before it.
    EXPECT_EQ(d.size(), (marker ? 139u : 137u) + (i >= 2 ? 4 + 112 : 0)) << i;
    ASSERT_EQ(media->repair.has_value(), i >= 2) << i;
    windows.emplace_back(media->window.begin(), media->window.end());
    if (media->repair) {
      EXPECT_EQ(media->repair->tier, 0);
      // Two windows back is 16 frames, as a tier-0 window holds eight. The block below consists of
      // a single 112-byte symbol, so one repair symbol is enough to give back the whole window.
      EXPECT_EQ(media->repair->window_id, media->window_id - 16) << i;
      auto restore = raptorq::BlockDecoder::make(1, 112);
      const auto restored = restore->add(1, media->repair->symbol);
      ASSERT_TRUE(restored && *restored) << i;
      EXPECT_EQ(**restored, windows[i - 2]) << "the repair alone restores window " << i - 2;
    }
    if (i == 0) {
      EXPECT_EQ(media->echo, 0u);
      EXPECT_EQ(media->hold, 0u);
    }
    // The previous datagram is opened again with a key derived afresh and stepped to its own
    // number, because chain may have moved past it: at i = 100 it is on step 1, while datagram 99
    // was sealed on step 0.
    if (i > 0) EXPECT_EQ(media->window_id, parse_media_payload(*open_wave_envelope(
                                               [&] {
                                                 WaveKey k = derive_call_keys(call_secret(), false).media_rx;
                                                 advance_wave_key(k, step_of_seq(static_cast<std::uint32_t>(i - 1)));
                                                 return k;
                                               }().key.span(),
                                               datagrams[i - 1]))->window_id + 8);
    // One decoder takes all frames in order, since Opus carries state from one frame to the next.
    for (std::size_t f = 0; f < 8; ++f) {
      const auto frame = window_frame(media->window, 0, f);
      ASSERT_TRUE(frame);
      std::array<float, 240> pcm{};
      ASSERT_EQ(opus_decode_float(decoder, frame->data(), static_cast<opus_int32>(frame->size()), pcm.data(), 240, 0),
                240);
      decoded.insert(decoded.end(), pcm.begin(), pcm.end());
    }
  }
  opus_decoder_destroy(decoder);
  WaveKey stale = derive_call_keys(call_secret(), false).media_rx;
  EXPECT_FALSE(open_wave_envelope(stale.key.span(), datagrams[100])) << "datagram 100 is not sealed on step 0";

  // The first half second is left out so that the codec's start does not count. In the 24,000
  // samples kept, 700, 1,000 and 1,400 Hz all complete whole cycles, so the tone does not leak
  // into the two probes.
  const std::span<const float> tail = std::span(decoded).subspan(48'000 / 2, 48'000 / 2);
  const double at_tone = goertzel(tail, 1000);
  EXPECT_GT(at_tone, 1000 * goertzel(tail, 700));
  EXPECT_GT(at_tone, 1000 * goertzel(tail, 1400));
  double squares = 0;
  for (float v : tail) squares += static_cast<double>(v) * v;
  const double rms = std::sqrt(squares / static_cast<double>(tail.size())) * 32768.0;
  // Makeup 1.0; the soft clip raises a quiet signal by 1.5.
  const double want = soft_clip(static_cast<std::int32_t>(kSineAmplitude)) / std::numbers::sqrt2;
  // A peak of 2,000 leaves the soft clip at close to 3,000, and a sine's RMS is its peak over √2,
  // so about 2,120 is expected; the limit allows 1 dB either way.
  EXPECT_NEAR(20 * std::log10(rms / want), 0.0, 1.0) << rms << " against " << want;
}

TEST_F(Engine, HangUpEndsWithTheEndLinesInTheirOrder) {
  // config() sets no spool path, so the engine reports once that it does not record. The 40 chunks
  // below are 0.2 s: five windows of eight frames out, and nothing in.
  auto engine = start(config(false));
  EXPECT_EQ(log.starting("WAVE: no spool").size(), 1u);
  const auto up = log.starting("WAVE: engine up");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0],
            "WAVE: engine up — tx e>c → 192.168.1.5:4383, ladder 16..768 kbps (start 16, plaid armed (LAN)), floor "
            "window 8 frames, repair 1, duck mic untouched, speaker ducks on the mic level, route \"\" vol ?");
  feed(*engine, 40);
  flags->stop.store(1);
  EXPECT_FALSE(engine->pass());
  // Clearing after the last pass leaves the lines of finish() alone in the log, so both their
  // number and their order can be checked.
  log.clear();
  engine->finish();
  const auto lines = log.lines();
  const std::vector<std::string> prefixes = {"WAVE: engine down — 5 pkts out, 0 in, 0 windows lost",
                                             "WAVE: latency budget — TX capture→send 40.0 ms · RX network ≈ ? ms "
                                             "(min RTT/2) · jitter margin 0.0 ms (L − floor) · repair slack 0.0 ms · "
                                             "output ? ms (callback→DAC) · l ? ms (with clock offset)",
                                             "WAVE: cadence — tx 200 fps, rx 0 fps over 0.2s",
                                             "WAVE: capture — 40 frames over 0.2s of HAL time",
                                             "WAVE: audio level — tx(mic) ",
                                             "WAVE: level plan — makeup 1.0x (stored, cal voiced 1365)",
                                             "WAVE: ladder — ended 16 kbps, 0 up(s), 0 down(s); speaker mean gain "
                                             "1000‰ over 0 render frames, 0 at half or under"};
  ASSERT_EQ(lines.size(), prefixes.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(prefixes[i])) << lines[i];
  const auto summary = last.get();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->end_tier, 0);
  EXPECT_EQ(summary->gain_start_tenths, 10u);
  EXPECT_TRUE(summary->same_network);
  EXPECT_FALSE(media.forward_audio(base::Bytes(12, 0xC7), kEnginePeer, {})) << "the inbox is detached";
  EXPECT_EQ(screen.own_tier.get(), std::nullopt);
  EXPECT_TRUE(calibration.take_all().empty()) << "0.2 s of sound calibrates nothing";
  EXPECT_EQ(wakes, 0);
}

TEST_F(Engine, ACallThatHeardTheMicrophonePostsItsCalibrationRecord) {
  bridge.route().set_input_label("usb mic");
  auto engine = start(config());
  // 650 chunks are 3.25 s, long enough for a calibration record, unlike the 0.2 s of the hang-up
  // test.
  feed(*engine, 650);
  flags->stop.store(1);
  engine->finish();
  const auto records = calibration.take_all();
  ASSERT_EQ(records.size(), 1u);
  const auto& voice = std::get<VoiceCalibration>(records[0]);
  EXPECT_EQ(voice.mic, "usb mic");
  EXPECT_GT(voice.floor, 0.0f);
  // Posting the record wakes its reader once; the short call of the hang-up test posts none and
  // wakes nobody.
  EXPECT_EQ(wakes, 1);
}

TEST_F(Engine, ALateEngineLeavesANewerCallsInboxAlone) {
  auto engine = start(config());
  auto [newer, newer_rx] = base::channel<AudioDatagram>();
  // Call 8 takes over the slot while the engine of call 7 is still alive. finish() has to tell the
  // two apart before it detaches, or it would cut off the newer call's audio.
  media.attach_wave_media(std::move(newer), 8);
  flags->stop.store(1);
  engine->finish();
  EXPECT_TRUE(media.forward_audio(base::Bytes(12, 0xC7), kEnginePeer, {}));
}

TEST_F(Engine, ALostSendChannelStopsTheEngine) {
  auto engine = start(config());
  sent_tx.reset();
  // Eight chunks complete a window, so a media send is attempted on the closed channel. The engine
  // then sets the stop flag itself, and the next pass reports the end.
  feed(*engine, 8);
  EXPECT_EQ(log.starting("WAVE: media TX channel gone — engine stopping").size(), 1u);
  EXPECT_EQ(flags->stop.load(), 1);
  EXPECT_FALSE(engine->pass());
}

TEST_F(Engine, PlaidSendsTheGainedSamplesAndFallsBackOffTheLan) {
  auto engine = start(config());
  feed(*engine, 8);
  // From here each 5 ms chunk leaves as its own datagram: one Opus window and three plaid ones
  // make four.
  engine->hold_tier(4);
  feed(*engine, 3);
  auto datagrams = take_sent();
  ASSERT_EQ(datagrams.size(), 4u);
  // A repair covers the window two datagrams back. For datagrams[2] that is the Opus window in
  // datagrams[0]; datagrams[1] has nothing that far back, and for datagrams[3] it is a plaid
  // window.
  EXPECT_EQ(datagrams[1].size(), 513u);
  EXPECT_EQ(datagrams[2].size(), 513u + 4 + 112) << "the second plaid window still carries the last Opus repair";
  EXPECT_EQ(datagrams[3].size(), 513u) << "plaid windows have none to give";
  WaveKey chain = derive_call_keys(call_secret(), false).media_rx;
  const auto plaid = open_wave_datagram(chain, datagrams[1]);
  const auto media_payload = parse_media_payload(plaid->payload);
  ASSERT_EQ(media_payload->tier, 4);
  const auto frame = window_frame(media_payload->window, 4, 0);
  ASSERT_EQ(frame->size(), 480u);
  int peak = 0;
  for (std::size_t i = 0; i < 240; ++i) {
    // The raw frame holds 16-bit samples, low byte first, and 240 of them span five cycles of 1
    // kHz, so the highest sample is close to the true peak.
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>((*frame)[2 * i] | (*frame)[2 * i + 1] << 8))));
  }
  EXPECT_NEAR(peak, soft_clip(static_cast<std::int32_t>(kSineAmplitude)), 8) << "gained and soft-clipped PCM";

  // The peer's media now comes from a public address.
  CallKeys peer = derive_call_keys(call_secret(), false);
  MediaPayload m{.tier = 0};
  const base::Bytes window(window_bytes(0), 0);
  m.window = window;
  auto from_peer = seal_wave_datagram(peer.media_tx.key.span(), 0, build_media_payload(m), kMediaKind);
  // A datagram that opens under the call's key but comes from another address moves the path
  // there, so this one both redirects what the engine sends and ends plaid, which needs a LAN
  // path.
  ASSERT_TRUE(inbox_tx->send(AudioDatagram{*from_peer, kEnginePublic, clock.monotonic_now()}));
  feed(*engine, 1);
  EXPECT_EQ(log.starting("WAVE: plaid off — the path is now not LAN-class").size(), 1u);
  EXPECT_EQ(engine->tier_held(), 3);
  EXPECT_EQ(engine->last_tier_change(), clock.monotonic_now());
  EXPECT_EQ(media.live_addr(), kEnginePublic);
  engine->hold_tier(4);
  EXPECT_EQ(engine->tier_held(), 3) << "no plaid off the LAN";
  feed(*engine, 2);
  datagrams = take_sent();
  ASSERT_FALSE(datagrams.empty());
  EXPECT_EQ(datagrams.back().size(), 193u) << "the next window at 128 kbps";
  EXPECT_EQ(sent_to.back(), kEnginePublic);
  EXPECT_EQ(screen.own_tier.get(), std::uint8_t{3});
  EXPECT_EQ(screen.peer_tier.get(), std::uint8_t{0});
}

TEST_F(Engine, ARecordedCallSpoolsItsLiveFramesAndTheTenMillisecondRecords) {
  WaveEngineConfig c = config();
  c.spool_path = root() / "wavespool-0000000000000001.tmp";
  std::array<std::uint8_t, 32> k{};
  k.fill(9);
  c.spool_key = base::Secret<32>(std::span<const std::uint8_t, 32>(k));
  // Copied before c is moved into the engine, since the key is needed to read the spool back.
  const base::Secret<32> key = c.spool_key;
  auto engine = start(std::move(c));
  EXPECT_TRUE(log.starting("WAVE: no spool").empty());
  feed(*engine, 16);
  flags->stop.store(1);
  engine->finish();

  base::FileSystem& fs = base::posix_file_system();
  auto folder = fs.open_folder(root());
  auto file = fs.open_read(folder->get(), "wavespool-0000000000000001.tmp", base::Access::own_file);
  ASSERT_TRUE(file);
  std::uint64_t offset = 0, live = 0, high = 0;
  // Records are read until one cannot be. The loop has no count of its own, so the two totals at
  // the end are what shows that nothing was cut short.
  for (std::uint64_t index = 0;; ++index) {
    const auto r = read_spool_record(fs, file->get(), key, offset, index);
    if (!r) break;
    // These are the live frames, with the window number as serial and the place in the window as
    // position: the tenth frame, live = 9, has serial 1 and position 1. A 10 ms record in the
    // other branch spans two live frames, so its position goes up by two.
    if (r->flags == 0x40) {
      EXPECT_EQ(r->serial, live / 8);
      EXPECT_EQ(r->position, live % 8);
      ++live;
    } else {
      EXPECT_EQ(r->flags, 0x5E);
      // The gain is kept in steps of 1/256, so 256 is the makeup of 1.0.
      EXPECT_EQ(r->gain_q8, 256);
      EXPECT_EQ(r->position, (2 * high) % 8);
      ++high;
    }
    // The distance to the next record: 2 + 9 + 5 bytes, three more when a gain is stored, the
    // payload and another 16. A wrong step would make the next read fail and the totals fall
    // short.
    offset += 2 + 9 + 5 + (r->has_gain() ? 3 : 0) + r->payload.size() + 16;
  }
  EXPECT_EQ(live, 16u);
  EXPECT_EQ(high, 8u);
}

}  // namespace
}  // namespace qorvat::wave

namespace qorvat::wave {
namespace {

TEST_F(Engine, MediaAndFeedbackKeepTheirOwnKeysAndCounters) {
  auto engine = start(config());
  feed(*engine, 16);
  // The payload need not be a valid feedback body: the bytes are sealed as they are, and opening
  // gives the same three back.
  ASSERT_TRUE(engine->send_feedback(base::Bytes{1, 2, 3}));
  const auto datagrams = take_sent();
  ASSERT_EQ(datagrams.size(), 2u);
  ASSERT_EQ(feedback_sent.size(), 2u) << "the first pass's keepalive, then this one";
  EXPECT_EQ(engine->media_seq(), 2u);
  EXPECT_EQ(engine->feedback_seq(), 2u);
  const base::Bytes& feedback = feedback_sent[1];
  EXPECT_EQ(feedback[0], kFeedbackKind);
  EXPECT_EQ(feedback[1], 1) << "the feedback chain counts on its own beside media seq 0 and 1";
  CallKeys answerer = derive_call_keys(call_secret(), false);
  EXPECT_EQ(open_wave_datagram(answerer.feedback_rx, feedback)->payload, (base::Bytes{1, 2, 3}));
  // Media and feedback have separate chains, so the right side's key for one kind must not open a
  // datagram of the other, although both were sealed for the same call.
  EXPECT_FALSE(open_wave_envelope(answerer.media_rx.key.span(), feedback));
  EXPECT_FALSE(open_wave_envelope(answerer.feedback_rx.key.span(), datagrams[0]));
}

TEST_F(Engine, AFailedSpoolWriteStopsRecordingWithOneLineAndTheCallGoesOn) {
  base::testing::FaultFileSystem faults;
  WaveEngineConfig c = config();
  c.spool_path = root() / "wavespool-0000000000000002.tmp";
  auto engine = std::make_unique<WaveEngine>(std::move(c), handles(faults));
  ASSERT_TRUE(engine->set_up());
  feed(*engine, 4);
  // Passing the number of steps done so far makes a coming file operation fail, after set-up and
  // the first four chunks have gone through. The twelve chunks that follow complete the second
  // window, which still has to go out.
  faults.fail_step(faults.steps());
  feed(*engine, 12);
  EXPECT_EQ(log.starting("WAVE: spool write FAILED at record ").size(), 1u);
  EXPECT_EQ(take_sent().size(), 2u) << "the call still sends";
}

TEST_F(Engine, TheThreadRunsUntilHangUp) {
  std::thread thread = spawn_wave_engine(config(), handles());
  // The flag may be set before the thread has made its first pass. Set-up and finish() have to run
  // all the same, so both the first and the last log lines are expected once the thread is joined.
  flags->stop.store(1);
  thread.join();
  EXPECT_EQ(log.starting("WAVE: engine up").size(), 1u);
  EXPECT_EQ(log.starting("WAVE: ladder — ended").size(), 1u);
  EXPECT_FALSE(media.forward_audio(base::Bytes(12, 0xC7), kEnginePeer, {}));
}

}  // namespace
}  // namespace qorvat::wave

namespace qorvat::wave {
namespace {

// Both ends of a call on one manual clock: what one sends lands in the other's inbox.
struct CallEnd {
  AudioBridge bridge;
  MediaSlots media;
  CallScreenSlots screen;
  LastWave last;
  CalibrationResults calibration;
  std::shared_ptr<EngineFlags> flags = std::make_shared<EngineFlags>();
  CapturedLog log;
  // The other end's send function delivers through this sender.
  std::optional<base::Sender<AudioDatagram>> inbox_tx;
  // Declared after the bridge, slots and log it is given, so it is destroyed before them.
  std::unique_ptr<WaveEngine> engine;
  std::vector<base::Bytes> sent;
};

TEST(EngineCall, TwoEndsOpenEachOthersMediaAndEchoTheirClocks) {
  base::ManualClock clock;
  CallEnd ends[2];
  const SocketAddr addrs[2] = {SocketAddr::v4({192, 168, 1, 10}, 4383), SocketAddr::v4({192, 168, 1, 20}, 4383)};
  for (int i = 0; i < 2; ++i) {
    CallEnd& end = ends[i];
    CallEnd& other = ends[1 - i];
    auto [tx, rx] = base::channel<AudioDatagram>();
    // The sender is copied for the other end first and then moved into the media slots; in the
    // other order a moved-from sender would be copied.
    end.inbox_tx.emplace(tx);
    end.media.attach_wave_media(std::move(tx), 1);
    WaveEngineConfig c;
    c.call_secret = base::Secret<32>(std::span<const std::uint8_t, 32>(call_secret()));
    c.peer_addr = addrs[1 - i];
    c.offerer = i == 0;
    const SocketAddr from = addrs[i];
    // end and other refer to elements of the array, so they stay valid after this turn of the
    // loop, while from is a local and is captured by copy.
    DatagramSend send = [&end, &other, from, &clock](base::Bytes b, const SocketAddr&) {
      end.sent.push_back(b);
      return other.inbox_tx->send(AudioDatagram{std::move(b), from, clock.monotonic_now()}).has_value();
    };
    end.engine = std::make_unique<WaveEngine>(
        std::move(c), WaveEngineHandles{end.bridge, end.media, std::move(send), end.screen, end.last, end.calibration,
                                        end.flags, std::move(rx), 1, clock, [] { return std::int64_t{1} << 40; },
                                        base::posix_file_system(), end.log});
    ASSERT_TRUE(end.engine->set_up());
  }
  // 200 chunks of 5 ms make 25 tier-0 windows for each end.
  for (std::int64_t k = 0; k < 200; ++k) {
    for (CallEnd& end : ends) {
      CaptureChunk chunk;
      chunk.frame_position = 240 * k;
      chunk.hal_time = samples_to_ticks(48'000 * 100 + 240 * k);
      chunk.samples.assign(kFrameSamples, static_cast<std::int32_t>((k % 7) * 1000));
      end.bridge.push_capture_chunk(std::move(chunk));
    }
    clock.advance(std::chrono::milliseconds(5));
    // ends[0] runs first at each instant. Its window is in the other inbox before ends[1] passes,
    // while the last window of ends[1] reaches ends[0] after the final pass there; hence 24 or 25
    // datagrams in.
    for (CallEnd& end : ends) end.engine->pass();
  }
  for (CallEnd& end : ends) {
    end.flags->stop.store(1);
    end.engine->finish();
    const auto down = end.log.starting("WAVE: engine down — 25 pkts out, ");
    ASSERT_EQ(down.size(), 1u) << ::testing::PrintToString(end.log.lines());
    EXPECT_TRUE(down[0].starts_with("WAVE: engine down — 25 pkts out, 24 in,") ||
                down[0].starts_with("WAVE: engine down — 25 pkts out, 25 in,"))
        << down[0];
    EXPECT_TRUE(end.log.starting("WAVE: peer media now").empty()) << "the path stays where it started";
    EXPECT_GE(end.last.get()->windows_total + 1, 25u);
  }
  // The offerer's later windows echo the answerer's clock with the time they were held.
  WaveKey chain = derive_call_keys(call_secret(), false).media_rx;
  std::optional<MediaPayload> last;
  base::Bytes plain;
  // The whole stream is opened in order to keep the chain on the right step, and plain ends up
  // holding the last window.
  for (const base::Bytes& d : ends[0].sent) {
    if (d[0] == kMediaKind) plain = open_wave_datagram(chain, d)->payload;
  }
  last = parse_media_payload(plain);
  ASSERT_TRUE(last);
  EXPECT_NE(last->echo, 0u);
  EXPECT_EQ(last->hold, 40'000u) << "each end sends in the same pass: the echo is of the window before, 40 ms held";
}

}  // namespace
}  // namespace qorvat::wave

namespace qorvat::wave {
namespace {

double tone_power(std::span<const std::int16_t> x, double hz) {
  // A tone's Goertzel power grows with the square of the sample count, so dividing by that square
  // makes stretches of different length comparable.
  std::vector<float> f(x.begin(), x.end());
  return goertzel(f, hz) / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

// Two engines over an in-memory link that loses every tenth media datagram
// from the caller: each single loss is rebuilt from the repair two windows
// later, and the callee's playback carries both of the caller's tones as
// they were sent.
TEST(EngineCall, EverySingleLossIsRepairedAndBothTonesPlay) {
  base::ManualClock clock;
  CallEnd ends[2];
  const SocketAddr addrs[2] = {SocketAddr::v4({192, 168, 1, 10}, 4383), SocketAddr::v4({192, 168, 1, 20}, 4383)};
  std::uint64_t dropped = 0;
  for (int i = 0; i < 2; ++i) {
    CallEnd& end = ends[i];
    CallEnd& other = ends[1 - i];
    auto [tx, rx] = base::channel<AudioDatagram>();
    end.inbox_tx.emplace(tx);
    end.media.attach_wave_media(std::move(tx), 1);
    WaveEngineConfig c;
    c.call_secret = base::Secret<32>(std::span<const std::uint8_t, 32>(call_secret()));
    c.peer_addr = addrs[1 - i];
    c.offerer = i == 0;
    c.stored.voiced = 1365.0f;
    const SocketAddr from = addrs[i];
    const bool lossy = i == 0;
    DatagramSend send = [&end, &other, from, &clock, lossy, &dropped](base::Bytes b, const SocketAddr&) {
      end.sent.push_back(b);
      // Bytes 1 to 4 hold the sequence number, lowest byte first. Numbers 9, 19, 29 and so on are
      // lost; the repair for 9 travels in 11, which gets through.
      const std::uint32_t seq = b[1] | b[2] << 8 | b[3] << 16 | static_cast<std::uint32_t>(b[4]) << 24;
      if (lossy && b[0] == kMediaKind && seq % 10 == 9) {
        ++dropped;
        // The loss has to look like a successful send, because false would tell the engine that
        // its channel is gone and stop it. The datagram is already in end.sent, so the reference
        // decoding further down has the full stream.
        return true;
      }
      return other.inbox_tx->send(AudioDatagram{std::move(b), from, clock.monotonic_now()}).has_value();
    };
    end.engine = std::make_unique<WaveEngine>(
        std::move(c), WaveEngineHandles{end.bridge, end.media, std::move(send), end.screen, end.last, end.calibration,
                                        end.flags, std::move(rx), 1, clock,
                                        [&clock] {
                                          return samples_to_ticks(48'000 * 100) +
                                                 samples_to_ticks(std::chrono::duration_cast<std::chrono::microseconds>(
                                                                      clock.monotonic_now().time_since_epoch())
                                                                      .count() *
                                                                  48 / 1000);
                                        },
                                        base::posix_file_system(), end.log});
    ASSERT_TRUE(end.engine->set_up());
  }
  constexpr double kLow = 440, kHigh = 1900;
  for (std::int64_t k = 0; k < 500; ++k) {
    for (int i = 0; i < 2; ++i) {
      CaptureChunk chunk;
      chunk.frame_position = 240 * k;
      chunk.hal_time = samples_to_ticks(48'000 * 100 + 240 * k);
      for (std::size_t s = 0; s < kFrameSamples; ++s) {
        const double t = static_cast<double>(240 * k + static_cast<std::int64_t>(s)) / 48'000.0;
        // The caller captures two tones and the callee silence, so tones in the callee's playback
        // can have come from the caller alone.
        const double v = i == 0 ? 1500 * std::sin(2 * std::numbers::pi * kLow * t) +
                                      1000 * std::sin(2 * std::numbers::pi * kHigh * t)
                                : 0.0;
        chunk.samples.push_back(static_cast<std::int32_t>(std::lround(256 * v)));
      }
      ends[i].bridge.push_capture_chunk(std::move(chunk));
    }
    clock.advance(std::chrono::milliseconds(5));
    for (CallEnd& end : ends) end.engine->pass();
  }
  ASSERT_GE(dropped, 5u);
  CallEnd& callee = ends[1];
  const RenderQueueStats stats = callee.bridge.render_queue_stats();
  const std::optional<std::int64_t> start = callee.bridge.render_start(1);
  ASSERT_TRUE(start);
  // The buffer is sized to the frames waiting in the queue and the pull begins at the position
  // render_start() gives, so a single call takes the whole playback.
  std::vector<std::int16_t> played(stats.queued * kFrameSamples);
  std::vector<RenderFrame> frames;
  callee.bridge.pull_render(*start, played, frames);
  EXPECT_EQ(frames.size(), stats.queued);
  EXPECT_EQ(stats.late, 0u);

  // What the caller sent, every window decoded in order by a fresh decoder.
  WaveKey chain = derive_call_keys(call_secret(), false).media_rx;
  OpusDecoder* decoder = opus_decoder_create(48'000, 1, nullptr);
  std::vector<std::int16_t> sent;
  std::optional<std::int64_t> sent_start;
  for (const base::Bytes& d : ends[0].sent) {
    if (d[0] != kMediaKind) continue;
    auto opened = open_wave_datagram(chain, d);
    ASSERT_TRUE(opened);
    const auto media = parse_media_payload(opened->payload);
    ASSERT_TRUE(media);
    // A window id counts 5 ms frames, so times 240 it is a sample position on the same scale as
    // the render start.
    if (!sent_start) sent_start = std::int64_t{media->window_id} * 240;
    for (std::size_t f = 0; f < FRAMES_PER_DATAGRAM[media->tier]; ++f) {
      const auto frame = window_frame(media->window, media->tier, f);
      std::array<std::int16_t, 240> pcm{};
      ASSERT_EQ(opus_decode(decoder, frame->data(), static_cast<opus_int32>(frame->size()), pcm.data(), 240, 0), 240);
      sent.insert(sent.end(), pcm.begin(), pcm.end());
    }
  }
  opus_decoder_destroy(decoder);
  // The same second of sound in both: positions from 0.5 s after the first window.
  const std::int64_t from = *sent_start + 24'000;
  // Both spans cover the same sample positions, each counted from the start of its own buffer, so
  // a playback that begins at another position than the sent stream does not shift one against the
  // other.
  const auto heard = std::span<const std::int16_t>(played).subspan(static_cast<std::size_t>(from - *start), 48'000);
  const auto wanted = std::span<const std::int16_t>(sent).subspan(static_cast<std::size_t>(from - *sent_start), 48'000);
  for (double hz : {kLow, kHigh}) {
    SCOPED_TRACE(hz);
    // The played tone is measured against the sent one in dB. The 1,000 Hz reading below is a
    // control: neither tone lies there, so it has to stay a hundred times weaker.
    const double db = 10 * std::log10(tone_power(heard, hz) / tone_power(wanted, hz));
    EXPECT_NEAR(db, 0.0, 1.0);
    EXPECT_GT(tone_power(heard, hz), 100 * tone_power(heard, 1000));
  }

  // sides[1] is the received side of the trace and sides[0] the sent one.
  EXPECT_TRUE(callee.screen.level_rings.read(
      [](const std::optional<LevelRingPair>& r) { return r && r->sides[1] && r->sides[1]->any; }))
      << "the frames played reach the received trace";

  for (CallEnd& end : ends) {
    end.flags->stop.store(1);
    end.engine->finish();
  }
  const auto down = callee.log.starting("WAVE: engine down — ");
  ASSERT_EQ(down.size(), 1u);
  EXPECT_NE(down[0].find(", 0 windows lost,"), std::string::npos) << down[0];
  EXPECT_EQ(callee.last.get()->windows_lost, 0u);
  const auto tally = callee.log.starting("WAVE: rx tally — ");
  ASSERT_EQ(tally.size(), 1u);
  EXPECT_NE(tally[0].find("parse-drop 0, open-drop 0, shape-drop 0"), std::string::npos) << tally[0];
}

}  // namespace
}  // namespace qorvat::wave

namespace qorvat::wave {
namespace {

TEST_F(Engine, ARouteSwapReArmsTheDuckAndRestartsTheSweep) {
  bridge.route().set_label("speaker");
  auto engine = start(config());
  (void)bridge.take_restart();
  std::vector<std::int16_t> some(1000);
  // Part of the sweep is used up first; otherwise a full count at the end would not prove that it
  // started over.
  bridge.take_sweep(some);
  // Over 210 passes, 1.05 s, the starting route must bring no swap line. The same stretch after
  // the change is enough for the engine to notice the headset.
  feed(*engine, 210);
  EXPECT_TRUE(log.starting("WAVE: route swapped").empty()) << "the route the engine started on";
  bridge.route().set_label("headset");
  feed(*engine, 210);
  EXPECT_EQ(log.starting("WAVE: route swapped \"speaker\" → \"headset\" — the speaker duck re-arms").size(), 1u);
  EXPECT_TRUE(bridge.take_restart());
  EXPECT_EQ(bridge.sweep_samples_left(), kConnectSweepSamples) << "the sweep plays again from its first sample";
  bridge.route().set_label("");
  feed(*engine, 210);
  EXPECT_EQ(log.starting("WAVE: route swapped").size(), 1u) << "an emptied route is no swap";
}

// A datagram of the plaid era asked for after the call moved on is answered
// from the 160 kbps microphone recording: a raw frame with the window's own sound.
TEST_F(Engine, APlaidFillIsRebuiltFromTheMicrophoneRecording) {
  WaveEngineConfig c = config();
  c.spool_path = root() / "wavespool-0000000000000003.tmp";
  auto engine = start(std::move(c));
  // The Opus window takes frames 0 to 7, so plaid datagram s holds frame s + 7: 60 holds frame 67,
  // the second half of a 10 ms pair, and 61 holds frame 68, the first half of the next. The two
  // asks together cover both halves of a record.
  feed(*engine, 8);
  engine->hold_tier(4);
  feed(*engine, 200);
  engine->hold_tier(3);
  feed(*engine, 8);
  const std::vector<base::Bytes> datagrams = take_sent();
  // Datagrams 1 to 200 are plaid windows: 61 opens a 10 ms record, 60 ends one.
  ASSERT_TRUE(engine->ask_fill(60));
  ASSERT_TRUE(engine->ask_fill(61));
  ASSERT_TRUE(engine->ask_fill(0));
  feed(*engine, 1);
  EXPECT_EQ(take_served().size(), 2u) << "121 + 497 bytes; a second raw window would pass 1100";
  ASSERT_TRUE(engine->ask_fill(0));
  ASSERT_TRUE(engine->ask_fill(60));
  // One ask is still waiting from the first round. Asking for it again does not double it: the two
  // passes serve exactly three fills, window 0 and then 60 and 61.
  ASSERT_TRUE(engine->ask_fill(61));
  feed(*engine, 2);
  const std::vector<FillEntry> fills = take_served();
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].seq, 0u);
  EXPECT_EQ(fills[0].tier, 0);
  WaveKey chain = derive_call_keys(call_secret(), false).media_rx;
  std::vector<base::Bytes> plain;
  for (const base::Bytes& d : datagrams) plain.push_back(open_wave_datagram(chain, d)->payload);
  const std::optional<MediaPayload> sent0 = parse_media_payload(plain[0]);
  ASSERT_TRUE(sent0);
  EXPECT_EQ(base::Bytes(sent0->window.begin(), sent0->window.end()), fills[0].window) << "the live window as sent";
  EXPECT_EQ(fills[0].window_id, sent0->window_id);
  for (std::size_t n = 1; n < 3; ++n) {
    const std::uint32_t seq = 59 + static_cast<std::uint32_t>(n);
    SCOPED_TRACE(seq);
    const std::optional<MediaPayload> sent = parse_media_payload(plain[seq]);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->tier, kPlaidTier);
    EXPECT_EQ(fills[n].seq, seq);
    ASSERT_EQ(fills[n].tier, kPlaidTier);
    EXPECT_EQ(fills[n].window_id, sent->window_id);
    const auto raw = window_frame(sent->window, kPlaidTier, 0);
    const auto rebuilt = window_frame(fills[n].window, kPlaidTier, 0);
    ASSERT_TRUE(raw && rebuilt);
    ASSERT_EQ(rebuilt->size(), 480u);
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < 240; ++i) {
      const double want = static_cast<std::int16_t>((*raw)[2 * i] | (*raw)[2 * i + 1] << 8);
      const double got = static_cast<std::int16_t>((*rebuilt)[2 * i] | (*rebuilt)[2 * i + 1] << 8);
      // The rebuilt frame has been through a lossy codec, so it is compared by signal-to-noise
      // ratio rather than byte for byte. Holding the noise at 1 or more keeps the division defined
      // for an exact match.
      signal += want * want;
      noise += (got - want) * (got - want);
    }
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 20.0) << "SNR in dB against the raw frame first sent";
  }
}

}  // namespace
}  // namespace qorvat::wave

namespace qorvat::wave {
namespace {

// The peer's media datagrams `seqs`, tier-0 windows with no frames and no
// repair, into the engine's inbox.
void send_peer_windows(base::Sender<AudioDatagram>& inbox, base::Clock::Monotonic now,
                       std::initializer_list<std::uint32_t> seqs) {
  // The answerer's sending chain is derived anew on each call and stepped up to the key of each
  // number, so calls share no state and a number can be left out to act as a loss.
  WaveKey chain = derive_call_keys(call_secret(), false).media_tx;
  const base::Bytes window(window_bytes(0), 0);
  for (const std::uint32_t seq : seqs) {
    // The id moves by eight frames per window, in step with the sequence number.
    MediaPayload m{.tier = 0, .window_id = 8 * seq};
    m.window = window;
    advance_wave_key(chain, step_of_seq(seq));
    auto d = seal_wave_datagram(chain.key.span(), seq, build_media_payload(m), kMediaKind);
    ASSERT_TRUE(inbox.send(AudioDatagram{*d, kEnginePeer, now}));
  }
}

// The peer's side of the feedback chains, kept by the test.
struct FeedbackPeer {
  CallKeys keys = derive_call_keys(call_secret(), false);
  std::uint32_t seq = 0;
  base::Bytes seal(const FeedbackBody& body) {
    // The key is stepped to the number about to be used, and seq goes up once that number is
    // sealed in, so the engine sees an unbroken count.
    advance_wave_key(keys.feedback_tx, step_of_seq(seq));
    return *seal_wave_datagram(keys.feedback_tx.key.span(), seq++, *encode_feedback_body(body), kFeedbackKind);
  }
  // The engine's feedback datagram: its sequence number and its body.
  std::pair<std::uint32_t, FeedbackBody> open(const base::Bytes& d) {
    auto opened = open_wave_datagram(keys.feedback_rx, d);
    EXPECT_TRUE(opened);
    // Kept in a member so that the plaintext outlives this call; the next open() replaces it.
    held = opened->payload;
    return {opened->seq, *parse_feedback_body(held)};
  }
  base::Bytes held;
};

TEST_F(Engine, ThePeersReportDropsOrHoldsAtTheOneSecondReport) {
  auto engine = start(config());
  engine->hold_tier(3);
  CallKeys peer = derive_call_keys(call_secret(), false);
  const base::Bytes window(window_bytes(0), 0);
  std::uint32_t seq = 0;
  // Puts a datagram with the given loss count into the inbox. The sequence numbers run on without
  // a gap, so the engine has no loss of its own to act on and the peer's report is what decides.
  auto report = [&](std::uint8_t lost) {
    MediaPayload m{.tier = 0};
    m.window = window;
    m.lost_last_second = lost;
    auto d = seal_wave_datagram(peer.media_tx.key.span(), seq++, build_media_payload(m), kMediaKind);
    ASSERT_TRUE(inbox_tx->send(AudioDatagram{*d, kEnginePeer, clock.monotonic_now()}));
  };
  // Each feed of 200 passes is one second. Five lost holds tier 3, and 20 lost steps down to 2.
  // The 30 a second later changes nothing, because two seconds have to lie between such drops; the
  // next 30 meets that and steps down to 1.
  report(5);
  feed(*engine, 200);
  EXPECT_EQ(log.starting("WAVE: peer reported 5 lost with a flat queue").size(), 1u) << "radio loss, holding";
  EXPECT_EQ(engine->tier_held(), 3);
  report(20);
  feed(*engine, 200);
  EXPECT_EQ(log.starting("WAVE: tier down → 64 kbps (the peer reported 20 lost in their last second").size(), 1u);
  EXPECT_EQ(engine->tier_held(), 2);
  report(30);
  feed(*engine, 200);
  EXPECT_EQ(engine->tier_held(), 2) << "two downs by the report at least 2 s apart";
  report(30);
  feed(*engine, 200);
  EXPECT_EQ(engine->tier_held(), 1);
  report(7);
  feed(*engine, 10);
  flags->stop.store(1);
  engine->finish();
  EXPECT_EQ(last.get()->tier_drops, 2u);
  EXPECT_EQ(last.get()->far_worst_second_lost, 30u) << "the worst second the peer reported, not its last";
}

TEST_F(Engine, LostPeerWindowsLowerTheTierOnlyUntilThePeerIsHeard) {
  auto engine = start(config());
  engine->hold_tier(2);
  clock.advance(std::chrono::seconds(3));
  // Two losses at the same instant fall within the two-second span of the engine's own loss rule,
  // which acts as long as no media from the peer has been parsed.
  engine->note_peer_window_lost();
  engine->note_peer_window_lost();
  EXPECT_EQ(engine->tier_held(), 1);
  EXPECT_EQ(log.starting("WAVE: tier down → 32 kbps (2 windows lost within 2s)").size(), 1u);
  // The peer's first media datagram is parsed: its report governs from now on.
  CallKeys peer = derive_call_keys(call_secret(), false);
  MediaPayload m{.tier = 0};
  const base::Bytes window(window_bytes(0), 0);
  m.window = window;
  auto d = seal_wave_datagram(peer.media_tx.key.span(), 0, build_media_payload(m), kMediaKind);
  ASSERT_TRUE(inbox_tx->send(AudioDatagram{*d, kEnginePeer, clock.monotonic_now()}));
  feed(*engine, 1);
  // Three more seconds go by, so the gap kept between drops cannot be what holds the tier. The
  // five losses are still counted, which makes 2 + 5 = 7 in the summary.
  clock.advance(std::chrono::seconds(3));
  for (int i = 0; i < 5; ++i) engine->note_peer_window_lost();
  EXPECT_EQ(engine->tier_held(), 1);
  flags->stop.store(1);
  engine->finish();
  EXPECT_EQ(last.get()->windows_lost, 7u);
  EXPECT_EQ(last.get()->tier_drops, 1u);
}

TEST_F(Engine, AHungUpCallDrainsItsMissingWindowsIntoTheSpoolThenSaysSoTwice) {
  WaveEngineConfig c = config();
  c.spool_path = root() / "wavespool-0000000000000003.tmp";
  const base::Secret<32> key = c.spool_key;
  auto engine = start(std::move(c));
  // 3 and 4 never arrive: the cursor gives them up once 5 and 6 are complete.
  send_peer_windows(*inbox_tx, clock.monotonic_now(), {0, 1, 2, 5, 6});
  FeedbackPeer peer;
  feed(*engine, 8);
  EXPECT_EQ(engine->fills().wanted, (std::set<std::uint32_t>{3, 4}));
  ASSERT_EQ(take_sent().size(), 1u);
  ASSERT_EQ(feedback_sent.size(), 1u) << "the keepalive of the first pass";
  EXPECT_EQ(peer.open(feedback_sent[0]).second, (FeedbackBody{0, 0, {}, {}}));
  feedback_sent.clear();

  // The peer is heard, the engine asks for what it wants, and the call is hung up.
  ASSERT_TRUE(inbox_tx->send(AudioDatagram{peer.seal({0, 9, {}, {}}), kEnginePeer, clock.monotonic_now()}));
  clock.advance(std::chrono::milliseconds(5));
  ASSERT_TRUE(engine->pass());
  // The engine has a spool, wants windows and has heard the peer's feedback, so the stop flag
  // starts a drain and the next pass() still returns true.
  flags->stop.store(1);
  const base::Clock::Monotonic hung_up = clock.monotonic_now();
  ASSERT_TRUE(engine->pass());
  EXPECT_TRUE(engine->draining());
  // Two are wanted so far, the gaps 3 and 4. The peer's count of nine says that 0 to 8 were sent,
  // which lets the drain find 7 and 8 as well; no later window had shown that they were lost.
  EXPECT_EQ(log.starting("WAVE: draining — 2 window(s) wanted so far, peer at 9 window(s)").size(), 1u);

  // The peer serves every window asked of it (tier-0 windows of three-byte
  // frames), tells 9 windows sent, and says it is satisfied once all arrived.
  bool ended = false;
  // The bound of 1,000 passes, five seconds, ends the test if the drain does not; the check below
  // asks for less than 2.5 s.
  for (int i = 0; i < 1000 && !ended; ++i) {
    take_sent();
    // A set, so that a window asked for in more than one datagram is answered once per round.
    std::set<std::uint32_t> asked;
    for (const base::Bytes& d : feedback_sent) {
      for (std::uint32_t a : peer.open(d).second.asked) asked.insert(a);
    }
    feedback_sent.clear();
    FeedbackBody answer{kFeedbackDraining, 9, {}, {}};
    // Adding to a deque leaves its elements in place, so the windows made for earlier asks do not
    // move while the answer is built.
    std::deque<base::Bytes> windows;
    for (std::uint32_t a : asked) {
      base::Bytes& w = windows.emplace_back(window_bytes(0), 0);
      // The first byte of each slot gives the frame's length. Three makes a frame of three zero
      // bytes, which the spool check at the end looks for.
      for (std::size_t f = 0; f < 8; ++f) w[f * slot_size(0)] = 3;
      answer.fills.push_back({a, 0, 8 * a, w});
    }
    // The four fills are 3, 4, 7 and 8. Until the engine has taken them all in, the peer's answers
    // do not carry the satisfied flag.
    if (engine->fills().got_drain == 4) answer.flags |= kFeedbackSatisfied;
    ASSERT_TRUE(inbox_tx->send(AudioDatagram{peer.seal(answer), kEnginePeer, clock.monotonic_now()}));
    clock.advance(std::chrono::milliseconds(5));
    ended = !engine->pass();
  }
  ASSERT_TRUE(ended);
  EXPECT_LT(clock.monotonic_now() - hung_up, std::chrono::milliseconds(2500)) << "ended before the limit";
  EXPECT_TRUE(engine->fills().wanted.empty());

  take_sent();
  ASSERT_GE(feedback_sent.size(), 2u);
  // Two datagrams in a row carry the same closing body, so the loss of one still leaves the peer
  // informed. The 1 in it is the engine's own count of media windows sent.
  const auto a = peer.open(feedback_sent[feedback_sent.size() - 2]);
  const auto b = peer.open(feedback_sent.back());
  EXPECT_EQ(b.first, a.first + 1);
  for (const auto& last : {a.second, b.second}) {
    EXPECT_EQ(last, (FeedbackBody{kFeedbackDraining | kFeedbackSatisfied, 1, {}, {}}));
  }

  engine->finish();
  const auto fills = log.starting("WAVE: fills — ");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_NE(fills[0].find("(0 still wanted), got 0 live + 4 in the drain, 0 nacked; served 0 (0 in the drain)"),
            std::string::npos)
      << fills[0];
  EXPECT_TRUE(fills[0].ends_with("peer satisfied")) << fills[0];

  std::ifstream in(root() / "wavespool-0000000000000003.tmp", std::ios::binary);
  const base::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::uint32_t, std::set<std::uint8_t>> filled;
  for (const SpoolRecord& r : read_spool(file, key).records) {
    // Both flags together pick out the frames written from the peer's fills.
    if (r.flags != (kSpoolPeerFill | kSpoolSerial)) continue;
    EXPECT_EQ(r.payload, base::Bytes(3, 0));
    // The stamp follows from the frame's place in the call and not from its arrival: window 3,
    // position 2 is frame 26, which starts at sample 6,240.
    EXPECT_EQ(r.stamp, static_cast<std::uint64_t>(samples_to_ticks((8 * r.serial + r.position) * 240)));
    filled[r.serial].insert(r.position);
  }
  ASSERT_EQ(filled.size(), 4u);
  for (const auto& [s, frames] : filled) EXPECT_EQ(frames.size(), 8u) << s;
  EXPECT_TRUE(filled.contains(3) && filled.contains(4) && filled.contains(7) && filled.contains(8))
      << "3 and 4 the cursor gave up, 7 and 8 the drain found";
}

// A datagram on its way, delivered once the clock reaches `due`.
struct InFlight {
  base::Clock::Monotonic due;
  AudioDatagram datagram;
  CallEnd* to;
};

// Both ends of a LAN call on `clock`, each sending into the other's inbox:
// at once, or through `wire` with `delay` each way.
void connect_lan_ends(base::ManualClock& clock, CallEnd (&ends)[2], std::deque<InFlight>* wire = nullptr,
                      std::chrono::milliseconds delay = {}) {
  const SocketAddr addrs[2] = {SocketAddr::v4({192, 168, 1, 10}, 4383), SocketAddr::v4({192, 168, 1, 20}, 4383)};
  for (int i = 0; i < 2; ++i) {
    CallEnd& end = ends[i];
    CallEnd& other = ends[1 - i];
    auto [tx, rx] = base::channel<AudioDatagram>();
    end.inbox_tx.emplace(tx);
    end.media.attach_wave_media(std::move(tx), 1);
    WaveEngineConfig c;
    c.call_secret = base::Secret<32>(std::span<const std::uint8_t, 32>(call_secret()));
    c.peer_addr = addrs[1 - i];
    c.offerer = i == 0;
    c.lan_class = true;
    const SocketAddr from = addrs[i];
    DatagramSend send = [&end, &other, from, &clock, wire, delay](base::Bytes b, const SocketAddr&) {
      end.sent.push_back(b);
      if (wire) {
        // The arrival time is left empty here and set by the loop that delivers the datagram, as
        // the delay has not passed yet.
        wire->push_back({clock.monotonic_now() + delay, AudioDatagram{std::move(b), from, {}}, &other});
        return true;
      }
      return other.inbox_tx->send(AudioDatagram{std::move(b), from, clock.monotonic_now()}).has_value();
    };
    end.engine = std::make_unique<WaveEngine>(
        std::move(c), WaveEngineHandles{end.bridge, end.media, std::move(send), end.screen, end.last, end.calibration,
                                        end.flags, std::move(rx), 1, clock, [] { return std::int64_t{1} << 40; },
                                        base::posix_file_system(), end.log});
    ASSERT_TRUE(end.engine->set_up());
  }
}

TEST(EngineCall, TheRoundTripOfADelayedLinkReachesTheCallScreenAndTheSummary) {
  base::ManualClock clock;
  CallEnd ends[2];
  std::deque<InFlight> wire;
  connect_lan_ends(clock, ends, &wire, std::chrono::milliseconds(30));
  // 2,100 passes are 10.5 s, enough for the link line that comes at ten seconds.
  for (std::int64_t k = 0; k < 2100; ++k) {
    for (CallEnd& end : ends) {
      CaptureChunk chunk;
      chunk.frame_position = 240 * k;
      chunk.hal_time = samples_to_ticks(48'000 * 100 + 240 * k);
      chunk.samples.assign(kFrameSamples, 1000);
      end.bridge.push_capture_chunk(std::move(chunk));
    }
    clock.advance(std::chrono::milliseconds(5));
    // The delay is the same for every datagram, so the queue is in order of due time and looking
    // at its front is enough. 30 ms is a whole number of 5 ms steps, so delivery adds no further
    // wait and the round trip comes to exactly 60.
    while (!wire.empty() && wire.front().due <= clock.monotonic_now()) {
      InFlight f = std::move(wire.front());
      wire.pop_front();
      f.datagram.arrival = clock.monotonic_now();
      ASSERT_TRUE(f.to->inbox_tx->send(std::move(f.datagram)));
    }
    for (CallEnd& end : ends) end.engine->pass();
  }
  // 480 and 960 samples average 720, which is 15 ms at 48 kHz. They are added after the loop
  // because the figure covers the time since the last link report.
  ends[0].bridge.add_output_latency(480);
  ends[0].bridge.add_output_latency(960);
  for (CallEnd& end : ends) {
    EXPECT_EQ(end.screen.rtt_ms.load(), 60u) << "30 ms each way";
    EXPECT_EQ(end.log.starting("WAVE: link — rtt 60 ms (min 60 max 60, ").size(), 1u);
    end.flags->stop.store(1);
    end.engine->finish();
    EXPECT_EQ(end.last.get()->link_ms, 60u);
    EXPECT_EQ(end.last.get()->rtt_floor_ms, 60u);
    EXPECT_EQ(end.last.get()->rtt_typical_ms, 60u);
    EXPECT_EQ(end.last.get()->rtt_worst_ms, 60u);
    const auto budget = end.log.starting("WAVE: latency budget — ");
    ASSERT_EQ(budget.size(), 1u);
    EXPECT_NE(budget[0].find("· RX network ≈ 30.0 ms (min RTT/2) ·"), std::string::npos) << budget[0];
  }
  EXPECT_NE(ends[0].log.starting("WAVE: latency budget — ")[0].find("· output 15.0 ms (callback→DAC) ·"),
            std::string::npos)
      << "the device's average since the last link report";
}

TEST(EngineCall, ACleanLanCallClimbsARungASecondToPlaidAndReportsItsLink) {
  base::ManualClock clock;
  CallEnd ends[2];
  connect_lan_ends(clock, ends);
  std::array<std::vector<std::int64_t>, 2> up_at;  // in 5 ms passes
  for (std::int64_t k = 0; k < 2100; ++k) {
    for (CallEnd& end : ends) {
      CaptureChunk chunk;
      chunk.frame_position = 240 * k;
      chunk.hal_time = samples_to_ticks(48'000 * 100 + 240 * k);
      chunk.samples.assign(kFrameSamples, static_cast<std::int32_t>((k % 11) * 3000));
      end.bridge.push_capture_chunk(std::move(chunk));
    }
    clock.advance(std::chrono::milliseconds(5));
    for (std::size_t i = 0; i < 2; ++i) {
      // The tier is compared around the pass to note in which pass it rose; k + 1 counts the
      // passes from one.
      const std::uint8_t before = ends[i].engine->tier_held();
      ends[i].engine->pass();
      if (ends[i].engine->tier_held() > before) up_at[i].push_back(k + 1);
    }
  }
  ends[0].screen.level_rings.read([](const std::optional<LevelRingPair>& p) {
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->sides[0]->any) << "the sent trace holds the captured frames";
    // The ring has 256 slots, picked by the low byte of the sequence number. The slot's own seq
    // has to match newest, or it would be holding a frame from an earlier round.
    const LevelEntry& newest = p->sides[0]->slots[p->sides[0]->newest & 0xFF];
    EXPECT_EQ(newest.seq, p->sides[0]->newest);
    EXPECT_GT(newest.levels[0], 0.0f);
  });
  for (std::size_t i = 0; i < 2; ++i) {
    CallEnd& end = ends[i];
    EXPECT_EQ(end.log.starting("WAVE: tier up → "),
              (std::vector<std::string>{"WAVE: tier up → 32 kbps", "WAVE: tier up → 64 kbps", "WAVE: tier up → 128 kbps",
                                        "WAVE: tier up → plaid (raw 48 kHz PCM, 768 kbps, one 5 ms frame per "
                                        "datagram)"}));
    ASSERT_EQ(up_at[i].size(), 4u);
    // The first climb needs a streak of 25 windows and a full second, and both come due together:
    // 25 windows of eight passes are 200 passes, or 1 s.
    EXPECT_NEAR(up_at[i][0], 200, 10) << "25 windows of 40 ms and a second";
    for (std::size_t r = 1; r < 4; ++r) EXPECT_GE(up_at[i][r] - up_at[i][r - 1], 200) << "a rung a second";
    EXPECT_LT(up_at[i][3], 1000) << "plaid within five seconds";
    EXPECT_TRUE(end.log.starting("WAVE: tier down").empty());
    EXPECT_EQ(end.screen.rtt_ms.load(), 1u) << "the same clock on both ends: the trip rounds to 0, shown as 1";
    EXPECT_EQ(end.screen.own_tier.get(), std::uint8_t{4});
    const auto link = end.log.starting("WAVE: link — rtt 0 ms (min 0 max 0, ");
    ASSERT_EQ(link.size(), 1u) << "the ten-second line";
    EXPECT_EQ(end.log.starting("WAVE: lock — adc ").size(), 1u);
    end.flags->stop.store(1);
    end.engine->finish();
    EXPECT_EQ(end.log.starting("WAVE: link — rtt 0 ms over the wave (min 0 max 0 ema 0, ").size(), 1u);
    EXPECT_EQ(end.last.get()->tier_climbs, 4u);
    EXPECT_EQ(end.last.get()->end_tier, 4u);
  }
  ends[0].screen.level_rings.read([](const std::optional<LevelRingPair>& p) { EXPECT_FALSE(p) << "freed at the end"; });
}

// The peer's asks in its feedback reach the fill server: the next feedback
// datagrams answer each once, with the window as it was sent.
TEST_F(Engine, ThePeersAsksAreServedInTheNextFeedbacks) {
  WaveEngineConfig c = config();
  c.spool_path = root() / "wavespool-0000000000000005.tmp";
  auto engine = start(std::move(c));
  // 24 chunks give windows 0, 1 and 2, of which the peer will ask for the last two.
  feed(*engine, 24);
  const std::vector<base::Bytes> media = take_sent();
  ASSERT_EQ(media.size(), 3u);
  (void)take_served();
  FeedbackPeer peer;
  ASSERT_TRUE(inbox_tx->send(AudioDatagram{peer.seal({0, 0, {1, 2}, {}}), kEnginePeer, clock.monotonic_now()}));
  // One pass both takes in the asks and sends the fills.
  feed(*engine, 1);
  const std::vector<FillEntry> served = take_served();
  ASSERT_EQ(served.size(), 2u);
  WaveKey chain = derive_call_keys(call_secret(), false).media_rx;
  std::vector<base::Bytes> plain;
  for (const base::Bytes& d : media) plain.push_back(open_wave_datagram(chain, d)->payload);
  for (std::uint32_t n = 0; n < 2; ++n) {
    const std::optional<MediaPayload> sent = parse_media_payload(plain[n + 1]);
    ASSERT_TRUE(sent);
    EXPECT_EQ(served[n].seq, n + 1);
    EXPECT_EQ(served[n].tier, 0);
    EXPECT_EQ(served[n].window_id, sent->window_id);
    EXPECT_EQ(served[n].window, base::Bytes(sent->window.begin(), sent->window.end()));
  }
  // Eight more passes give the engine the chance to serve again, so an empty take shows that an
  // answered ask has left the list.
  feed(*engine, 8);
  EXPECT_TRUE(take_served().empty()) << "each ask is answered once";
  EXPECT_TRUE(engine->fills().serve.empty());
  EXPECT_EQ(engine->fills().served, 2u);
}

// Windows the cursor gives up are the engine's own lost windows: each resets
// the up rule's streak, so a link losing one window in ten never climbs, and
// they fill the loss ring the call screen reads.
TEST_F(Engine, WindowsTheCursorGivesUpHoldTheTierAndFillTheLossRing) {
  auto engine = start(config());
  // More than a second goes by first, so the time since the start is not what holds the tier at 0
  // later on; the broken streak is.
  feed(*engine, 220);
  for (std::uint32_t seq = 0; seq < 40; ++seq) {
    if (seq % 10 != 9) send_peer_windows(*inbox_tx, clock.monotonic_now(), {seq});
    // The pace of one window per 40 ms is kept when one is left out. These windows bring no
    // repair, so 9, 19, 29 and 39 cannot be rebuilt.
    feed(*engine, 8);
  }
  EXPECT_EQ(engine->tier_held(), 0) << "the streak never reaches 25";
  EXPECT_TRUE(log.starting("WAVE: tier up").empty());
  feed(*engine, 220);
  EXPECT_EQ(screen.loss_ring.load(), 3u);
  flags->stop.store(1);
  engine->finish();
  // 9, 19 and 29 are given up as later windows arrive. Nothing follows 39, so its absence does not
  // show and the count stays at three.
  EXPECT_EQ(last.get()->windows_lost, 3u);
}

TEST_F(Engine, NoDrainWithoutASpool) {
  auto engine = start(config());
  feed(*engine, 2);
  FeedbackPeer peer;
  // The peer says it has sent one window, and none has arrived. With no spool to put it in, the
  // engine does not ask for it and ends on the first pass after the stop.
  ASSERT_TRUE(inbox_tx->send(AudioDatagram{peer.seal({0, 1, {}, {}}), kEnginePeer, clock.monotonic_now()}));
  feed(*engine, 1);
  ASSERT_EQ(engine->fills().peer_window_count, 1u);
  flags->stop.store(1);
  EXPECT_FALSE(engine->pass()) << "nothing is recorded: the engine ends at once";
  EXPECT_FALSE(engine->draining());
  engine->finish();
  EXPECT_EQ(log.starting("WAVE: fills — asked 0 (0 still wanted), got 0 live + 0 in the drain, 0 nacked; served 0 "
                         "(0 in the drain); drain 0 ms, peer silent")
                .size(),
            1u);
}

TEST_F(Engine, NoDrainWithoutAnythingHeard) {
  WaveEngineConfig c = config();
  c.spool_path = root() / "wavespool-0000000000000004.tmp";
  auto engine = start(std::move(c));
  // The cursor gives up window 1 once 2 and 3 are in, and a spool is open, yet no feedback has
  // come from the peer. Its media alone does not count as hearing it here, so the stop brings no
  // drain.
  send_peer_windows(*inbox_tx, clock.monotonic_now(), {0, 2, 3});
  feed(*engine, 2);
  ASSERT_EQ(engine->fills().wanted, (std::set<std::uint32_t>{1}));
  flags->stop.store(1);
  EXPECT_FALSE(engine->pass());
  engine->finish();
  EXPECT_TRUE(log.starting("WAVE: draining").empty());
  EXPECT_TRUE(log.starting("WAVE: fills").empty()) << "nothing heard, nothing asked";
}

}  // namespace
}  // namespace qorvat::wave
