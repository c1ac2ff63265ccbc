// Keeping a call: the spool read back record by record, the recording and its
// summary stored, the spool removed and the key wiped on every path.

#include <gtest/gtest.h>

#include <fstream>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "base/testing/sandbox.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_env_doc.hpp"
#include "qorvat/wave/wave_keep.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

using testing::record;
using testing::ticks_ms;

// Stamps count ticks at the 1,420,407,826 per second that ticks_ms uses, so this base is about
// 3520 s. Records built from it differ only by their offset, and 10 ms is 14,204,078 ticks.
constexpr std::uint64_t kStart = 5'000'000'000'000;

// Each case builds its own file, and the reader has to hand back whatever came before the stop. A
// record that opens but is too short for its flags is counted as unparseable and does not end the
// reading.
TEST(ReadSpool, StopsWhereTheFileStops) {
  const auto key = testing::test_key(3);
  const SpoolRecord r = record(kSpoolArchive, kStart, base::Bytes(20, 1));
  struct Case {
    const char* what;
    std::function<base::Bytes()> file;
    std::size_t records;
    std::size_t unparseable;
    SpoolStop stop;
    std::uint64_t stop_index;
  };
  const Case cases[] = {
      {"empty", [] { return base::Bytes{}; }, 0, 0, SpoolStop::end, 0},
      {"one byte", [] { return base::Bytes{7}; }, 0, 0, SpoolStop::end, 0},
      {"three whole records", [&] { return testing::SpoolBytes(key).add(r).add(r).add(r).bytes(); }, 3, 0, SpoolStop::end, 0},
      {"the last record torn", [&] {
         base::Bytes b = testing::SpoolBytes(key).add(r).add(r).add(r).bytes();
         // The third record's length prefix still promises the five bytes cut here, so two records
         // are returned and the stop carries the zero-based index 2.
         b.resize(b.size() - 5);
         return b;
       }, 2, 0, SpoolStop::torn, 2},
      {"a length of 60000 with 5000 bytes left", [&] {
         base::Bytes b = testing::SpoolBytes(key).add(r).bytes();
         // SpoolBytes writes lengths low byte first, so 0x60 then 0xEA is 96 + 234 * 256 = 60000.
         b.push_back(0x60);
         b.push_back(0xEA);
         b.insert(b.end(), 5000, 0);
         return b;
       }, 1, 0, SpoolStop::truncated, 1},
      {"a record under another key", [&] {
         base::Bytes b = testing::SpoolBytes(key).add(r).add(r).bytes();
         // The nonce comes from the record's index, so the foreign record is taken from third
         // place in its own spool. Placed third here, its nonce matches and only the key is wrong.
         const base::Bytes other = testing::SpoolBytes(testing::test_key(4)).add(r).add(r).add(r).bytes();
         // Both records hold the same plaintext length, so half the file is one frame including
         // its two length bytes.
         const std::size_t frame = b.size() / 2;
         b.insert(b.end(), other.begin() + 2 * static_cast<std::ptrdiff_t>(frame), other.end());
         return b;
       }, 2, 0, SpoolStop::sealed, 2},
      {"two 9-byte records with serial bits", [&] {
         // The first byte is the flags, and 0x40 announces an extension that the nine bytes have
         // no room for. The two short records still use up indexes 0 and 1, so the good one after
         // them is sealed and opened at index 2.
         const base::Bytes nine = {0x40, 1, 2, 3, 4, 5, 6, 7, 8};
         return testing::SpoolBytes(key).plain(nine).plain(nine).add(r).bytes();
       }, 1, 2, SpoolStop::end, 0},
  };
  for (const Case& c : cases) {
    const SpoolRead got = read_spool(c.file(), key);
    EXPECT_EQ(got.records.size(), c.records) << c.what;
    EXPECT_EQ(got.unparseable, c.unparseable) << c.what;
    EXPECT_EQ(got.stop, c.stop) << c.what;
    // A reading that reaches the end has no stop position to compare.
    if (c.stop != SpoolStop::end) EXPECT_EQ(got.stop_index, c.stop_index) << c.what;
  }
}

