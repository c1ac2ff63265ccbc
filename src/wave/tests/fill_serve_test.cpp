/*
 * Exercises the path by which a datagram that a peer asks for is rebuilt from recorded audio. A
 * test writes records to an encrypted spool, enters their places in the indexes, queues datagram
 * numbers with ask(), and then serve() turns them into fill entries within a byte budget. Live
 * frames are copied into a window as they are, while plaid windows are decoded from microphone
 * records. What can't be rebuilt is answered with a refusal, so an ask does not simply vanish.
 */
#include "qorvat/wave/fill_serve.hpp"

#include <gtest/gtest.h>
#include <opus.h>

#include <cmath>
#include <numbers>

#include "base/testing/sandbox.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

// A spool in the sandbox with its indexes, written as the engine writes.
class FillServing : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    auto w = SpoolWriter::create(base::posix_file_system(), root() / "wavespool-00000000000000aa.tmp",
                                 testing::test_key(5));
    ASSERT_TRUE(w);
    spool.emplace(std::move(*w));
  }

  // Returns the place of the record, which the caller must add to an index itself; a record that
  // is only written can't be found by datagram number.
  SpoolPlace write(std::uint8_t kind, std::int64_t position, std::uint32_t seq, std::uint8_t slot,
                   base::ByteView audio) {
    SpoolRecord r;
    r.flags = kind | kSpoolSerial;
    // Positions count samples, while the spool stamps in ticks, hence the conversion. The slot
    // goes into the separate `position` field of the record.
    r.stamp = static_cast<std::uint64_t>(samples_to_ticks(position));
    r.serial = seq;
    r.position = slot;
    r.payload.assign(audio.begin(), audio.end());
    return *write_spool_record(*spool, r);
  }

  // The source borrows the fixture's spool and indexes by pointer, so it is built anew for each
  // serve() and must not outlive the test.
  FillSource source(int lookahead = 0) { return {&*spool, &indexes, lookahead}; }

  std::optional<SpoolWriter> spool;
  SpoolIndexes indexes;
  FillServer server;
};

// The frame bytes of live frame `slot` of datagram `seq`: distinct per frame.
base::Bytes served_frame(std::uint32_t seq, std::uint8_t slot) {
  // Lengths run from 3 to 11 bytes. Eight consecutive slots never repeat a remainder of 9, so one
  // datagram holds at most 24 + 36 = 60 bytes of frames, which fits a 112-byte window.
  base::Bytes b(3 + (seq + slot) % 9);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seq * 8 + slot + i);
  return b;
}

TEST_F(FillServing, TwoHundredTierZeroWindowsGoNineToAPass) {
  constexpr std::int64_t first_frame = 5000;
  for (std::uint32_t seq = 0; seq < 200; ++seq) {
    for (std::uint8_t slot = 0; slot < 8; ++slot) {
      // A frame is 240 samples and a datagram holds eight, so datagram 3 starts at frame 5000 + 24
      // = 5024, the window id expected below.
      const std::int64_t position = (first_frame + seq * 8 + slot) * 240;
      indexes.add_live({write(kSpoolOwnLive, position, seq, slot, served_frame(seq, slot)), seq, slot, 0});
    }
  }
  for (std::uint32_t seq = 0; seq < 200; ++seq) ASSERT_TRUE(server.ask(seq));
  std::vector<std::size_t> per_pass;
  std::uint32_t next = 0;
  while (server.waiting() != 0) {
    const std::vector<FillEntry> entries = server.serve(source(), false);
    per_pass.push_back(entries.size());
    std::size_t bytes = 0;
    for (const FillEntry& e : entries) {
      SCOPED_TRACE(e.seq);
      // `next` runs on across passes, so it proves that asks are served in ascending order, with
      // none skipped or repeated.
      EXPECT_EQ(e.seq, next++);
      ASSERT_EQ(e.tier, 0);
      EXPECT_EQ(e.window_id, first_frame + e.seq * 8);
      ASSERT_EQ(e.window.size(), 112u);
      bytes += kFillEntryCost + e.window.size();
      for (std::uint8_t slot = 0; slot < 8; ++slot) {
        const auto frame = window_frame(e.window, 0, slot);
        ASSERT_TRUE(frame);
        EXPECT_EQ(base::Bytes(frame->begin(), frame->end()), served_frame(e.seq, slot));
      }
    }
    EXPECT_LE(bytes, kFillBudget);
  }
  // 200 windows at nine to a pass make 22 full passes and a last one of 2.
  ASSERT_EQ(per_pass.size(), 23u);
  for (std::size_t i = 0; i + 1 < per_pass.size(); ++i) EXPECT_EQ(per_pass[i], 9u) << i;
  EXPECT_EQ(per_pass.back(), 2u);
  EXPECT_EQ(server.served(), 200u);
  EXPECT_EQ(server.served_in_drain(), 0u);
}

