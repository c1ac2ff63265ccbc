// Deriving a kept recording's summaries: one per channel, equal to the one the
// keep job stored for channel 0.

#include <gtest/gtest.h>

#include "qorvat/wave/derive_env.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_env_doc.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

using testing::record;
using testing::ticks_ms;

// Runs derive_wave_env on the calling thread, so its result is already in the channel for
// try_recv(). A result has to arrive even when nothing could be derived; envs is then empty.
std::optional<std::vector<WaveEnv>> derived(const std::optional<base::Bytes>& blob, int* wakes = nullptr) {
  auto [tx, rx] = base::channel<WaveEnvResult>();
  BlobHash hash{};
  // One non-zero byte makes the hash differ from a default one, so the comparison below shows that
  // the result carries the hash of the request.
  hash[1] = 2;
  base::EventWake wake;
  if (wakes) wake = std::make_shared<const std::function<void(std::uint32_t)>>([wakes](std::uint32_t) { ++*wakes; });
  derive_wave_env({tx, [&](const BlobHash&) { return blob; }, hash, wake});
  auto got = rx.try_recv();
  EXPECT_TRUE(got);
  EXPECT_EQ(got->hash, hash);
  return got->envs;
}

TEST(DeriveWaveEnv, EqualsTheStoredSummaryForEveryChannel) {
  testing::PacketMaker a, b;
  std::vector<SpoolRecord> rs;
  const std::uint64_t base = 77'000'000'000;
  // Four seconds of sound: each step adds a 10 ms archive packet of 480 samples for channel 0 and
  // two 5 ms packets of 240 for the peer, so the peer's frame index f runs twice as fast as s.
  for (std::size_t s = 0; s < 400; ++s) {
    rs.push_back(record(kSpoolArchive, base + ticks_ms(10.0 * s), a.packet(testing::sine(480, 440, 9000, 480 * s))));
    for (std::size_t h = 0; h < 2; ++h) {
      const std::size_t f = 2 * s + h;
      rs.push_back(record(1, base + ticks_ms(5.0 * f), b.packet(testing::sine(240, 250, s < 200 ? 7000 : 700, 240 * f))));
    }
  }
  const auto built = build_wave_recording(rs);
  ASSERT_TRUE(built && built->summary);
  const auto stored = parse_wave_env(*built->summary);
  ASSERT_TRUE(stored);
  const auto envs = derived(built->recording);
  ASSERT_TRUE(envs);
  ASSERT_EQ(envs->size(), 2u);
  EXPECT_EQ(*(*envs)[0].env, *stored->env);
  EXPECT_EQ((*envs)[0].pk, stored->pk);
  EXPECT_EQ((*envs)[0].spb, stored->spb);
  EXPECT_EQ((*envs)[1].rate, 48000u);
  // The peer went quiet halfway: its second half is far below its loudest bins.
  const base::Bytes& peer = *(*envs)[1].env;
  const std::size_t bins = (*envs)[1].bins;
  double loud = 0, quiet = 0;
  // The ranges are the middle halves of the loud and the quiet part, which keeps the ends and the
  // change at halfway out of the sums.
  for (std::size_t i = bins / 8; i < 3 * bins / 8; ++i) loud += peer[i];
  for (std::size_t i = 5 * bins / 8; i < 7 * bins / 8; ++i) quiet += peer[i];
  EXPECT_GT(loud, 50 * quiet);  // a hundredth of the power
}

TEST(DeriveWaveEnv, NothingForAMissingBlobOrAnEmptyRecording) {
  int wakes = 0;
  EXPECT_FALSE(derived(std::nullopt, &wakes));
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(derived(testing::container_bytes(2, {1, 2}, 0, {}, 0, {})));
  EXPECT_FALSE(derived(base::Bytes(50, 3)));
}

}  // namespace
}  // namespace qorvat::wave