TEST(SpoolRecord, ReadsBackEveryExtension) {
  // A bare record has nine bytes ahead of its payload. 0x40 and 0x10 together add eight, and 0x80
  // adds none, which gives the 17 checked below plus three payload bytes.
  SpoolRecord r = record(0x40 | 0x10 | 0x80 | 3, 99, {1, 2, 3});
  r.serial = 0x01020304;
  r.position = 7;
  // 300 needs more than one byte, so losing the high byte of the gain would show as 44.
  r.gain_q8 = 300;
  r.holes = 4;
  const base::Bytes plain = encode_spool_record(r);
  EXPECT_EQ(plain.size(), 17u + 3);
  const auto back = parse_spool_record(plain);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->serial, r.serial);
  EXPECT_EQ(back->position, 7);
  EXPECT_EQ(back->gain_q8, 300);
  EXPECT_EQ(back->holes, 4);
  EXPECT_EQ(back->payload, r.payload);
  EXPECT_FALSE(parse_spool_record(base::Bytes(16, 0x50)));  // 9 + 5 + 3 needed
}

// A call's spool: archive Opus every 10 ms, render PCM every 5 ms, stream 1 Opus
// every 5 ms, then raw-tier PCM frames with gain on stream 1.
std::vector<SpoolRecord> synthetic_call(std::size_t steps) {
  // An Opus encoder carries state from packet to packet, so each stream has its own.
  testing::PacketMaker archive, peer;
  std::vector<SpoolRecord> rs;
  for (std::size_t s = 0; s < steps; ++s) {
    rs.push_back(record(kSpoolArchive, kStart + ticks_ms(10.0 * s), archive.packet(testing::sine(480, 440, 9000, 480 * s))));
    for (std::size_t h = 0; h < 2; ++h) {
      // Numbers the 5 ms frames across the call. Step 3 with h = 1 is frame 7, stamped 35 ms after
      // kStart and starting at sample 1680, so the sine runs on without a jump between frames.
      const std::size_t f = 2 * s + h;
      rs.push_back(record(kSpoolRender, kStart + ticks_ms(5.0 * f), testing::pcm_bytes(testing::sine(240, 330, 5000, 240 * f))));
      // The switch to raw PCM comes at half the steps, rounded down: with 5 steps, 0 and 1 are
      // Opus and 2 to 4 are raw.
      if (s < steps / 2) {
        SpoolRecord w = record(1 | kSpoolGain, kStart + ticks_ms(5.0 * f), peer.packet(testing::sine(240, 250, 7000, 240 * f)));
        rs.push_back(w);
      } else {
        SpoolRecord w = record(1 | kSpoolGain | kSpoolPcm, kStart + ticks_ms(5.0 * f),
                               testing::pcm_bytes(testing::sine(240, 250, 7000, 240 * f)));
        // The gain is in 1/256 units, so 384 is 1.5 and the 7000 sine should play back at a peak
        // near 10500.
        w.gain_q8 = 384;
        rs.push_back(w);
      }
    }
  }
  return rs;
}

