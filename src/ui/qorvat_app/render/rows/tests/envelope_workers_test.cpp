// The envelope workers: at most four run at once, one per hash, results come
// back over the channel, a worker that cannot start leaves its hash pending,
// and each name reads its own kind of blob.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "qorvat/ui/qorvat_app/render/rows/envelope_workers.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/spool_record.hpp"
#include "qorvat/wave/wave_env_doc.hpp"

namespace qorvat::ui {
namespace {

// Holds the started bodies instead of running them, so the test decides when
// each worker ends.
struct HeldThreads {
  // Name and body in the order of starting, with the oldest in front.
  std::deque<std::pair<std::string, std::function<void()>>> started;
  // When set, the starter reports failure and drops the body, as if the system had no thread to
  // give.
  bool refuse = false;
  ThreadStarter starter() {
    // The closure keeps a pointer to this object, so the object must stay in place for as long as
    // the starter may be called.
    return [this](std::string name, std::function<void()> body) {
      if (refuse) return false;
      started.emplace_back(name, std::move(body));
      return true;
    };
  }
  // Needs at least one held body. It is moved out and removed before it runs, so the queue no
  // longer counts it while it works.
  void finish_oldest() {
    auto body = std::move(started.front().second);
    started.pop_front();
    body();
  }
};

// Spreads the index over the first two bytes, low byte first: 300 becomes 44 and 1. Hashes are
// distinct for indexes below 65,536.
EnvelopeHash hash_no(std::size_t i) {
  EnvelopeHash h{};
  h[0] = static_cast<std::uint8_t>(i);
  h[1] = static_cast<std::uint8_t>(i >> 8);
  return h;
}

// The inverse of hash_no: 44 | 1 << 8 gives 300. The second byte is widened before the shift, and
// the shift binds tighter than the or.
std::size_t index_of(const EnvelopeHash& h) { return h[0] | std::size_t{h[1]} << 8; }

// Sample i of a square wave.
std::int16_t square(std::uint64_t i) { return static_cast<std::int16_t>(i % 64 < 32 ? 8000 : -8000); }

// The stored waveform summary document of 4800 samples (0.1 s at 48 kHz).
base::Bytes summary_document() {
  wave::WaveEnvBuilder b(1);
  for (std::uint64_t i = 0; i < 4800; ++i) b.add(0, i, square(i));
  const auto finished = wave::wave_env_finish(b, 0);
  return *wave::encode_wave_env(b.shift(), finished->pk, finished->bins, finished->env);
}

// A kept recording of two channels (wire streams 0 and 1), 100 ms of 5 ms PCM frames each.
base::Bytes two_channel_recording() {
  // Yields 20 frames times 2 streams, or 40 records, with the two streams of a frame next to each
  // other.
  std::vector<wave::SpoolRecord> records;
  for (std::int64_t f = 0; f < 20; ++f) {
    for (std::uint8_t stream = 0; stream < 2; ++stream) {
      wave::SpoolRecord r;
      r.flags = stream | wave::kSpoolPcm;
      // Both streams of a frame share one stamp. Frames are 240 samples apart, which is 5 ms at 48
      // kHz, so the last one starts at sample 4560.
      r.stamp = 77'000'000'000 + static_cast<std::uint64_t>(wave::samples_to_ticks(240 * f));
      for (std::uint64_t i = 0; i < 240; ++i) {
        // The index runs on across frames: 240 is no multiple of the wave's period of 64, so
        // restarting at 0 would break the wave at frame borders. The unsigned cast gives the two
        // bytes written low first: -8000 becomes 0xC0, 0xE0.
        const auto v = static_cast<std::uint16_t>(square(240 * static_cast<std::uint64_t>(f) + i));
        r.payload.push_back(static_cast<std::uint8_t>(v));
        r.payload.push_back(static_cast<std::uint8_t>(v >> 8));
      }
      records.push_back(std::move(r));
    }
  }
  return wave::build_wave_recording(records)->recording;
}

// Simulates frames that end one worker each. Frame 0 starts four and finishes one, and a later
// frame fills the free slot, so the 50 hashes need about 50 frames; the bound of 200 stops the
// loop if progress stalls.
TEST(EnvelopeWorkers, FiftyMissingEnvelopesRunFourAtATimeEachOnce) {
  HeldThreads threads;
  std::map<std::size_t, int> reads;
  const base::Bytes summary = summary_document();
  EnvelopeWorkers workers(threads.starter(), [&](const EnvelopeHash& h) -> std::optional<base::Bytes> {
    // Bodies run on the test's own thread through finish_oldest(), so this plain map needs no
    // lock.
    ++reads[index_of(h)];
    return summary;
  });
  std::map<EnvelopeHash, wave::Envelope> cache;
  std::size_t peak = 0;
  // Each frame asks for every hash still missing and not pending, as the rows do.
  for (int frame = 0; frame < 200 && cache.size() < 50; ++frame) {
    for (std::size_t i = 0; i < 50; ++i) {
      const EnvelopeHash h = hash_no(i);
      if (!cache.contains(h) && !workers.pending(h)) workers.request("wave-env", h);
    }
    // Measured before a worker is finished, when the number of held bodies is at its highest in
    // the frame.
    peak = std::max(peak, threads.started.size());
    EXPECT_LE(workers.running(), kEnvelopeWorkerLimit);
    if (frame == 0) {
      EXPECT_EQ(threads.started.size(), 4u) << "the first frame starts four, not fifty";
    }
    if (!threads.started.empty()) threads.finish_oldest();
    workers.drain(cache);
  }
  // Equality shows that the limit is reached as well as kept.
  EXPECT_EQ(peak, kEnvelopeWorkerLimit);
  EXPECT_EQ(cache.size(), 50u);
  ASSERT_EQ(cache.at(hash_no(7)).channels.size(), 1u) << "a stored summary is one channel";
  EXPECT_EQ(cache.at(hash_no(7)).channels[0].levels.size(), 4800u);
  EXPECT_DOUBLE_EQ(cache.at(hash_no(7)).seconds, 0.1);
  ASSERT_EQ(reads.size(), 50u);
  for (const auto& [i, n] : reads) EXPECT_EQ(n, 1) << "hash " << i << " ran more than once";
}

// Fills the four slots with hashes 1 to 4, so the fifth request is turned away, then ends the
// oldest worker to see what its failed read leaves behind.
TEST(EnvelopeWorkers, OneWorkerPerHashWithItsName) {
  HeldThreads threads;
  // The reader returns nothing, so each finished worker reports a result without an envelope.
  EnvelopeWorkers workers(threads.starter(), [](const EnvelopeHash&) { return std::optional<base::Bytes>(); });
  EXPECT_TRUE(workers.request("music-env", hash_no(1)));
  EXPECT_FALSE(workers.request("music-env", hash_no(1))) << "pending";
  EXPECT_TRUE(workers.request("wave-env-derive", hash_no(2)));
  ASSERT_EQ(threads.started.size(), 2u);
  EXPECT_EQ(threads.started[0].first, "music-env");
  EXPECT_EQ(threads.started[1].first, "wave-env-derive");
  // A waiting hash is not marked pending.
  EXPECT_TRUE(workers.request("wave-env", hash_no(3)));
  EXPECT_TRUE(workers.request("wave-env", hash_no(4)));
  EXPECT_FALSE(workers.request("wave-env", hash_no(5)));
  EXPECT_FALSE(workers.pending(hash_no(5)));
  // A blob that is missing or malformed stays pending: no second worker.
  threads.finish_oldest();
  std::map<EnvelopeHash, wave::Envelope> cache;
  const auto results = workers.drain(cache);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].envelope);
  // Remaining pending is what keeps a frame loop from starting the same failing read again and
  // again.
  EXPECT_TRUE(workers.pending(hash_no(1)));
  EXPECT_FALSE(workers.request("music-env", hash_no(1)));
  EXPECT_TRUE(workers.request("wave-env", hash_no(5))) << "a slot came free";
}

