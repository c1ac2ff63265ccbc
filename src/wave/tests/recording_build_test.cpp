// Kept recordings: built from a call's spool records, read back from their bytes
// (which may come from a sibling) and decoded step by step.

#include <gtest/gtest.h>

#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_env_doc.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

using testing::packet_copies;
using testing::record;
using testing::ticks_ms;

// Stamps here are this tick count plus an offset in milliseconds, so the base of a view can be
// checked against an exact value.
constexpr std::uint64_t kBase = 1'000'000'000'000;

// Makes one archive record for each 10 ms step, 480 samples long. The last argument of sine moves
// on by 480 samples a step, so the tone continues across packets, and a single maker encodes them
// all in order.
std::vector<SpoolRecord> archive_run(std::size_t steps, std::uint64_t from = kBase) {
  testing::PacketMaker opus;
  std::vector<SpoolRecord> out;
  for (std::size_t s = 0; s < steps; ++s) {
    out.push_back(record(kSpoolArchive, from + ticks_ms(10.0 * s), opus.packet(testing::sine(480, 440, 8000, 480 * s))));
  }
  return out;
}

// Wire frames are half as long as archive steps, 5 ms or 240 samples, so two of them cover one
// step. The other pitch and loudness keep these packets different from those of archive_run.
std::vector<SpoolRecord> wire_run(std::uint8_t stream, std::size_t frames, std::uint64_t from = kBase) {
  testing::PacketMaker opus;
  std::vector<SpoolRecord> out;
  for (std::size_t f = 0; f < frames; ++f) {
    out.push_back(record(stream, from + ticks_ms(5.0 * f), opus.packet(testing::sine(240, 300, 6000, 240 * f))));
  }
  return out;
}

// Each recording that passes through here must also be readable by read_wave_recording, so the
// builder and the reader are checked against each other in nearly every build test.
WaveRecordingView view_of(const BuiltRecording& b) {
  auto v = read_wave_recording(b.recording);
  EXPECT_TRUE(v);
  return std::move(*v);
}

TEST(BuildWaveRecording, ArchiveOnlyIsOneChannelOfTenMillisecondPackets) {
  const auto built = build_wave_recording(archive_run(250));
  ASSERT_TRUE(built);
  // 250 steps of 10 ms last 2.5 s; the length is kept in whole seconds, so 2.5 comes out as 2.
  EXPECT_EQ(built->seconds, 2u);  // 250 steps
  const WaveRecordingView v = view_of(*built);
  EXPECT_EQ(v.kinds, base::Bytes{1});
  EXPECT_EQ(v.slots, 250u);
  EXPECT_EQ(v.base, static_cast<std::int64_t>(kBase));
  // Each slot of an archive recording has three bytes of side data, 750 here. A render stream
  // would follow them and make the side longer.
  EXPECT_EQ(v.side.size(), 250u * 3);  // local slot info, no render stream
  EXPECT_FALSE(find_render_stream(v.side));
  EXPECT_EQ(packet_copies(v)[0].size(), 250u);
}

TEST(BuildWaveRecording, WireOnlyStartsAtTheEarliestRecordThatIsNoFill) {
  std::vector<SpoolRecord> rs = wire_run(0, 40, kBase + ticks_ms(100));
  // The fill is a copy of a real wire record moved 100 ms ahead of all the others and put first in
  // the list. If fills counted for the start, the base would be kBase and not kBase plus 100 ms.
  SpoolRecord fill = rs[3];
  fill.flags |= kSpoolFill;
  fill.stamp = kBase;
  rs.insert(rs.begin(), fill);
  const auto built = build_wave_recording(rs);
  ASSERT_TRUE(built);
  const WaveRecordingView v = view_of(*built);
  EXPECT_EQ(v.kinds, base::Bytes{2});
  // Without archive records there is no slot info either, so the side is empty and not filled with
  // zeros.
  EXPECT_TRUE(v.side.empty());
  EXPECT_EQ(v.base, static_cast<std::int64_t>(kBase + ticks_ms(100)));
}

