// The avatar's costs: a 12 Mpx JPEG made into the 256 × 256 avatar samples
// (decode, sRGB into the working space, Lanczos3, disc); the Lanczos3 pass alone
// from 3000 × 3000 (compare `convert -filter Lanczos -resize 256x256` of ImageMagick
// on the same size); and the seal and opening of a 6 KiB AV1 avatar frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "jpeg_memory.hpp"
#include "qorvat/attachments/avatar_pixels.hpp"
#include "qorvat/attachments/lanczos.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/storage/sealed_values.hpp"

namespace {

void BM_PrepareAvatarPixelsJpeg12Mpx(benchmark::State& state) {
  const auto& jpeg = qorvat::bench::photo_jpeg_4000x3000();
  for (auto _ : state) {
    auto samples = qorvat::attachments::prepare_avatar_pixels(jpeg);
    if (!samples) state.SkipWithError(samples.error().c_str());
    benchmark::DoNotOptimize(samples);
  }
}
BENCHMARK(BM_PrepareAvatarPixelsJpeg12Mpx)->Unit(benchmark::kMillisecond);

void BM_Lanczos3From3000To256(benchmark::State& state) {
  constexpr std::uint32_t kSide = 3000;
  std::vector<float> linear(std::size_t{kSide} * kSide * 3);
  for (std::size_t i = 0; i < linear.size(); ++i) linear[i] = static_cast<float>(i % 1021) / 1021.0f;
  for (auto _ : state) {
    auto out = qorvat::attachments::resample_lanczos3(linear, kSide, kSide, 256, 256);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Lanczos3From3000To256)->Unit(benchmark::kMillisecond);

void BM_SealAndOpenAvatar(benchmark::State& state) {
  std::vector<std::uint8_t> av1(6 * 1024);
  for (std::size_t i = 0; i < av1.size(); ++i) av1[i] = static_cast<std::uint8_t>(i * 31);
  const std::array<std::uint8_t, 32> key = {9};
  for (auto _ : state) {
    auto seal = qorvat::avatar::seal_avatar_payload(av1, key);
    auto opened = qorvat::storage::open_avatar_wrapper(*seal, key);
    if (!opened || opened->size() != av1.size()) state.SkipWithError("did not open");
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_SealAndOpenAvatar)->Unit(benchmark::kMicrosecond);

}  // namespace
