// Exporting a kept recording: WAV streamed with its sizes patched, Qxd with the
// Opus packets as they are, names that never replace an earlier file.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_export.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

using testing::record;
using testing::ticks_ms;

// 2026-12-12 15:07:30 UTC in OrvenTime ticks.
const std::int64_t kStartTicks = static_cast<std::int64_t>((1'797'088'050LL + 14'182'940LL)) * 1'420'407'826LL;

// Each step is 10 ms, or 480 samples at 48 kHz. The call's own side gets one packet per step, the
// peer two of 5 ms, and the render channel plays two 5 ms pieces in even steps only. The flags
// leave out the peer or the render side.
base::Bytes call_recording(std::size_t steps, bool render, bool peer) {
  testing::PacketMaker a, b;
  std::vector<SpoolRecord> rs;
  const auto base = static_cast<std::uint64_t>(kStartTicks);
  for (std::size_t s = 0; s < steps; ++s) {
    rs.push_back(record(kSpoolArchive, base + ticks_ms(10.0 * s), a.packet(testing::sine(480, 440, 9000, 480 * s))));
    for (std::size_t h = 0; h < 2; ++h) {
      const std::size_t f = 2 * s + h;
      if (peer) rs.push_back(record(1, base + ticks_ms(5.0 * f), b.packet(testing::sine(240, 250, 7000, 240 * f))));
      if (render && s % 2 == 0) {
        rs.push_back(record(kSpoolRender, base + ticks_ms(5.0 * f), testing::pcm_bytes(testing::sine(240, 330, 5000, 240 * f))));
      }
    }
  }
  return build_wave_recording(rs)->recording;
}

// A file that cannot be opened reads as empty, so it shows up as a wrong size in the checks that
// follow.
base::Bytes file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return base::Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32_at(const base::Bytes& b, std::size_t at) {
  // The top byte is made unsigned before its shift; as a promoted int, a value of 0x80 or more
  // would be shifted into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class ExportTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The expected file names contain the hour and minute of the start, so the zone is fixed to
    // keep them the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Runs one export to its end and returns the path, or nothing if it failed. The default name has
  // a space, an accented letter and a slash, so the ordinary tests also go through the name
  // cleaning.
  std::optional<std::string> run(const base::Bytes& blob, bool as_qxd, std::string name = "Ana María/2",
                                 base::FileSystem* files = nullptr) {
    auto [tx, rx] = base::channel<std::optional<std::string>>();
    BlobHash hash{};
    hash[0] = 7;
    // fallback_time is one minute after the recording's start, so the minute in a file name tells
    // which of the two times was used: 1507 for the recording's own, 1508 for the fallback.
    WaveExportJob job{.result = tx,
                      .folder = folder(),
                      .name = std::move(name),
                      .load = [&](const BlobHash& h) -> std::optional<base::Bytes> {
                        if (h == hash) return blob;
                        return std::nullopt;
                      },
                      .hash = hash,
                      .fallback_time = static_cast<std::uint64_t>(kStartTicks) + 60ULL * 1'420'407'826ULL,
                      .wake = std::make_shared<const std::function<void(std::uint32_t)>>([this](std::uint32_t c) { wakes.push_back(c); }),
                      .as_qxd = as_qxd,
                      .files = files};
    export_wave_recording(std::move(job));
    // The export has to have sent its result by now, since nothing here waits. A missing result
    // fails the check below, while a sent nullopt simply means the export failed.
    auto got = rx.try_recv();
    EXPECT_TRUE(got);
    return got ? *got : std::nullopt;
  }
  // No test has to create this folder for a successful export; the export makes it.
  std::filesystem::path folder() const { return root() / "Downloads" / "waves"; }
  // Collects the codes of all runs within one test, failed ones included.
  std::vector<std::uint32_t> wakes;
};

TEST_F(ExportTest, WavHasTheRecordingChannelsThenTheRenderChannel) {
  const std::size_t steps = 120;
  const auto path = run(call_recording(steps, true, true), false);
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path).filename(), "wave-2026-12-12-1507-Ana_María_2.wav");
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{kExportWake});
  const base::Bytes wav = file_bytes(*path);
  // A 44-byte header, then 120 steps of 480 frames with three 16-bit channels: 345,600 bytes of
  // sound and 345,644 in total.
  ASSERT_EQ(wav.size(), 44 + steps * 480 * 6);
  // The RIFF size leaves out the 8 bytes before its own content, and the data size at offset 40
  // leaves out the whole header. Both must match the finished file even though the sound is
  // streamed.
  EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
  EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
  EXPECT_EQ(wav[22], 3);
  EXPECT_EQ(u32_at(wav, 28), 48000u * 6);
  EXPECT_EQ(wav[32], 6);
  // The render channel plays in even steps only and is silent in the others.
  auto render_peak = [&](std::size_t step) {
    int top = 0;
    for (std::size_t t = 0; t < 480; ++t) {
      // Frames interleave three samples and the render channel is the third, hence the + 2. Step
      // 40 starts at frame 19,200, whose render sample lies at 44 + 57,602 * 2 = 115,248.
      const std::size_t at = 44 + ((step * 480 + t) * 3 + 2) * 2;
      top = std::max(top, std::abs(int{static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8)}));
    }
    return top;
  };
  // The render tone has an amplitude of 5000, so 2000 leaves room for changes in level, while a
  // step without render must be exactly zero.
  EXPECT_GT(render_peak(40), 2000);
  EXPECT_EQ(render_peak(41), 0);
}

