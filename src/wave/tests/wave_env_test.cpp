// The waveform summary: bins that halve instead of growing, the dithered bytes,
// the stored document and its loader.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

#include "qorvat/wave/band_split.hpp"
#include "qorvat/wave/wave_env.hpp"
#include "qorvat/wave/wave_env_doc.hpp"
#include "qorvat/wave/wave_env_job.hpp"
#include "qxd/builder.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

TEST(WaveBandFilter, SplitsAStepIntoLowMiddleAndHigh) {
  WaveBandFilter s;
  // A constant signal settles to all low: the two 64-sample boxcars hold 4096 x.
  Bands b;
  // Two 64-sample sums in a row look back over 127 samples, so 200 steps are enough to pass the
  // start-up from zero.
  for (int i = 0; i < 200; ++i) b = wave_band_split(s, 1000);
  EXPECT_EQ(b.low, 1000);
  EXPECT_EQ(b.mid, 0);
  EXPECT_EQ(b.high, 0);
  // An alternating signal at the top frequency is all high.
  WaveBandFilter t;
  for (int i = 0; i < 200; ++i) b = wave_band_split(t, i % 2 ? 1000 : -1000);
  EXPECT_EQ(b.low, 0);
  EXPECT_EQ(b.high, 1000);  // the last sample, 1000, with the pair around it summing to 0
}

// Each pair's output is the running sum, over its length, of the running sum
// of the input over that length (samples before the first count as zero).
TEST(WaveBandFilter, FollowsTheRunningSumsOnNoise) {
  // The fixed seed repeats the same noise on every run, so a failure can be reproduced from the
  // sample index it prints.
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int64_t> x;
  // Recomputes the double sum from the whole history, slowly but without any state that could
  // drift. The bounds j <= n and k <= n - j keep the unsigned index from wrapping below the first
  // sample.
  const auto pair = [&](std::size_t n, std::size_t length) {
    std::int64_t out = 0;
    for (std::size_t j = 0; j < length && j <= n; ++j) {
      for (std::size_t k = 0; k < length && k <= n - j; ++k) out += x[n - j - k];
    }
    return out;
  };
  WaveBandFilter f;
  for (std::size_t n = 0; n < 400; ++n) {
    x.push_back(sample(rng));
    const Bands b = wave_band_split(f, x.back());
    ASSERT_EQ(b.low, pair(n, 64) >> 12) << n;
    // The gains are 4 * 4 = 16 and 16 * 16 = 256, hence the shifts by 4 and 8. Each term is
    // shifted before the subtraction; subtracting first and shifting once would round differently.
    ASSERT_EQ(b.mid, (pair(n, 4) >> 4) - (pair(n, 16) >> 8)) << n;
    ASSERT_EQ(b.high, x.back() - (pair(n, 2) >> 2)) << n;
  }
}