// Runs one keep at a time against a sandboxed spool file, with a map standing in for the vault.
// Tests write the spool, call keep(), then look at the result, the blobs, the wakes and the log.
class KeepTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  // Returns the matching lines logged since SetUp cleared the log. Nothing is cleared here, so a
  // second call in the same test returns the earlier lines again, ahead of the new ones.
  static std::vector<std::string> keep_lines() {
    logging::flush_log();
    std::vector<std::string> out;
    for (auto& t : logging::read_log_texts()) {
      if (t.starts_with("WAVE: keep")) out.push_back(t);
    }
    return out;
  }
  std::filesystem::path spool_path() const { return root() / "run" / "wavespool-0123456789abcdef.tmp"; }
  void write_spool(const base::Bytes& bytes) {
    std::filesystem::create_directories(spool_path().parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file on return. Opening it also truncates, so a second call replaces the spool.
    std::ofstream(spool_path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
  }
  // Runs the job to its end on a thread of its own and returns its result. With vault_refuses set,
  // save stores nothing and returns an error.
  KeepResult keep(bool vault_refuses = false) {
    auto [tx, rx] = base::channel<KeepResult>();
    WaveKeepJob job{.result = tx, .spool = {spool_path(), key}};
    // The reference is filled with recognisable values because the result must carry them back to
    // the caller.
    job.call_ref.contact_key.fill(0xAB);
    job.call_ref.time_base = 1234;
    job.call_ref.spool_id = {1, 2, 3, 4, 5, 6, 7, 8};
    // Runs during the keep, and the test touches blobs only after the keeper is joined, so no lock
    // is needed here.
    job.save = [this, vault_refuses](const BlobHash& h, base::ByteView bytes) -> std::expected<void, std::string> {
      if (vault_refuses) return std::unexpected(std::string("Vault: full"));
      blobs[h] = base::Bytes(bytes.begin(), bytes.end());
      return {};
    };
    job.wake = std::make_shared<const std::function<void(std::uint32_t)>>([this](std::uint32_t code) { wakes.push_back(code); });
    bool engine_ended = false;
    // The job owns this thread and the keep has to join it, since destroying a joinable
    // std::thread terminates the program. The flag lives on this stack frame and is read only
    // after the keeper has finished.
    job.engine = std::thread([&engine_ended] { engine_ended = true; });
    // The job holds a std::thread and can only be moved. The lambda is mutable so that it can move
    // the job on into the keep.
    std::thread keeper = base::spawn_named("wave-keep", [job = std::move(job)]() mutable { keep_wave_recording(std::move(job)); });
    keeper.join();
    EXPECT_TRUE(engine_ended);
    auto got = rx.try_recv();
    EXPECT_TRUE(got);
    // One keep sends exactly one result, whether it succeeds or fails.
    EXPECT_FALSE(rx.try_recv());
    return got ? std::move(*got) : KeepResult{};
  }
  base::Secret<32> key = testing::test_key(9);
  std::map<BlobHash, base::Bytes> blobs;
  std::vector<std::uint32_t> wakes;
};

TEST_F(KeepTest, StoresRecordingAndSummaryAndDeletesTheSpool) {
  const auto records = synthetic_call(300);
  write_spool(testing::SpoolBytes(key).add(records).bytes());
  const KeepResult r = keep();
  ASSERT_TRUE(r.kept);
  EXPECT_EQ(r.seconds, 3u);
  EXPECT_EQ(r.time_base, 1234);
  EXPECT_EQ(r.spool_id, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(r.contact_key[0], 0xAB);
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{kKeepWake});
  EXPECT_FALSE(std::filesystem::exists(spool_path()));
  ASSERT_TRUE(blobs.contains(r.blob_hash));
  EXPECT_EQ(blobs[r.blob_hash].size(), r.size);
  ASSERT_TRUE(r.summary);
  ASSERT_TRUE(blobs.contains(r.summary->hash));
  EXPECT_TRUE(parse_wave_env(blobs[r.summary->hash]));

  auto view = read_wave_recording(blobs[r.blob_hash]);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->kinds, (base::Bytes{1, 2}));
  EXPECT_EQ(view->slots, 300u);
  ASSERT_TRUE(find_render_stream(view->side));
  std::size_t steps = 0;
  int peer_top = 0;
  while (auto s = next_wave_step(*view)) {
    // The raw tier starts after 150 steps, so measuring from step 201 keeps the Opus half out of
    // the peak. Samples are interleaved by channel, and the odd ones belong to the second channel,
    // the peer. The bound of 8500 lies above the bare 7000, so a gain that was not applied fails
    // the test.
    if (++steps > 200) {
      for (std::size_t t = 0; t < 480; ++t) peer_top = std::max(peer_top, std::abs(int{(*s)[2 * t + 1]}));
    }
  }
  EXPECT_EQ(steps, 300u);
  EXPECT_GT(peer_top, 8500);  // the raw tier's 7000 at gain 1.5
}

// One byte cannot hold a length prefix, so the spool reads as empty. There is nothing to store or
// retry, so the file goes, and the single wake is still sent.
TEST_F(KeepTest, NothingToBuildStillDeletesTheSpool) {
  write_spool(base::Bytes{1});
  const KeepResult r = keep();
  EXPECT_FALSE(r.kept);
  EXPECT_FALSE(r.spool_left);
  EXPECT_FALSE(std::filesystem::exists(spool_path()));
  EXPECT_EQ(wakes.size(), 1u);
}

// Nothing reached the vault, so the spool is the one place the call's audio remains, and
// spool_left tells the receiver that.
TEST_F(KeepTest, AVaultRefusalKeepsTheSpool) {
  write_spool(testing::SpoolBytes(key).add(synthetic_call(20)).bytes());
  const KeepResult r = keep(true);
  EXPECT_FALSE(r.kept);
  EXPECT_TRUE(r.spool_left) << "its register entry stays with it";
  EXPECT_TRUE(std::filesystem::exists(spool_path()));
  EXPECT_TRUE(blobs.empty());
}

TEST_F(KeepTest, AnUnreadableSpoolIsLeftAndReportsNothingKept) {
  // No spool was written, so the path names no file. The keep must still send its result, which
  // keep() checks, and its one wake.
  const KeepResult r = keep();
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(wakes.size(), 1u);
}

