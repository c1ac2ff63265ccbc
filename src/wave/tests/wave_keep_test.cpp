// Keeping a call: the spool read back record by record, the recording and its
// summary stored, the spool removed and the key wiped on every path.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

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

constexpr std::uint64_t kStart = 5'000'000'000'000;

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
         b.resize(b.size() - 5);
         return b;
       }, 2, 0, SpoolStop::torn, 2},
      {"a length of 60000 with 5000 bytes left", [&] {
         base::Bytes b = testing::SpoolBytes(key).add(r).bytes();
         b.push_back(0x60);
         b.push_back(0xEA);
         b.insert(b.end(), 5000, 0);
         return b;
       }, 1, 0, SpoolStop::truncated, 1},
      {"a record under another key", [&] {
         base::Bytes b = testing::SpoolBytes(key).add(r).add(r).bytes();
         const base::Bytes other = testing::SpoolBytes(testing::test_key(4)).add(r).add(r).add(r).bytes();
         const std::size_t frame = b.size() / 2;
         b.insert(b.end(), other.begin() + 2 * static_cast<std::ptrdiff_t>(frame), other.end());
         return b;
       }, 2, 0, SpoolStop::sealed, 2},
      {"two 9-byte records with serial bits", [&] {
         const base::Bytes nine = {0x40, 1, 2, 3, 4, 5, 6, 7, 8};
         return testing::SpoolBytes(key).plain(nine).plain(nine).add(r).bytes();
       }, 1, 2, SpoolStop::end, 0},
  };
  for (const Case& c : cases) {
    const SpoolRead got = read_spool(c.file(), key);
    EXPECT_EQ(got.records.size(), c.records) << c.what;
    EXPECT_EQ(got.unparseable, c.unparseable) << c.what;
    EXPECT_EQ(got.stop, c.stop) << c.what;
    if (c.stop != SpoolStop::end) EXPECT_EQ(got.stop_index, c.stop_index) << c.what;
  }
}

TEST(SpoolRecord, ReadsBackEveryExtension) {
  SpoolRecord r = record(0x40 | 0x10 | 0x80 | 3, 99, {1, 2, 3});
  r.serial = 0x01020304;
  r.position = 7;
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
  testing::PacketMaker archive, peer;
  std::vector<SpoolRecord> rs;
  for (std::size_t s = 0; s < steps; ++s) {
    rs.push_back(record(kSpoolArchive, kStart + ticks_ms(10.0 * s), archive.packet(testing::sine(480, 440, 9000, 480 * s))));
    for (std::size_t h = 0; h < 2; ++h) {
      const std::size_t f = 2 * s + h;
      rs.push_back(record(kSpoolRender, kStart + ticks_ms(5.0 * f), testing::pcm_bytes(testing::sine(240, 330, 5000, 240 * f))));
      if (s < steps / 2) {
        SpoolRecord w = record(1 | kSpoolGain, kStart + ticks_ms(5.0 * f), peer.packet(testing::sine(240, 250, 7000, 240 * f)));
        rs.push_back(w);
      } else {
        SpoolRecord w = record(1 | kSpoolGain | kSpoolPcm, kStart + ticks_ms(5.0 * f),
                               testing::pcm_bytes(testing::sine(240, 250, 7000, 240 * f)));
        w.gain_q8 = 384;
        rs.push_back(w);
      }
    }
  }
  return rs;
}

class KeepTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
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
    std::ofstream(spool_path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
  }
  KeepResult keep(bool vault_refuses = false) {
    auto [tx, rx] = base::channel<KeepResult>();
    WaveKeepJob job{.result = tx, .spool = {spool_path(), key}};
    job.call_ref.contact_key.fill(0xAB);
    job.call_ref.time_base = 1234;
    job.call_ref.spool_id = {1, 2, 3, 4, 5, 6, 7, 8};
    job.save = [this, vault_refuses](const BlobHash& h, base::ByteView bytes) -> std::expected<void, std::string> {
      if (vault_refuses) return std::unexpected(std::string("Vault: full"));
      blobs[h] = base::Bytes(bytes.begin(), bytes.end());
      return {};
    };
    job.wake = std::make_shared<const std::function<void(std::uint32_t)>>([this](std::uint32_t code) { wakes.push_back(code); });
    bool engine_ended = false;
    job.engine = std::thread([&engine_ended] { engine_ended = true; });
    std::thread keeper = base::spawn_named("wave-keep", [job = std::move(job)]() mutable { keep_wave_recording(std::move(job)); });
    keeper.join();
    EXPECT_TRUE(engine_ended);
    auto got = rx.try_recv();
    EXPECT_TRUE(got);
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
    if (++steps > 200) {
      for (std::size_t t = 0; t < 480; ++t) peer_top = std::max(peer_top, std::abs(int{(*s)[2 * t + 1]}));
    }
  }
  EXPECT_EQ(steps, 300u);
  EXPECT_GT(peer_top, 8500);  // the raw tier's 7000 at gain 1.5
}

TEST_F(KeepTest, NothingToBuildStillDeletesTheSpool) {
  write_spool(base::Bytes{1});
  const KeepResult r = keep();
  EXPECT_FALSE(r.kept);
  EXPECT_FALSE(std::filesystem::exists(spool_path()));
  EXPECT_EQ(wakes.size(), 1u);
}

TEST_F(KeepTest, AVaultRefusalKeepsTheSpool) {
  write_spool(testing::SpoolBytes(key).add(synthetic_call(20)).bytes());
  const KeepResult r = keep(true);
  EXPECT_FALSE(r.kept);
  EXPECT_TRUE(std::filesystem::exists(spool_path()));
  EXPECT_TRUE(blobs.empty());
}

TEST_F(KeepTest, AnUnreadableSpoolIsLeftAndReportsNothingKept) {
  const KeepResult r = keep();
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(wakes.size(), 1u);
}

TEST_F(KeepTest, SaysWhereTheSpoolStoppedAndWhatWasSkipped) {
  const base::Bytes nine = {0x40, 1, 2, 3, 4, 5, 6, 7, 8};
  testing::SpoolBytes w(key);
  w.plain(nine).plain(nine).add(synthetic_call(5));
  base::Bytes spool = w.bytes();
  const std::size_t length_at = spool.size();
  spool.insert(spool.end(), {0x60, 0xEA});  // 60000 bytes said, 5000 there
  spool.insert(spool.end(), 5000, 0);
  write_spool(spool);
  EXPECT_TRUE(keep().kept);
  const auto lines = keep_lines();
  const std::size_t records = synthetic_call(5).size();
  const std::string size = std::to_string(spool.size());
  const std::vector<std::string> want = {
      "WAVE: keep \u2014 spool truncated at record " + std::to_string(records + 2) + " (offset " +
          std::to_string(length_at + 2) + " of " + size + " bytes)",
      "WAVE: keep \u2014 spool read " + std::to_string(records) + " record(s) from " + size + " bytes, 2 unparseable",
      "WAVE: keep \u2014 5 archive, 10 render, 10 wire record(s) \u2192 2 channel(s), 5 slot(s), ",
  };
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], want[0]);
  EXPECT_EQ(lines[1], want[1]);
  EXPECT_EQ(lines[2].substr(0, want[2].size()), want[2]);
}

TEST_F(KeepTest, FailuresSayWhy) {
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
  EXPECT_TRUE(lines[4].ends_with(" byte recording (1 s): Vault: full")) << lines[4];
}

TEST(WipeWaveKey, ZeroesTheKey) {
  WaveSpoolHandle h{"x", testing::test_key(5)};
  wipe_wave_key(h);
  EXPECT_TRUE(h.key == testing::test_key(0));
}

}  // namespace
}  // namespace qorvat::wave