TEST_F(FillServing, WhatTheSpoolCannotGiveIsRefused) {
  // Datagram 1 lost two of its frames' records to a failed read: the rest still serve.
  indexes.add_live({write(kSpoolOwnLive, 240 * 8, 1, 0, served_frame(1, 0)), 1, 0, 0});
  // Slot 1 points at a place where no record was written, and slots 2 to 7 have no index entry at
  // all. One readable frame is enough for the window to be served.
  indexes.add_live({{999'999, 77}, 1, 1, 0});
  ASSERT_TRUE(server.ask(1));
  ASSERT_TRUE(server.ask(2));  // never sent
  const auto entries = server.serve(source(), true);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].tier, 0);
  EXPECT_EQ(window_frame(entries[0].window, 0, 1)->size(), 0u) << "the unreadable frame stays zero";
  EXPECT_EQ(entries[1], (FillEntry{.seq = 2, .tier = kFillRefused}));
  // Two entries came back but one carried a window: refusals are not counted as served.
  EXPECT_EQ(server.served_in_drain(), 1u);

  // A fresh server with no spool to read from still answers, although the index knows datagram 1.
  FillServer unrecorded;
  ASSERT_TRUE(unrecorded.ask(1));
  EXPECT_EQ(unrecorded.serve({nullptr, &indexes, 0}, false), (std::vector<FillEntry>{{.seq = 1}}));
}

TEST_F(FillServing, AnIndexPastItsOldestEntryAnswersRefused) {
  // One readable record backs all the index entries, since the test concerns the index's size and
  // not the audio.
  const SpoolPlace place = write(kSpoolOwnLive, 0, 0, 0, served_frame(0, 0));
  // Eight entries beyond the cap push out the eight oldest, which are exactly the slots of
  // datagram 0. Datagram 1 keeps all of its own.
  for (std::size_t i = 0; i < kSpoolIndexCap + 8; ++i) {
    indexes.add_live({place, static_cast<std::uint32_t>(i / 8), static_cast<std::uint8_t>(i % 8), 0});
  }
  EXPECT_EQ(indexes.live_size(), kSpoolIndexCap);
  ASSERT_TRUE(server.ask(0));
  ASSERT_TRUE(server.ask(1));
  const auto entries = server.serve(source(), false);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].tier, kFillRefused) << "datagram 0's frames were dropped from the index";
  EXPECT_EQ(entries[1].tier, 0);
}

TEST_F(FillServing, TheServeSetHoldsAtMost4096) {
  for (std::uint32_t i = 0; i < kServeSetCap; ++i) ASSERT_TRUE(server.ask(i));
  EXPECT_FALSE(server.ask(kServeSetCap));
  // The set is full here, so a repeated number must be recognised before the cap is applied.
  EXPECT_TRUE(server.ask(5)) << "a number already there";
  EXPECT_EQ(server.waiting(), kServeSetCap);
}

// A plaid window asked for is rebuilt from the 160 kbps microphone records
// the engine wrote while it sent raw frames: the served samples are the
// window's own, within the codec's error.
TEST_F(FillServing, APlaidFillCarriesTheWindowsOwnSamples) {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(48'000, 1, OPUS_APPLICATION_AUDIO, &error);
  ASSERT_EQ(error, OPUS_OK);
  opus_encoder_ctl(enc, OPUS_SET_VBR(1));
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(160'000));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(6));
  // The decoder's output trails the input by this many samples. The server needs the figure to cut
  // out the right ones; without it each window would be shifted in time.
  opus_int32 lookahead = 0;
  opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&lookahead));
  // Two tones, one plaid datagram per 5 ms frame, one record per 10 ms.
  constexpr std::int64_t first_frame = 90'000;
  std::vector<std::int16_t> input(480 * 40);
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double t = static_cast<double>(i) / 48'000.0;
    // The two amplitudes add up to 9000 at most, far from the 16-bit limit, so no clipping
    // distorts the comparison.
    input[i] = static_cast<std::int16_t>(std::lround(6000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                                     3000 * std::sin(2 * std::numbers::pi * 1700 * t)));
  }
  for (std::uint32_t r = 0; r < 40; ++r) {
    std::array<std::uint8_t, 4000> out{};
    const int n = opus_encode(enc, input.data() + 480 * r, 480, out.data(), 4000);
    ASSERT_GT(n, 0);
    // Each 480-sample record covers two datagrams, so only even numbers are indexed, and an odd
    // one has to be found through the record before it.
    const std::uint32_t seq = 2 * r;
    indexes.add_mic(
        {write(kSpoolOwnHigh, (first_frame + seq) * 240, seq, 0, base::ByteView(out.data(), n)), seq, 0, kPlaidTier});
  }
  opus_encoder_destroy(enc);

  // Datagram 31's frame is the second half of the record begun in 30.
  for (std::uint32_t seq : {10u, 30u, 31u}) {
    SCOPED_TRACE(seq);
    ASSERT_TRUE(server.ask(seq));
    const auto entries = server.serve(source(lookahead), false);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].tier, kPlaidTier);
    EXPECT_EQ(entries[0].window_id, first_frame + seq);
    ASSERT_EQ(entries[0].window.size(), 488u);
    const auto frame = window_frame(entries[0].window, kPlaidTier, 0);
    ASSERT_TRUE(frame);
    // 240 samples of 16 bits make 480 bytes; the window's other 8 bytes are not part of the frame.
    ASSERT_EQ(frame->size(), 480u);
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < 240; ++i) {
      // Samples are stored low byte first, and the cast restores the sign.
      const auto got = static_cast<std::int16_t>((*frame)[2 * i] | (*frame)[2 * i + 1] << 8);
      const double want = input[seq * 240 + i];
      signal += want * want;
      noise += (got - want) * (got - want);
    }
    // 20 dB allows the error one hundredth of the signal's energy. The floor of 1.0 avoids
    // dividing by zero on a perfect match.
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 20.0) << "SNR in dB";
  }
  // Datagram 79 covers input samples 18960 to 19199, the very end of the 40 records. Its last
  // samples would only leave the decoder with a 41st record.
  ASSERT_TRUE(server.ask(79));
  EXPECT_EQ(server.serve(source(lookahead), false)[0].tier, kFillRefused)
      << "the lookahead reaches past the last record";
}

}  // namespace
}  // namespace qorvat::wave
