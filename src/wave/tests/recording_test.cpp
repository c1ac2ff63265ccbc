// Kept recordings read from peer bytes, their envelopes, and the level rings.

#include <gtest/gtest.h>

#include <cmath>

#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/recording.hpp"

namespace qorvat::wave {
namespace {

// The first half of the frames is loud and the second half zero, with the channels interleaved.
// Channel 0 gets 16384 x 1 / 2 = 8192, a quarter of full scale, and channel 1 gets 16384, a half,
// so mixed up channels would show.
WaveRecording tone(std::uint8_t channels, std::size_t frames) {
  WaveRecording r{channels, 48000, {}};
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::uint8_t c = 0; c < channels; ++c) r.samples.push_back(static_cast<std::int16_t>(f < frames / 2 ? 16384 * (c + 1) / 2 : 0));
  }
  return r;
}

TEST(WaveRecording, ReadsBackWhatWasWritten) {
  const WaveRecording r = tone(2, 1000);
  const base::Bytes bytes = write_wave_recording(r);
  const auto back = read_wave_recording(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels, 2);
  EXPECT_EQ(back->rate, 48000u);
  EXPECT_EQ(back->samples, r.samples);
}

TEST(WaveRecording, MalformedBytesGiveNone) {
  const base::Bytes good = write_wave_recording(tone(1, 10));
  struct Case {
    const char* what;
    base::Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // The head is 13 bytes: four of tag, the channel count at 4, the rate at 5 to 8 and the frame
  // count at 9 to 12. Twelve bytes cut off the last one.
  cases.push_back({"head only, cut", base::Bytes(good.begin(), good.begin() + 12)});
  base::Bytes tag = good;
  tag[0] = 'X';
  cases.push_back({"wrong tag", tag});
  base::Bytes three = good;
  three[4] = 3;
  cases.push_back({"three channels", three});
  base::Bytes zero = good;
  zero[4] = 0;
  cases.push_back({"no channel", zero});
  base::Bytes slow = good;
  // The rate is stored low byte first, so these four bytes make it 16.
  slow[5] = 0x10, slow[6] = 0, slow[7] = 0, slow[8] = 0;
  cases.push_back({"rate below 8000", slow});
  cases.push_back({"one byte short", base::Bytes(good.begin(), good.end() - 1)});
  base::Bytes longer = good;
  // The size must match the frame count exactly, so bytes left over are refused just like bytes
  // that are lacking.
  longer.push_back(0);
  cases.push_back({"one byte more", longer});
  base::Bytes huge = good;
  // This count would need more than 8 GB of samples, so it has to be compared with the bytes at
  // hand without overflow.
  huge[9] = huge[10] = huge[11] = huge[12] = 0xFF;
  cases.push_back({"frame count far past the bytes", huge});
  for (const Case& c : cases) EXPECT_FALSE(read_wave_recording(c.bytes)) << c.what;
}

TEST(WaveRecording, EnvelopePerChannelWithItsPeak) {
  const Envelope e = recording_envelope(tone(2, 1024), 8);
  ASSERT_EQ(e.channels.size(), 2u);
  // First half loud: channel 0 at 0.25 full scale, channel 1 at 0.5.
  EXPECT_FLOAT_EQ(e.channels[0].levels[0], 0.0625f);
  // Levels are squared amplitudes, so 0.5 gives 0.25. With 1024 frames in 8 levels each covers 128
  // frames, which makes level 3 the last loud one and level 4 the first silent one.
  EXPECT_FLOAT_EQ(e.channels[1].levels[3], 0.25f);
  EXPECT_FLOAT_EQ(e.channels[1].levels[4], 0.0f);
  // The peak is the highest level as an integer scaled by 2^48, so 0.25 becomes 2^46.
  EXPECT_EQ(e.channels[1].peak, static_cast<std::uint64_t>(std::ldexp(0.25, 48)));
  EXPECT_NEAR(e.seconds, 1024.0 / 48000.0, 1e-12);
  EXPECT_TRUE(recording_envelope(WaveRecording{}, 8).channels.empty());
}

TEST(LevelRingsSlot, AbsentOutsideACallAndNumberedFromOne) {
  LevelRings rings;
  // Pushed before start, this must leave no trace: side 0 still shows 0 as its newest number
  // further down, and 0 means nothing was pushed in the call.
  rings.push(0, {1, 1, 1, 1});
  EXPECT_FALSE(rings.read([](const std::optional<LevelRingPair>& p) { return p.has_value(); }));
  rings.start();
  rings.push(1, {1, 2, 3, 4});
  rings.push(1, {5, 6, 7, 8});
  rings.push(7, {1, 1, 1, 1});  // no such side: ignored
  // read hands the pair to the callback, so the checks run inside it, and a failed ASSERT leaves
  // only the callback.
  rings.read([](const std::optional<LevelRingPair>& p) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sides[0]->newest, 0u);
    EXPECT_EQ(p->sides[1]->newest, 2u);
    // The second push gets number 2 and sits in slot 2, so its first level is 5 and not 1.
    EXPECT_EQ(p->sides[1]->slots[2].levels[0], 5.0f);
    EXPECT_EQ(p->sides[1]->slots[2].seq, 2u);
  });
  rings.stop();
  EXPECT_FALSE(rings.read([](const std::optional<LevelRingPair>& p) { return p.has_value(); }));
}

}  // namespace
}  // namespace qorvat::wave