TEST(BuildWaveRecording, ChannelsFollowTheStreams) {
  struct Case {
    const char* what;
    bool archive;
    std::vector<std::uint8_t> streams;
    base::Bytes kinds;
  };
  // A wire stream goes to the channel of its own number. The archive takes channel 0 with kind 1,
  // so in the first case stream 0 adds no channel and only stream 1 follows with kind 2. Streams 1
  // and 3 need four channels, since the highest number sets the count, and channels 0 and 2 stay
  // silent.
  const Case cases[] = {
      {"archive with streams 0 and 1", true, {0, 1}, {1, 2}},
      {"streams 1 and 3", false, {1, 3}, {2, 2, 2, 2}},
      {"stream 0 alone", false, {0}, {2}},
  };
  for (const Case& c : cases) {
    std::vector<SpoolRecord> rs = c.archive ? archive_run(20) : std::vector<SpoolRecord>{};
    for (std::uint8_t s : c.streams) {
      auto w = wire_run(s, 40);
      rs.insert(rs.end(), w.begin(), w.end());
    }
    const auto built = build_wave_recording(rs);
    ASSERT_TRUE(built) << c.what;
    const WaveRecordingView v = view_of(*built);
    EXPECT_EQ(v.kinds, c.kinds) << c.what;
    const auto packets = packet_copies(v);
    for (std::size_t ch = 0; ch < v.channels(); ++ch) {
      // A channel that exists only to keep the numbering still has its packets, but all of them
      // are empty. One packet with bytes is enough to call a channel heard.
      const bool heard = std::any_of(packets[ch].begin(), packets[ch].end(), [](const base::Bytes& p) { return !p.empty(); });
      const bool wanted = (ch == 0 && c.archive) || std::find(c.streams.begin(), c.streams.end(), ch) != c.streams.end();
      EXPECT_EQ(heard, wanted) << c.what << " channel " << ch;
    }
  }
  // Render records have no channel of their own, so alone they give no recording, just as an empty
  // list gives none.
  EXPECT_FALSE(build_wave_recording(std::vector<SpoolRecord>{record(kSpoolRender, kBase, base::Bytes(480))}));
  EXPECT_FALSE(build_wave_recording(std::vector<SpoolRecord>{}));
}

TEST(BuildWaveRecording, TheEarlierOfTwoArchiveRecordsOnAStepWins) {
  std::vector<SpoolRecord> rs = archive_run(3);
  SpoolRecord late = rs[1];
  // A different tone from a new maker gives other bytes, so comparing payloads shows which record
  // was kept. Its stamp is 12 ms after the base, which still belongs to step 1, the step that
  // starts at 10 ms.
  late.payload = testing::PacketMaker().packet(testing::sine(480, 1000, 3000));
  late.stamp += ticks_ms(2);
  rs.push_back(late);
  const WaveRecordingView v = view_of(*build_wave_recording(rs));
  EXPECT_EQ(packet_copies(v)[0][1], rs[1].payload);
}

TEST(BuildWaveRecording, ALateWireRecordTakesTheExpectedFrameWithin50ms) {
  struct Case {
    double late_ms;
    std::size_t frame;
  };
  // After frames 0 and 1 the next expected frame is 2, due at 10 ms. A record 30 ms late is
  // stamped 40 ms, which would be frame 8, but it still goes to frame 2. One 60 ms late is stamped
  // 70 ms and is past the limit, so it goes where its stamp points: 70 / 5 = frame 14.
  for (const Case& c : {Case{30, 2}, Case{60, 14}}) {
    std::vector<SpoolRecord> rs = wire_run(0, 2);
    SpoolRecord r = wire_run(0, 3)[2];
    r.stamp += ticks_ms(c.late_ms);
    rs.push_back(r);
    const WaveRecordingView v = view_of(*build_wave_recording(rs));
    const auto packets = packet_copies(v)[0];
    ASSERT_GT(packets.size(), c.frame);
    EXPECT_EQ(packets[c.frame], r.payload) << c.late_ms << " ms late";
    // The record must be placed once only, so all frames after the first two are empty except the
    // one it was given.
    for (std::size_t f = 2; f < packets.size(); ++f) {
      if (f != c.frame) EXPECT_TRUE(packets[f].empty()) << c.late_ms << " ms late, frame " << f;
    }
  }
}

