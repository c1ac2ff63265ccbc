// Music attachment summaries: files made at test time by ffmpeg and flac,
// probed by content, the first two channels summarised at the file's own rate.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/testing/sandbox.hpp"
#include "qorvat/wave/music_env.hpp"

namespace qorvat::wave {
namespace {

class MusicTest : public base::testing::SandboxTest {
 protected:
  // Runs `command` in the sandbox and reads back `file`.
  base::Bytes make(const std::string& command, const std::string& file) {
    const std::string line = "cd '" + root().string() + "' && { " + command + "; } > /dev/null 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << command;
    std::ifstream in(root() / file, std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static std::string sine(double seconds, int rate, int channels) {
    return "ffmpeg -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" +
           std::to_string(seconds) + " -ac " + std::to_string(channels);
  }
};

TEST_F(MusicTest, StereoFlacGivesTwoSummariesAtItsRate) {
  const base::Bytes flac = make(sine(3, 44100, 2) + " in.wav && flac -s -f -o in.flac in.wav", "in.flac");
  ASSERT_GT(flac.size(), 1000u);
  const auto envs = summarise_music_bytes(flac);
  ASSERT_TRUE(envs);
  ASSERT_EQ(envs->size(), 2u);
  for (const WaveEnv& e : *envs) {
    EXPECT_EQ(e.rate, 44100u);
    EXPECT_EQ(e.spb, 2u);  // 132,300 samples
    EXPECT_EQ(e.bins, 66'150u);
    EXPECT_GT(e.pk[0], 0u);
  }
}

TEST_F(MusicTest, ChannelCountsTable) {
  struct Case {
    const char* what;
    std::string command;
    const char* file;
    std::size_t summaries;
  };
  const Case cases[] = {
      {"mono FLAC", sine(2, 48000, 1) + " mono.flac", "mono.flac", 1},
      {"5.1 FLAC", sine(2, 48000, 6) + " six.flac", "six.flac", 2},
      {"Ogg Opus", sine(2, 48000, 2) + " -c:a libopus -b:a 32k two.opus", "two.opus", 2},
  };
  for (const Case& c : cases) {
    const auto envs = summarise_music_bytes(make(c.command, c.file));
    ASSERT_TRUE(envs) << c.what;
    EXPECT_EQ(envs->size(), c.summaries) << c.what;
  }
}

TEST_F(MusicTest, NotAudioGivesNothing) {
  EXPECT_FALSE(summarise_music_bytes(base::as_bytes("hello, this is a text file and no music at all\n")));
  EXPECT_FALSE(summarise_music_bytes(base::Bytes{}));
  auto [tx, rx] = base::channel<WaveEnvResult>();
  int wakes = 0;
  summarise_music({tx, [](const BlobHash&) { return std::optional<base::Bytes>(base::Bytes(4000, 0x5A)); }, BlobHash{},
                   std::make_shared<const std::function<void(std::uint32_t)>>([&](std::uint32_t) { ++wakes; })});
  const auto got = rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->envs);
  EXPECT_EQ(wakes, 1);
}

TEST_F(MusicTest, ACorruptPacketInTheMiddleIsSkipped) {
  base::Bytes opus = make(sine(4, 48000, 1) + " -c:a libopus -b:a 24k mid.opus", "mid.opus");
  ASSERT_GT(opus.size(), 4000u);
  for (std::size_t i = opus.size() / 2; i < opus.size() / 2 + 40; ++i) opus[i] ^= 0xA5;
  const auto envs = summarise_music_bytes(opus);
  ASSERT_TRUE(envs);
  EXPECT_GT((*envs)[0].bins, 65'536u);
}

TEST_F(MusicTest, ALongFileIsSummarisedInBoundedBinsUpToTheCap) {
  // Five minutes at a low bitrate, summarised up to two of them: the builder's
  // bins halve as the samples come, and the rest of the file is not decoded.
  const base::Bytes opus = make(sine(300, 48000, 1) + " -c:a libopus -b:a 6k long.opus", "long.opus");
  ASSERT_GT(opus.size(), 50'000u);
  const auto envs = summarise_music_bytes(opus, 120);
  ASSERT_TRUE(envs);
  ASSERT_EQ(envs->size(), 1u);
  EXPECT_EQ((*envs)[0].spb, 64u);  // 5,760,000 samples
  EXPECT_EQ((*envs)[0].bins, 90'000u);
  EXPECT_EQ((*envs)[0].env->size(), 4u * 90'000);
}

}  // namespace
}  // namespace qorvat::wave