TEST(WaveEnv, BinsHalveWhenTheyRunOut) {
  struct Case {
    std::uint64_t samples;
    std::uint32_t spb;
    std::uint64_t bins;
  };
  // 131,072 samples still fit at one per bin, and one more doubles the bin width: 131,073 / 2
  // rounds up to 65,537 bins. 524,289 samples need 8 per bin, because at 4 they would take 131,073
  // bins.
  for (const Case& c : {Case{131'072, 1, 131'072}, Case{131'073, 2, 65'537}, Case{1, 1, 1}, Case{524'289, 8, 65'537}}) {
    WaveEnvBuilder b = wave_env_new(1);
    for (std::uint64_t i = 0; i < c.samples; ++i) wave_env_add(b, 0, i, 100);
    const auto f = wave_env_finish(b, 0);
    ASSERT_TRUE(f) << c.samples;
    EXPECT_EQ(make_wave_env(*f, 48000, b.shift()).spb, c.spb) << c.samples;
    EXPECT_EQ(f->bins, c.bins) << c.samples;
    EXPECT_EQ(f->env.size(), 4 * c.bins);
  }
  // One far index halves several times in a single call, and both channels with it.
  WaveEnvBuilder b = wave_env_new(2);
  wave_env_add(b, 1, 0, 5);
  // Index 524,288 shifted by 2 is 131,072, one past the last bin, while shifted by 3 it is 65,536
  // and fits.
  wave_env_add(b, 0, 131'072 * 4, 5);
  EXPECT_EQ(b.shift(), 3u);
  // A channel that never received a sample finishes as nothing, unlike one that received only
  // zeros.
  EXPECT_FALSE(wave_env_finish(wave_env_new(1), 0));
}

TEST(WaveEnv, LoudestBinIs255AndHalfPowerIs128) {
  WaveEnvBuilder b = wave_env_new(2);
  // Two samples a bin: bin 0 holds (a, a), bin 1 (a, 0), half its power; channel 1 stays silent.
  const std::int16_t a = 12'000;
  std::vector<std::int16_t> run = {a, a, a, 0};
  // Two samples more than 131,072 force one halving, which is what puts two samples in each bin.
  run.resize(131'074, 0);
  b.add_run(0, 0, run);
  b.add_run(1, 0, std::vector<std::int16_t>(run.size(), 0));
  ASSERT_EQ(b.shift(), 1u);
  const auto loud = wave_env_finish(b, 0);
  ASSERT_TRUE(loud);
  // The leading bytes follow the unsplit signal bin after bin and are linear in power: half of 255
  // is 127.5, stored as 128.
  EXPECT_EQ(loud->env[0], 255);
  EXPECT_EQ(loud->env[1], 128);
  EXPECT_EQ(loud->env[2], 0);
  // The peak is power with 18 fraction bits: 12,000 squared is 144,000,000, times 2^18 gives
  // 37,748,736,000,000.
  EXPECT_EQ(loud->pk[0], static_cast<std::uint64_t>(std::llround(std::ldexp(double(a) * a, 18))));
  const auto silent = wave_env_finish(b, 1);
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->pk, (std::array<std::uint64_t, 4>{}));
  // Silence has a peak of zero to scale against and must still give plain zeros, with no dither
  // showing.
  EXPECT_TRUE(std::all_of(silent->env.begin(), silent->env.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(WaveEnv, DitherGivesTheSameBytesEveryTime) {
  // 200,000 samples are more than the bins hold at one each, so the comparisons below also cover a
  // halving in the middle of the input.
  const auto tone = testing::sine(200'000, 440, 9000);
  auto bytes = [&] {
    WaveEnvBuilder b = wave_env_new(1);
    b.add_run(0, 0, tone);
    return wave_env_finish(b, 0)->env;
  };
  const base::Bytes first = bytes();
  EXPECT_EQ(first, bytes());
  // Per-sample adds and runs agree.
  WaveEnvBuilder one = wave_env_new(1);
  // Feeding one sample at a time must reach the same halving and the same bytes as one long run.
  for (std::size_t i = 0; i < tone.size(); ++i) wave_env_add(one, 0, i, tone[i]);
  EXPECT_EQ(wave_env_finish(one, 0)->env, first);
  EXPECT_EQ(wave_env_dither(0), wave_env_dither(0));
  EXPECT_NE(wave_env_dither(0), wave_env_dither(1));
}

// bins and env_bytes are separate arguments so that a test can make them disagree; a consistent
// document has four env bytes per bin.
base::Bytes summary_document(std::vector<qxd::QxdType> pk, std::uint64_t bins, std::size_t env_bytes,
                             std::string name = "wave_env") {
  qxd::QxdSection s{name};
  s.add_value("rate", qxd::QxdType::u(48000));
  s.add_value("spb", qxd::QxdType::u(4));
  s.add_value("bins", qxd::QxdType::u(bins));
  s.add_field("pk", std::move(pk));
  s.add_value("env", qxd::QxdType::tensor(qxd::Tensor(qxd::Shape64{env_bytes}, qxd::ElementList(std::vector<std::uint8_t>(env_bytes, 7)))));
  qxd::QxdBuilder b;
  b.add_section(std::move(s));
  return *b.build();
}

TEST(WaveEnvDocument, ReadsBackWhatWasEncoded) {
  WaveEnvBuilder b = wave_env_new(1);
  // 300,000 samples do not fit at 2 per bin (150,000 bins) but do at 4 (75,000), which is the spb
  // expected below.
  b.add_run(0, 0, testing::sine(300'000, 300, 20'000));
  const auto f = wave_env_finish(b, 0);
  const auto doc = encode_wave_env(b.shift(), f->pk, f->bins, f->env);
  ASSERT_TRUE(doc);
  const auto back = parse_wave_env(*doc);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bins, f->bins);
  EXPECT_EQ(back->pk, f->pk);
  EXPECT_EQ(back->spb, 4u);
  EXPECT_EQ(back->rate, 48000u);
  EXPECT_EQ(*back->env, f->env);
}

TEST(WaveEnvDocument, InconsistentDocumentsLoadAsNothing) {
  using qxd::QxdType;
  const std::vector<QxdType> four = {QxdType::u(1), QxdType::u(2), QxdType::u(3), QxdType::u(4)};
  // The unaltered document has to load first; otherwise the refusals below could come from the
  // helper and not from the one thing each case changes.
  EXPECT_TRUE(parse_wave_env(summary_document(four, 10, 40)));
  struct Case {
    const char* what;
    base::Bytes doc;
  };
  base::Bytes flipped = summary_document(four, 10, 40);
  flipped[flipped.size() - 3] ^= 1;
  // The case without bins has matching sizes, 0 bins and 0 bytes, and is refused all the same.
  const Case cases[] = {
      {"three pk values", summary_document({QxdType::u(1), QxdType::u(2), QxdType::u(3)}, 10, 40)},
      {"4 bins - 1 env bytes", summary_document(four, 10, 39)},
      {"no bins", summary_document(four, 0, 0)},
      {"another section", summary_document(four, 10, 40, "wave_enx")},
      {"a changed byte", flipped},
      {"not a document", base::Bytes(40, 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_wave_env(c.doc)) << c.what;
  // Values of other kinds in "pk" are skipped.
  std::vector<QxdType> mixed = four;
  // The text value goes between the first and second numbers, so the reader has to pick out the
  // four numbers and cannot rely on their positions.
  mixed.insert(mixed.begin() + 1, QxdType::d("x"));
  EXPECT_TRUE(parse_wave_env(summary_document(mixed, 10, 40)));
}

TEST(LoadWaveEnv, SendsTheSummaryOrNothingAndWakes) {
  using qxd::QxdType;
  const base::Bytes doc = summary_document({QxdType::u(1), QxdType::u(2), QxdType::u(3), QxdType::u(4)}, 10, 40);
  BlobHash held{};
  held[0] = 1;
  auto [tx, rx] = base::channel<WaveEnvResult>();
  std::atomic<int> wakes = 0;
  auto wake = std::make_shared<const std::function<void(std::uint32_t)>>([&](std::uint32_t code) {
    EXPECT_EQ(code, kWaveEnvWake);
    ++wakes;
  });
  BlobLoad load = [&](const BlobHash& h) -> std::optional<base::Bytes> {
    if (h == held) return doc;
    return std::nullopt;
  };
  load_wave_env({tx, load, held, wake});
  load_wave_env({tx, load, BlobHash{}, wake});
  // try_recv does not wait, so both calls above must have sent their result before returning. The
  // results arrive in the order of the calls.
  const auto got = rx.try_recv();
  ASSERT_TRUE(got && got->envs);
  EXPECT_EQ(got->hash, held);
  EXPECT_EQ(got->envs->size(), 1u);
  const auto missing = rx.try_recv();
  ASSERT_TRUE(missing);
  // A blob that cannot be loaded still sends a result, with no envs in it, and still wakes the
  // receiver, so nobody waits for an answer that never comes.
  EXPECT_FALSE(missing->envs);
  EXPECT_EQ(wakes, 2);
}

}  // namespace
}  // namespace qorvat::wave
