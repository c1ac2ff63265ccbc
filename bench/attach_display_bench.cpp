// Pictures of attachments shown on screen: a 4000 × 3000 JPEG decoded for a
// 512 × 384 preview beside libjpeg-turbo alone decoding it at 1/4 scale (as
// `djpeg -scale 1/4` does); the preview's AV1 still encoded (rav1e, quantizer 40,
// the fastest preset) and decoded (dav1d); and 8-bit sRGB into the working space
// (rate in pixels per second).

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>

#include <cmath>
#include <cstdint>
#include <vector>

#include "jpeg_memory.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/working_colour.hpp"
#include "qorvat/avatar/av1_encode.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"

namespace {

void BM_DecodeForDisplayJpeg4000x3000To512(benchmark::State& state) {
  const auto& jpeg = qorvat::bench::photo_jpeg_4000x3000();
  for (auto _ : state) {
    auto img = qorvat::attachments::decode_for_display(jpeg, "photo.jpg", qorvat::types::AttachKind::Image,
                                                       std::nullopt, qorvat::attachments::kPreviewSide);
    if (!img || img->width != 512) state.SkipWithError("no 512-wide picture");
    benchmark::DoNotOptimize(img);
  }
}
BENCHMARK(BM_DecodeForDisplayJpeg4000x3000To512)->Unit(benchmark::kMillisecond);

// libjpeg-turbo's own decode at 1/4 scale into RGB rows: the reference.
void BM_LibjpegTurboQuarterScale(benchmark::State& state) {
  const auto& jpeg = qorvat::bench::photo_jpeg_4000x3000();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    qorvat::bench::decode_rgb_jpeg(jpeg, 4, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LibjpegTurboQuarterScale)->Unit(benchmark::kMillisecond);

// A preview-like picture: smooth shading with some fine texture.
std::vector<float> preview_rgb() {
  std::vector<float> rgb(512 * 384 * 3);
  for (std::size_t y = 0; y < 384; ++y) {
    for (std::size_t x = 0; x < 512; ++x) {
      float* p = rgb.data() + (y * 512 + x) * 3;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      p[0] = fx / 512.0f;
      p[1] = fy / 384.0f + 0.05f * std::sin((3.0f * fx + 5.0f * fy) / 4.0f);
      p[2] = 0.5f + 0.3f * std::sin(fx / 17.0f) * std::cos(fy / 23.0f);
    }
  }
  return rgb;
}

void BM_Av1EncodePreview512x384(benchmark::State& state) {
  const std::vector<float> rgb = preview_rgb();
  for (auto _ : state) {
    auto av1 = qorvat::avatar::encode_av1_wh(rgb, 512, 384, qorvat::avatar::kPreviewQuantizer);
    if (!av1) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(av1);
  }
}
BENCHMARK(BM_Av1EncodePreview512x384)->Unit(benchmark::kMillisecond);

void BM_Av1DecodePreview512x384(benchmark::State& state) {
  const auto av1 = qorvat::avatar::encode_av1_wh(preview_rgb(), 512, 384, qorvat::avatar::kPreviewQuantizer);
  if (!av1) {
    state.SkipWithError("encode failed");
    return;
  }
  for (auto _ : state) {
    auto picture = qorvat::avatar::system_av1_decoder().decode(*av1);
    if (!picture) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_Av1DecodePreview512x384)->Unit(benchmark::kMillisecond);

void BM_Srgb8ToWorkingLinear(benchmark::State& state) {
  constexpr std::size_t kPixels = 1'000'000;
  std::vector<std::uint8_t> rgb(kPixels * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) {
    auto lin = qorvat::attachments::srgb8_to_working_linear(rgb, kPixels, 1);
    benchmark::DoNotOptimize(lin.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_Srgb8ToWorkingLinear)->Unit(benchmark::kMillisecond);

}  // namespace