// A refused start and a full house both return false but differ in the pending mark: here the hash
// keeps it and is not tried again, while a hash that found no free slot stays unmarked and may ask
// later.
TEST(EnvelopeWorkers, AWorkerThatCannotStartLeavesItsHashPending) {
  HeldThreads threads;
  threads.refuse = true;
  EnvelopeWorkers workers(threads.starter(), [](const EnvelopeHash&) { return std::optional<base::Bytes>(); });
  EXPECT_FALSE(workers.request("wave-env", hash_no(9)));
  EXPECT_TRUE(workers.pending(hash_no(9)));
  EXPECT_EQ(workers.running(), 0u) << "its slot is free for others";
}

TEST(EnvelopeWorkers, RealThreadsDeliverOverTheChannel) {
  // Declared before the workers because the reader refers to it from another thread; it is
  // destroyed after them.
  const base::Bytes recording = two_channel_recording();
  EnvelopeWorkers workers(system_thread_starter(), [&](const EnvelopeHash&) { return std::optional(recording); });
  ASSERT_TRUE(workers.request("wave-env-derive", hash_no(1)));
  std::map<EnvelopeHash, wave::Envelope> cache;
  // The result arrives at a moment the test does not control, so it drains until the cache has an
  // entry.
  while (cache.empty()) {
    workers.drain(cache);
    std::this_thread::yield();
  }
  EXPECT_EQ(cache.at(hash_no(1)).channels.size(), 2u);
  // 20 frames of 240 samples are 4800 samples, or 0.1 s at 48 kHz.
  EXPECT_DOUBLE_EQ(cache.at(hash_no(1)).seconds, 0.1);
  // A nonzero peak in the second channel shows that its samples were read too, not just that the
  // channel was counted.
  EXPECT_GT(cache.at(hash_no(1)).channels[1].peak, 0u);
  EXPECT_FALSE(workers.pending(hash_no(1)));
}

TEST(EnvelopeWorkers, AudioFilesMayBeWavRecordingsMayNot) {
  // A mono 16-bit WAV file of 100 frames at 8000 Hz.
  base::Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                     0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 200, 0, 0, 0};
  // Each frame is one sample of 0x4000, low byte first; 100 of them fill the 200 bytes the header
  // announces.
  for (int i = 0; i < 100; ++i) wav.insert(wav.end(), {0x00, 0x40});
  HeldThreads threads;
  EnvelopeWorkers workers(threads.starter(), [&](const EnvelopeHash&) { return std::optional(wav); });
  // The three requests read identical bytes, so differing outcomes can come only from the worker's
  // name.
  ASSERT_TRUE(workers.request("music-env", hash_no(1)));
  ASSERT_TRUE(workers.request("wave-env", hash_no(2)));
  ASSERT_TRUE(workers.request("wave-env-derive", hash_no(3)));
  while (!threads.started.empty()) threads.finish_oldest();
  std::map<EnvelopeHash, wave::Envelope> cache;
  workers.drain(cache);
  ASSERT_TRUE(cache.contains(hash_no(1)));
  EXPECT_EQ(cache.at(hash_no(1)).channels.size(), 1u);
  EXPECT_DOUBLE_EQ(cache.at(hash_no(1)).seconds, 100.0 / 8000.0);
  EXPECT_FALSE(cache.contains(hash_no(2))) << "a WAV file is no stored summary";
  EXPECT_FALSE(cache.contains(hash_no(3))) << "nor a kept recording: recordings are read only in their own form";
}

}  // namespace
}  // namespace qorvat::ui