TEST(BuildWaveRecording, FillRecordsOnlyFillEmptyFramesOfTheirDatagram) {
  // Datagrams of two frames: serial 10 on frames 0 and 1, serial 11 on frame 2
  // (its frame 3 lost), serial 13 on frames 20 and 21, after a pause.
  testing::PacketMaker opus;
  // The frame sets the stamp and the tone, while serial and position say where the record sits in
  // its datagram. Passing a frame that does not match the serial shows which of the two the
  // builder goes by.
  auto wire = [&](std::uint32_t serial, std::uint8_t position, std::size_t frame, std::uint8_t extra = 0) {
    SpoolRecord r = record(static_cast<std::uint8_t>(1 | kSpoolSerial | extra), kBase + ticks_ms(5.0 * frame),
                           opus.packet(testing::sine(240, 300, 6000, 240 * frame)));
    r.serial = serial;
    r.position = position;
    return r;
  };
  std::vector<SpoolRecord> rs = {wire(10, 0, 0), wire(10, 1, 1), wire(11, 0, 2), wire(13, 0, 20), wire(13, 1, 21)};
  // Serial 11 has position 0 on frame 2, so position 1 belongs on frame 3. By its stamp of 200 ms
  // it would land on frame 40.
  const SpoolRecord lost = wire(11, 1, 40, kSpoolFill);    // its stamp is no help: the serial places it
  const SpoolRecord taken = wire(10, 0, 0, kSpoolFill);    // frame 0 is taken
  // Extrapolated from serial 11, the nearer one below: its first frame 2, one frame seen.
  const SpoolRecord between = wire(12, 1, 0, kSpoolFill);
  // The stamp of this one points at frame 4, but with the serial bit cleared there is no datagram
  // to tie it to, and a fill is not placed by its stamp.
  SpoolRecord no_serial = wire(12, 0, 4, kSpoolFill);
  no_serial.flags &= static_cast<std::uint8_t>(~kSpoolSerial);
  rs.insert(rs.end(), {lost, taken, between, no_serial});
  const WaveRecordingView v = view_of(*build_wave_recording(rs));
  const auto packets = packet_copies(v)[1];
  // The last real frame is 21, so there are 22. A fill placed by its stamp at frame 40 would have
  // made the channel longer.
  ASSERT_EQ(packets.size(), 22u);
  EXPECT_EQ(packets[0], rs[0].payload);
  EXPECT_EQ(packets[3], lost.payload);
  // One frame seen in serial 11 puts the start of serial 12 at 2 + 1 = 3, and position 1 makes
  // that frame 4. Counting from serial 13 would have led to a frame near 20.
  EXPECT_EQ(packets[4], between.payload);
  EXPECT_TRUE(packets[5].empty());
  EXPECT_EQ(packets[20], rs[3].payload);
  EXPECT_EQ(packets[21], rs[4].payload);
}

TEST(BuildWaveRecording, RawPcmFramesAreEncodedWithTheirGain) {
  // Eight raw frames of a 4000 sine at gain 2, then one of 478 bytes; stream 1 has
  // gain records, so its record without one is left out.
  std::vector<SpoolRecord> rs = {record(0, kBase, testing::PacketMaker().packet(testing::sine(240, 200, 100)))};
  for (std::size_t f = 0; f < 8; ++f) {
    SpoolRecord loud = record(1 | kSpoolPcm | kSpoolGain, kBase + ticks_ms(5.0 * f),
                              testing::pcm_bytes(testing::sine(240, 500, 4000, 240 * f)));
    // The gain has 8 fraction bits, so 512 / 256 is a factor of 2.
    loud.gain_q8 = 512;
    rs.push_back(loud);
  }
  // A full frame is 240 samples of two bytes, 480 in all. With two bytes less the content is not
  // used, but the frame keeps its place at 40 ms as silence.
  SpoolRecord short_frame = record(1 | kSpoolPcm | kSpoolGain, kBase + ticks_ms(40), base::Bytes(478, 9));
  rs.push_back(short_frame);
  rs.push_back(record(1 | kSpoolPcm, kBase + ticks_ms(45), testing::pcm_bytes(testing::sine(240, 500, 4000))));
  const auto built = build_wave_recording(rs);
  ASSERT_TRUE(built);
  WaveRecordingView v = view_of(*built);
  const auto packets = packet_copies(v);
  ASSERT_EQ(packets[1].size(), 10u);
  EXPECT_FALSE(packets[1][8].empty());  // silence, still encoded
  EXPECT_TRUE(packets[1][9].empty());
  int top = 0;
  // Samples of the two channels alternate, so index 1 + 2t reads channel 1 only and the quiet tone
  // on channel 0 has no part in the peak. Widening to int before abs keeps -32768 from
  // overflowing.
  while (auto step = next_wave_step(v)) {
    for (std::size_t t = 0; t < 480; ++t) top = std::max(top, std::abs(int{(*step)[1 + 2 * t]}));
  }
  EXPECT_GT(top, 6000);  // twice the 4000 sine, less the codec's loss
  EXPECT_LT(top, 9500);
}

TEST(BuildWaveRecording, RenderStreamHoldsWhatWasPlayed) {
  std::vector<SpoolRecord> rs = archive_run(10);
  SpoolRecord played = record(kSpoolRender | kSpoolGain, kBase + ticks_ms(20), testing::pcm_bytes(testing::sine(240, 700, 9000)));
  played.gain_q8 = 300;
  played.holes = 200;
  // Stamps of 20 and 25 ms both fall in step 2, so two 5 ms render records share one entry of the
  // stream.
  SpoolRecord second = played;
  second.stamp += ticks_ms(5);
  second.gain_q8 = 200;
  rs.push_back(played);
  rs.push_back(second);
  rs.push_back(record(kSpoolRender, kBase + ticks_ms(500), base::Bytes(480)));  // beyond the last step: dropped
  const WaveRecordingView v = view_of(*build_wave_recording(rs));
  const auto stream = find_render_stream(v.side);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->packets.size(), 10u);
  // The entry takes 200, which is both the lower and the later of the two gains. The holes, 200
  // and 200, come to more than a byte can hold and stop at 255. A step where nothing was played
  // has 256, a gain of 1.
  EXPECT_EQ(stream->gain_q8[2], 200);
  EXPECT_EQ(stream->holes[2], 255);
  EXPECT_EQ(stream->gain_q8[3], 256);
  for (std::size_t s = 0; s < 10; ++s) EXPECT_EQ(stream->packets[s].empty(), s != 2) << s;
}