TEST_F(KeepTest, SaysWhereTheSpoolStoppedAndWhatWasSkipped) {
  const base::Bytes nine = {0x40, 1, 2, 3, 4, 5, 6, 7, 8};
  testing::SpoolBytes w(key);
  w.plain(nine).plain(nine).add(synthetic_call(5));
  base::Bytes spool = w.bytes();
  // Marks where the false length prefix begins. The offset in the log is two further on, just past
  // the prefix.
  const std::size_t length_at = spool.size();
  spool.insert(spool.end(), {0x60, 0xEA});  // 60000 bytes said, 5000 there
  spool.insert(spool.end(), 5000, 0);
  write_spool(spool);
  EXPECT_TRUE(keep().kept);
  const auto lines = keep_lines();
  const std::size_t records = synthetic_call(5).size();
  const std::string size = std::to_string(spool.size());
  // The index counts unparseable records too: two short and 25 good ones take 0 to 26, so the stop
  // is at record 27. The second line counts just the 25 that parsed.
  const std::vector<std::string> want = {
      "WAVE: keep \u2014 spool truncated at record " + std::to_string(records + 2) + " (offset " +
          std::to_string(length_at + 2) + " of " + size + " bytes)",
      "WAVE: keep \u2014 spool read " + std::to_string(records) + " record(s) from " + size + " bytes, 2 unparseable",
      "WAVE: keep \u2014 5 archive, 10 render, 10 wire record(s) \u2192 2 channel(s), 5 slot(s), ",
  };
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], want[0]);
  EXPECT_EQ(lines[1], want[1]);
  // Only the start of this line is compared, since its tail goes on past the counts fixed here.
  EXPECT_EQ(lines[2].substr(0, want[2].size()), want[2]);
}

TEST_F(KeepTest, FailuresSayWhy) {
  // A lone render record of 240 silent samples opens and parses, but it gives no channel anything
  // to record.
  write_spool(testing::SpoolBytes(key).add(record(kSpoolRender, kStart, base::Bytes(480))).bytes());
  EXPECT_FALSE(keep().kept);
  write_spool(testing::SpoolBytes(key).add(synthetic_call(150)).bytes());
  EXPECT_FALSE(keep(true).kept);
  const auto lines = keep_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1],
            "WAVE: keep failed \u2014 1 spool record(s) (0 archive, 0 fill) built no recording (nothing on any channel, or a "
            "codec init failure)");
  EXPECT_TRUE(lines[4].starts_with("WAVE: keep failed \u2014 the vault refused the ")) << lines[4];
  // 150 steps are 1.5 s, and the line reports whole seconds rounded down.
  EXPECT_TRUE(lines[4].ends_with(" byte recording (1 s): Vault: full")) << lines[4];
}

