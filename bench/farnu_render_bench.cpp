// Rendering for export: RCD demosaicing of a 24-megapixel Bayer mosaic on one
// core, the orientation turns, and the JPEG export at quality 95 without
// subsampling beside libjpeg-turbo alone encoding the same sRGB bytes with the
// settings of `cjpeg -quality 95 -sample 1x1`. Rates are pixels per second.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "farnu/convert.hpp"
#include "farnu/debayer.hpp"
#include "farnu/jpeg_export.hpp"
#include "farnu/render_rgb.hpp"
#include "jpeg_memory.hpp"

namespace {

constexpr std::uint32_t kW = 6000, kH = 4000;  // 24 MP

// A ramp of 0 to 39999 plus 10 bits of noise peaks at 39999 + 1023 = 41022, so the cast to 16 bits
// loses nothing. The fixed seed and the row-by-row draws give the same mosaic on every run.
std::vector<std::uint16_t> bayer_scene(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint16_t> s(std::size_t{w} * h);
  std::mt19937 rng(3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      s[std::size_t{y} * w + x] = static_cast<std::uint16_t>(((x * 13 + y * 7) % 40000) + (rng() & 1023));
    }
  }
  return s;
}

std::vector<std::int32_t> rendered_scene(std::uint32_t w, std::uint32_t h) {
  std::vector<std::int32_t> s(std::size_t{w} * h * 3);
  // The product is taken in std::size_t and reduced before the narrowing cast, because over 72
  // million samples it passes 32 bits. Results stay within 0 to 59999: sample 1 is 40503, sample 2
  // is 81006 - 60000 = 21006.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int32_t>((i * 40503) % 60000);
  return s;
}

void BM_RcdDemosaic24Mp(benchmark::State& state) {
  const std::vector<std::uint16_t> mosaic = bayer_scene(kW, kH);
  // Colour indices of the repeating 2 × 2 tile: one site of 0, two of 1 and one of 2. The array is
  // a named local, so it outlives the span handed to the next line.
  const std::uint8_t tile[4] = {0, 1, 1, 2};
  const farnu::CfaColourAt colour(std::span<const std::uint8_t, 4>(tile, 4));
  for (auto _ : state) {
    // Each pass expands the untouched mosaic into a new RGB buffer, so the rate covers that
    // allocation and expansion as well as the demosaic itself.
    std::vector<std::uint16_t> rgb = farnu::mosaic_rgb16(mosaic, kW, kH, colour);
    if (!farnu::rcd_demosaic(rgb, kW, kH, colour)) state.SkipWithError("no memory");
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
// The count is fixed at three passes instead of being left to the library's own timing search.
BENCHMARK(BM_RcdDemosaic24Mp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ApplyOrientation(benchmark::State& state) {
  const auto orientation = static_cast<std::uint16_t>(state.range(0));
  // The cap lasts until this object is destroyed, so it holds for the whole measured loop. It is
  // an upper limit on threads, not a request for that many.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
  farnu::RenderedRgb img{kW, kH, rendered_scene(kW, kH)};
  for (auto _ : state) {
    // The image is moved in and the result assigned back, so each pass turns the output of the one
    // before and the pixels are not copied here to keep the source. A turn leaves the pixel count
    // at 24 million, which keeps the rate below valid for every pass.
    img = farnu::apply_orientation(std::move(img), orientation);
    benchmark::DoNotOptimize(img.samples.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
// Each pair is the orientation, then the thread cap. In EXIF numbering 3 is a half turn and 6 a
// quarter turn, which reads along columns and so treats the cache differently.
BENCHMARK(BM_ApplyOrientation)
    ->Args({3, 1})
    ->Args({6, 1})
    ->Args({3, 8})
    ->Args({6, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr std::uint32_t kJw = 4000, kJh = 3000;  // 12 MP

void BM_EncodeViewJpeg(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  const std::vector<std::int32_t> samples = rendered_scene(kJw, kJh);
  const auto dir = std::filesystem::temp_directory_path() / "farnu_render_bench";
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    auto written = farnu::encode_view_jpeg(samples, kJw, kJh, false, 0.0f, dir / "view.jpg");
    if (!written) {
      state.SkipWithError(written.error().c_str());
      // The result holds no path after a failure, so the loop must end before it is dereferenced
      // below. Control still reaches the removal of the folder.
      break;
    }
    state.PauseTiming();
    // Deletes the path the export returned rather than the one asked for, outside the timing, so
    // that no output is left for the next pass to meet.
    std::filesystem::remove(*written);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * kJw * kJh);
}
BENCHMARK(BM_EncodeViewJpeg)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// libjpeg-turbo alone on the sRGB bytes the export makes of the same pixels, into
// memory, set up as cjpeg -quality 95 -sample 1x1 sets it up.
void BM_LibjpegEncodeQ95(benchmark::State& state) {
  std::vector<std::uint8_t> rgb(std::size_t{kJw} * kJh * 3);
  const std::vector<std::int32_t> samples = rendered_scene(kJw, kJh);
  // Converted once before the loop, so the passes time the encoder alone. The scale takes samples
  // of 0 to 59999 to about 0 to 0.916 of full range.
  if (!farnu::encode_srgb8_rows(rgb, samples, kJw, 1.0f / 65535.0f, farnu::kRenderRgbToSrgb, false)) {
    state.SkipWithError("conversion failed");
    return;
  }
  for (auto _ : state) {
    const std::vector<std::uint8_t> file = qorvat::bench::encode_rgb_jpeg(rgb, kJw, kJh, 95, true);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(state.iterations() * kJw * kJh);
}
BENCHMARK(BM_LibjpegEncodeQ95)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