TEST(BuildWaveRecording, SummaryOnlyFrom65536Samples) {
  // The limit lies between two whole steps: 136 x 480 = 65,280 samples is just under it and 137 x
  // 480 = 65,760 is the first count over it.
  EXPECT_FALSE(build_wave_recording(archive_run(136))->summary);  // 65,280 samples
  const auto built = build_wave_recording(archive_run(137));
  ASSERT_TRUE(built->summary);
  EXPECT_TRUE(parse_wave_env(*built->summary));
}

TEST(ReadWaveRecording, DecodesStepByStepUntilTheStreamEnds) {
  const auto built = build_wave_recording(archive_run(30));
  WaveRecordingView v = view_of(*built);
  std::size_t steps = 0;
  double energy = 0;
  while (auto s = next_wave_step(v)) {
    ASSERT_EQ(s->size(), 480u);
    for (std::int16_t x : *s) energy += double(x) * x;
    ++steps;
  }
  EXPECT_EQ(steps, 30u);
  // The bound is 16,000,000, half of the tone's mean power of 32,000,000. That leaves room for
  // loss in the codec but would fail on silence.
  EXPECT_GT(energy / (30 * 480), 8000.0 * 8000 / 4);  // the 8000 sine's power is 8000² / 2
  // next_wave_step advances the view itself, so the view cannot be constant, and asking again
  // after the end keeps giving nothing.
  EXPECT_FALSE(next_wave_step(v));
}

TEST(ReadWaveRecording, MalformedContainersReadAsNothing) {
  const base::Bytes empty_packet = {0, 0};
  // The plain container must read, otherwise the cases below that change one thing in it would
  // prove nothing by failing.
  EXPECT_TRUE(read_wave_recording(testing::container_bytes(1, {1}, 0, {}, 0, empty_packet)));
  base::Bytes magic = testing::container_bytes(1, {1}, 0, {}, 0, empty_packet);
  magic[6] = '8';
  struct Case {
    const char* what;
    base::Bytes bytes;
  };
  // Kinds 1 and 2 are in use, so 3 is the first unknown one. The index takes 4 bytes for each slot
  // and channel, so 0x4000'0000 slots need 2^32 bytes, a product that becomes 0 in 32 bits and
  // would then seem to fit. The side length of 3 is one more than the two bytes left.
  const Case cases[] = {
      {"no channels", testing::container_bytes(0, {}, 0, {}, 0, empty_packet)},
      {"kind 3", testing::container_bytes(1, {3}, 0, {}, 0, empty_packet)},
      {"side length past the end", testing::container_bytes(1, {1}, 0, {}, 3, empty_packet)},
      {"index past the end", testing::container_bytes(1, {1}, 0x4000'0000, {}, 0, empty_packet)},
      {"magic", magic},
      {"too short", base::Bytes(29, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_wave_recording(c.bytes)) << c.what;
  // T = 2 with one channel: 8 index bytes are skipped before the side length.
  auto v = read_wave_recording(testing::container_bytes(1, {1}, 2, base::Bytes(8, 0xEE), 1, {0x55, 0, 0}));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->index, base::Bytes(8, 0xEE));
  EXPECT_EQ(v->side, base::Bytes{0x55});
  EXPECT_EQ(v->packets, empty_packet);
  // Two zero bytes are one packet of length 0. It still counts as a step, and only the call after
  // it finds the end.
  EXPECT_TRUE(next_wave_step(*v));
  EXPECT_FALSE(next_wave_step(*v));
}

TEST(FindRenderStream, AShortOrMalformedTailIsNoStream) {
  EXPECT_FALSE(find_render_stream(base::Bytes{11, 0, 0, 0}));  // length below 12
  EXPECT_FALSE(find_render_stream(base::Bytes{1, 2}));
  // The stream is found from the back, by the length in the last four bytes. This one has its
  // magic and a length equal to the bytes before it, so it fails on its content: the entry
  // promises a packet of 3 bytes and none follow.
  base::Bytes s(kRenderStreamMagic.begin(), kRenderStreamMagic.end());
  s.insert(s.end(), {1, 0, 0, 0, 0, 1, 0, 3, 0});  // one entry, then a packet that runs past the end
  s.insert(s.end(), {static_cast<std::uint8_t>(s.size()), 0, 0, 0});
  EXPECT_FALSE(find_render_stream(s));
}

}  // namespace
}  // namespace qorvat::wave