TEST_F(ExportTest, MonoWavIs960BytesAStep) {
  const auto path = run(call_recording(50, false, false), false);
  ASSERT_TRUE(path);
  const base::Bytes wav = file_bytes(*path);
  // Without peer or render there is one channel, so a step takes 480 * 2 bytes and the file 44 +
  // 48,000.
  EXPECT_EQ(wav.size(), 44u + 50 * 960);
  EXPECT_EQ(wav[22], 1);
}

TEST_F(ExportTest, QxdCarriesThePacketsWithTheirLengthInTime) {
  const std::size_t steps = 30;
  const base::Bytes blob = call_recording(steps, true, true);
  const auto path = run(blob, true);
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path).extension(), ".qxd");
  const base::Bytes doc = file_bytes(*path);
  const auto header = qxd::QxdHeader::parse(doc);
  ASSERT_TRUE(header);
  std::vector<std::pair<std::string, qxd::QxdSection>> sections;
  for (const qxd::TocEntry& e : header->toc) {
    // An offset of 0 in the table means that the section starts right after the header.
    std::size_t pos = e.offset == 0 ? header->header_length : e.offset;
    auto s = qxd::QxdSection::parse(doc, pos);
    ASSERT_TRUE(s) << e.name;
    sections.emplace_back(std::string(e.name), std::move(*s));
  }
  ASSERT_EQ(sections.size(), 4u);
  // A missing field records a failure and returns the first field, so that the reference stays
  // valid and the test can go on.
  auto field = [](const qxd::QxdSection& s, std::string_view name) -> const qxd::QxdField& {
    for (const auto& f : s.fields) {
      if (f.name == name) return f;
    }
    ADD_FAILURE() << name;
    return s.fields.front();
  };
  EXPECT_EQ(sections[0].first, "wave");
  EXPECT_EQ(field(sections[0].second, "rate").values.at(0).as_u64(), 48000u);
  EXPECT_EQ(sections[1].first, "self");
  EXPECT_EQ(field(sections[1].second, "packet_ms").values.at(0).as_u64(), 10u);
  // One value per packet: 30 steps give 30 packets of 10 ms here and 60 of 5 ms for the peer.
  EXPECT_EQ(field(sections[1].second, "opus").values.size(), steps);
  EXPECT_EQ(sections[2].first, "peer");
  EXPECT_EQ(field(sections[2].second, "packet_ms").values.at(0).as_u64(), 5u);
  EXPECT_EQ(field(sections[2].second, "opus").values.size(), 2 * steps);
  EXPECT_EQ(sections[3].first, "rendered");
  // There is one gain per step, including the odd steps in which nothing was rendered.
  EXPECT_EQ(field(sections[3].second, "gain_q8").values.size(), steps);
  // The packets are the recording's own.
  const auto view = read_wave_recording(blob);
  const auto packets = channel_packets(*view);
  const auto* first = field(sections[2].second, "opus").values.at(3).get_if<qxd::Wrapped>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->algorithm, 'o');
  // Compares a peer packet byte for byte with the one in the blob, which would fail if the export
  // decoded and encoded it again.
  EXPECT_EQ(first->bytes, base::Bytes(packets[1][3].begin(), packets[1][3].end()));
}