// A keep handed over as the program does: its thread started by `spawn`.
class KeepHandOff : public KeepTest {
 protected:
  // Leaves the result sender unset, because spawn_keep_transcode supplies it from the shared
  // KeepResults. The id sits in the first and last byte so that tests can tell the calls apart.
  WaveKeepJob job_for(const std::filesystem::path& path, std::uint8_t id) {
    WaveKeepJob job{.spool = {path, key}};
    job.call_ref.spool_id = {id, 0, 0, 0, 0, 0, 0, id};
    job.save = [this](const BlobHash& h, base::ByteView bytes) -> std::expected<void, std::string> {
      // Two keeps may save at the same time, unlike in KeepTest.
      const std::lock_guard lock(blobs_mu);
      blobs[h] = base::Bytes(bytes.begin(), bytes.end());
      return {};
    };
    return job;
  }
  void write_to(const std::filesystem::path& path, const base::Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Starts each body on a thread the test joins.
  KeepSpawn joined_threads() {
    return [this](std::function<void()> body) {
      threads.emplace_back([this, body = std::move(body)] {
        // Set before the body runs, so a test can wait until the keep's thread is really under
        // way.
        started.store(true);
        body();
      });
      // True reports that the thread started. A spawner returning false takes the failure path
      // instead.
      return true;
    };
  }
  void TearDown() override {
    // Joins what a test left running before the members those threads use are destroyed. After
    // results_of the list is empty, so no thread is joined twice.
    for (std::thread& t : threads) t.join();
    KeepTest::TearDown();
  }
  std::vector<KeepResult> results_of(KeepResults& results) {
    // try_recv does not wait, so the threads are joined first and every result is in the channel
    // before it is drained.
    for (std::thread& t : threads) t.join();
    threads.clear();
    std::vector<KeepResult> out;
    while (auto r = results.receiver()->try_recv()) out.push_back(std::move(*r));
    return out;
  }
  std::mutex blobs_mu;
  std::vector<std::thread> threads;
  std::atomic<bool> started{false};
};

TEST_F(KeepHandOff, TwoCallsReportOnTheOneChannelTheFirstKeepMakes) {
  KeepResults results;
  EXPECT_FALSE(results.receiver());
  const base::Bytes spool = testing::SpoolBytes(key).add(synthetic_call(100)).bytes();
  const std::filesystem::path paths[] = {root() / "run" / "wavespool-0000000000000001.tmp",
                                         root() / "run" / "wavespool-0000000000000002.tmp"};
  write_to(paths[0], spool);
  spawn_keep_transcode(results, job_for(paths[0], 1), joined_threads());
  ASSERT_TRUE(results.receiver()) << "made by the first keep";
  write_to(paths[1], spool);
  spawn_keep_transcode(results, job_for(paths[1], 2), joined_threads());
  const auto got = results_of(results);
  ASSERT_EQ(got.size(), 2u);
  // The two keeps run side by side and may report in either order, so the ids are compared as a
  // set.
  std::set<std::uint8_t> ids;
  for (const KeepResult& r : got) {
    EXPECT_TRUE(r.kept);
    ids.insert(r.spool_id[0]);
  }
  EXPECT_EQ(ids, (std::set<std::uint8_t>{1, 2}));
  EXPECT_FALSE(std::filesystem::exists(paths[0]));
  EXPECT_FALSE(std::filesystem::exists(paths[1]));
}

TEST_F(KeepHandOff, ASpawnFailureShredsTheRecording) {
  const base::Bytes spool = testing::SpoolBytes(key).add(synthetic_call(50)).bytes();
  write_spool(spool);
  KeepResults results;
  std::function<void()> never_started;
  WaveKeepJob job = job_for(spool_path(), 7);
  job.wake = std::make_shared<const std::function<void(std::uint32_t)>>([this](std::uint32_t code) { wakes.push_back(code); });
  spawn_keep_transcode(results, std::move(job), [&](std::function<void()> body) {
    // Holding on to the body past the failed start lets the test run it later, when the recording
    // has already been given up.
    never_started = std::move(body);
    return false;
  });
  const auto lines = keep_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "WAVE: keep-transcode thread failed to spawn — recording shredded");
  auto r = results.receiver()->try_recv();
  ASSERT_TRUE(r) << "reported, so the tick lets the register entry go";
  EXPECT_FALSE(r->kept);
  EXPECT_FALSE(r->spool_left);
  EXPECT_EQ(r->spool_id[7], 7);
  EXPECT_FALSE(std::filesystem::exists(spool_path()));
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{kKeepWake});

  // The job left behind opens nothing: its key is gone.
  write_spool(spool);
  never_started();
  auto late = results.receiver()->try_recv();
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->kept);
  EXPECT_TRUE(keep_lines().at(1).starts_with("WAVE: keep — spool record 0 failed to decrypt")) << keep_lines().at(1);
}

TEST_F(KeepHandOff, TheKeepReadsTheSpoolOnlyOnceTheEngineHasEnded) {
  const std::vector<SpoolRecord> records = synthetic_call(300);
  // Five records a step: the first hundred steps are on disk when the call ends.
  write_spool(testing::SpoolBytes(key).add(std::vector(records.begin(), records.begin() + 500)).bytes());
  std::atomic<bool> drained{false};
  WaveKeepJob job = job_for(spool_path(), 3);
  job.engine = std::thread([&] {
    while (!drained.load()) std::this_thread::yield();
    // Replaces the 500 records on disk, 1 s of audio, with all 1500. A keep that read the spool
    // before joining this thread would report 1 s instead of 3.
    write_spool(testing::SpoolBytes(key).add(records).bytes());
  });
  KeepResults results;
  spawn_keep_transcode(results, std::move(job), joined_threads());
  while (!started.load()) std::this_thread::yield();
  drained.store(true);  // the engine finishes its drain while the keep is under way
  const auto got = results_of(results);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].kept);
  EXPECT_EQ(got[0].seconds, 3u) << "the drained steps are in the recording";
}

TEST(WipeWaveKey, ZeroesTheKey) {
  WaveSpoolHandle h{"x", testing::test_key(5)};
  wipe_wave_key(h);
  EXPECT_TRUE(h.key == testing::test_key(0));
}

}  // namespace
}  // namespace qorvat::wave
