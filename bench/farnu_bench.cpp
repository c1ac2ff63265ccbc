// The image pipeline's readers: sniffing a file's first bytes, reading a
// matrix/TRC profile (beside lcms2 opening the same bytes), and splitting RGB
// samples through per-channel tables on one core.

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <tbb/task_arena.h>

#include <vector>

#include "farnu/display_mapping.hpp"
#include "farnu/icc.hpp"
#include "farnu/orientation.hpp"
#include "farnu/plane_set.hpp"
#include "farnu/sniff.hpp"

namespace {

base::Bytes srgb_profile() {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  base::Bytes b(n);
  cmsSaveProfileToMem(h, b.data(), &n);
  cmsCloseProfile(h);
  return b;
}

void BM_SniffImageFormat(benchmark::State& state) {
  // A TIFF header goes through every rule before the last.
  const base::Bytes header = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(header.data());
    benchmark::DoNotOptimize(farnu::sniff_image_format(header));
  }
}
BENCHMARK(BM_SniffImageFormat);

void BM_ParseIccProfileSrgb(benchmark::State& state) {
  const base::Bytes profile = srgb_profile();
  for (auto _ : state) benchmark::DoNotOptimize(farnu::parse_icc_profile(profile));
  state.SetLabel(std::to_string(profile.size()) + " B profile");
}
BENCHMARK(BM_ParseIccProfileSrgb)->Unit(benchmark::kMicrosecond);

// lcms2 on the same bytes: opened from memory, the same six tags and the white read.
void BM_LcmsOpenProfileSrgb(benchmark::State& state) {
  const base::Bytes profile = srgb_profile();
  const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag,
                                  cmsSigRedTRCTag,      cmsSigGreenTRCTag,      cmsSigBlueTRCTag,
                                  cmsSigMediaWhitePointTag, cmsSigChromaticAdaptationTag};
  for (auto _ : state) {
    cmsHPROFILE h = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    for (cmsTagSignature t : tags) benchmark::DoNotOptimize(cmsReadTag(h, t));
    cmsCloseProfile(h);
  }
}
BENCHMARK(BM_LcmsOpenProfileSrgb)->Unit(benchmark::kMicrosecond);

void BM_SplitRgbThroughLutsOneCore(benchmark::State& state) {
  const std::size_t pixels = 4000 * 3000;
  std::vector<std::uint16_t> samples(3 * pixels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 16);
  std::vector<std::uint16_t> table(65536);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(65535 - i);
  const farnu::ChannelLuts luts{{table, table, table}, 65535};
  std::vector<std::uint16_t> r(pixels), g(pixels), b(pixels);
  tbb::task_arena one(1);
  for (auto _ : state) {
    one.execute([&] { farnu::split_rgb_through_luts(samples, luts, r, g, b); });
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}
BENCHMARK(BM_SplitRgbThroughLutsOneCore)->Unit(benchmark::kMillisecond);

void BM_RenderDisplayPixelsOneCore(benchmark::State& state) {
  const std::size_t pixels = 4096 * 2730;
  std::vector<std::int32_t> samples(3 * pixels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int32_t>((i * 2654435761u) % 70000) - 2000;
  const bool hdr = state.range(0) != 0;
  tbb::task_arena one(1);
  for (auto _ : state) {
    std::vector<std::uint32_t> out;
    one.execute([&] { out = farnu::render_display_pixels(samples, 0.5f, false, hdr, std::nullopt); });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.SetLabel(hdr ? "hdr" : "plain");
}
BENCHMARK(BM_RenderDisplayPixelsOneCore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeRgb8PlanesOneCore(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const std::size_t pixels = 4000 * 3000;
  base::Bytes data(n * pixels);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  farnu::ByteTable table{};
  for (std::size_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint16_t>(i * 257);
  std::vector<std::uint16_t> r(pixels), g(pixels), b(pixels);
  tbb::task_arena one(1);
  for (auto _ : state) {
    one.execute([&] { farnu::decode_rgb8_planes(r, g, b, n, table, data); });
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.SetLabel(n == 3 ? "rgb" : "rgba");
}
BENCHMARK(BM_DecodeRgb8PlanesOneCore)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