TEST_F(ExportTest, TwoExportsInOneMinuteLeaveTwoFiles) {
  const base::Bytes blob = call_recording(20, false, true);
  const auto first = run(blob, false);
  const auto second = run(blob, false);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // The number goes before the extension, and the first file keeps its name and its bytes.
  EXPECT_EQ(std::filesystem::path(*second).filename(), "wave-2026-12-12-1507-Ana_María_2 (1).wav");
  EXPECT_EQ(file_bytes(*first), file_bytes(*second));
}

TEST_F(ExportTest, AFailedExportRemovesOnlyItsOwnFile) {
  // A blob too short to carry its start is named by the call row's time, a minute later.
  std::filesystem::create_directories(folder());
  // This is the very name the failing export would choose, so a cleanup that went by the name and
  // not by the file it had created would delete it.
  const auto earlier = folder() / "wave-2026-12-12-1508-Ana_María_2.wav";
  std::ofstream(earlier) << "an earlier export";
  EXPECT_FALSE(run(base::Bytes(20, 1), false));
  EXPECT_TRUE(std::filesystem::exists(earlier));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 1);
  EXPECT_FALSE(run(base::Bytes{}, true, "nobody"));  // not held
  // Failed exports wake the receiver too, once for each run.
  EXPECT_EQ(wakes.size(), 2u);
}

TEST_F(ExportTest, ASideBlockEndingInAShortLengthExportsWithoutRender) {
  const base::Bytes blob = testing::container_bytes(1, {1}, 0, {}, 4, {11, 0, 0, 0, 0, 0, 0, 0});
  const auto path = run(blob, false);
  ASSERT_TRUE(path);
  const base::Bytes wav = file_bytes(*path);
  // The file is mono: two steps of 960 bytes after the header, 1964 in total, with no third or
  // second channel for render.
  EXPECT_EQ(wav[22], 1);
  EXPECT_EQ(wav.size(), 44u + 2 * 960);
}

TEST_F(ExportTest, AFailingStepLeavesNoFile) {
  const base::Bytes blob = call_recording(40, true, true);
  for (const bool as_qxd : {false, true}) {
    base::testing::FaultFileSystem counting;
    // A run without faults counts the file operations, and the loop below then fails them one by
    // one.
    ASSERT_TRUE(run(blob, as_qxd, "count", &counting));
    const std::size_t steps = counting.steps();
    EXPECT_GE(steps, as_qxd ? 3u : 10u);
    // Clears out the successful export, so that any file found later was left by a failing run.
    std::filesystem::remove_all(folder());
    // Every step but the last (the close) and the create (nothing made yet) fails in turn.
    for (std::size_t step = 1; step + 1 < steps; ++step) {
      base::testing::FaultFileSystem faulty;
      faulty.fail_step(step);
      EXPECT_FALSE(run(blob, as_qxd, "fails", &faulty)) << "step " << step << (as_qxd ? " qxd" : " wav");
      // The iterator throws if the folder is missing, so this also expects the folder to remain
      // after a failed export, with nothing in it.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 0) << "step " << step;
    }
  }
}

TEST(ExportName, KeepsLettersDigitsAndHyphens) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Every character that is not kept becomes one underscore, whatever its length in bytes: the
  // four-byte emoji gives one, and so does the stray byte ff. Dots and slashes go the same way, so
  // no name can lead out of the folder. Letters and digits of other scripts stay, and an empty
  // name stays empty.
  for (const Case& c : {Case{"Ana María/2", "Ana_María_2"}, Case{"jo-anne", "jo-anne"}, Case{"名前 ٣", "名前_٣"},
                        Case{"a.b\xff", "a_b_"}, Case{"🙂", "_"}, Case{"../../x", "______x"}, Case{"bell\x07", "bell_"},
                        Case{"", ""}}) {
    EXPECT_EQ(export_safe_name(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace qorvat::wave
