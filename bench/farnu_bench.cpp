// The image pipeline's readers: sniffing a file's first bytes, reading a
// matrix/TRC profile (beside lcms2 opening the same bytes), and splitting RGB
// samples through per-channel tables on one core.

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <tbb/task_arena.h>

#include <vector>

#include "farnu/display_mapping.hpp"
#include "farnu/icc.hpp"
#include "farnu/image_info.hpp"
#include "farnu/orientation.hpp"
#include "farnu/plane_set.hpp"
#include "farnu/sniff.hpp"

namespace {

// Prepares profiles, samples and tables in memory, then times the farnu readers and pixel loops on
// them. Both profile builders save twice through lcms2, first with no buffer to learn the size and
// then into a buffer of that size. The profile runs come in pairs, farnu and lcms2 on equal bytes.
// The pixel runs enter a one-slot task arena, so their parallel loops stay on one core, and they
// fill their inputs before timing starts.
base::Bytes srgb_profile() {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  base::Bytes b(n);
  cmsSaveProfileToMem(h, b.data(), &n);
  cmsCloseProfile(h);
  return b;
}

// A version 2 profile of about 3 kB: D65 white, three 512-entry table curves.
base::Bytes table_profile() {
  std::vector<cmsUInt16Number> t(512);
  // A square curve from 0 to 65535: entry 256 is 16447. The product starts with a double, so
  // nothing is multiplied as integers.
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<cmsUInt16Number>(65535.0 * i * i / (511.0 * 511.0));
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(t.size()), t.data());
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsCIExyY d65{};
  cmsWhitePointFromTemp(&d65, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE h = cmsCreateRGBProfile(&d65, &primaries, curves);
  // One free is enough, as the three slots hold the same pointer and the profile keeps its own
  // copies of the curves.
  cmsFreeToneCurve(curve);
  // lcms2 creates version 4 profiles by default, and the version decides how tags are written, so
  // it is set before the save.
  cmsSetProfileVersion(h, 2.1);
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
    // Handing the address out on each pass keeps the compiler from treating the bytes as known and
    // moving the call out of the loop.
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
    // lcms2 parses a tag when it is first read, so opening alone would leave out most of the work
    // that the farnu parser is measured on.
    for (cmsTagSignature t : tags) benchmark::DoNotOptimize(cmsReadTag(h, t));
    // Closing frees the tags that were read, and a new handle on each pass means none of them
    // comes from the handle's cache.
    cmsCloseProfile(h);
  }
}
BENCHMARK(BM_LcmsOpenProfileSrgb)->Unit(benchmark::kMicrosecond);

void BM_ParseIccProfileTables3k(benchmark::State& state) {
  const base::Bytes profile = table_profile();
  for (auto _ : state) benchmark::DoNotOptimize(farnu::parse_icc_profile(profile));
  state.SetLabel(std::to_string(profile.size()) + " B profile");
}
BENCHMARK(BM_ParseIccProfileTables3k)->Unit(benchmark::kMicrosecond);

void BM_LcmsOpenProfileTables3k(benchmark::State& state) {
  const base::Bytes profile = table_profile();
  const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag,
                                  cmsSigRedTRCTag,      cmsSigGreenTRCTag,      cmsSigBlueTRCTag,
                                  cmsSigMediaWhitePointTag, cmsSigChromaticAdaptationTag,
                                  cmsSigProfileDescriptionTag};
  for (auto _ : state) {
    cmsHPROFILE h = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    for (cmsTagSignature t : tags) benchmark::DoNotOptimize(cmsReadTag(h, t));
    cmsCloseProfile(h);
  }
}
BENCHMARK(BM_LcmsOpenProfileTables3k)->Unit(benchmark::kMicrosecond);

void BM_DownscaleBoxRowsOneCore(benchmark::State& state) {
  const std::uint64_t w = 6000, h = 4000;
  std::vector<std::int32_t> rgb(3 * w * h);
  // Values run from 0 to 69999, so some lie above the 16-bit maximum of 65535.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::int32_t>((i * 2654435761u) % 70000);
  const auto [nw, nh] = farnu::limited_display_size(w, h);
  // The arena's single slot goes to the thread that calls execute, so no worker thread can join
  // in.
  tbb::task_arena one(1);
  for (auto _ : state) {
    // Declared inside the loop, so allocating and freeing the result count towards the time.
    std::vector<std::int32_t> out;
    one.execute([&] { out = farnu::downscale_box_rows(rgb, w, h, nw, nh); });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("6000x4000 to " + std::to_string(nw) + "x" + std::to_string(nh));
}
BENCHMARK(BM_DownscaleBoxRowsOneCore)->Unit(benchmark::kMillisecond);

void BM_SplitRgbThroughLutsOneCore(benchmark::State& state) {
  const std::size_t pixels = 4000 * 3000;
  std::vector<std::uint16_t> samples(3 * pixels);
  // Takes bits 16 to 31 of the product, which scatters neighbouring samples across the table
  // instead of walking through it in order.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 16);
  std::vector<std::uint16_t> table(65536);
  // An inverting table with an entry for each 16-bit sample: 0 becomes 65535 and 1000 becomes
  // 64535.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(65535 - i);
  const farnu::ChannelLuts luts{{table, table, table}, 65535};
  // The planes are allocated once and overwritten on each pass, so the time holds no allocation of
  // output.
  std::vector<std::uint16_t> r(pixels), g(pixels), b(pixels);
  tbb::task_arena one(1);
  for (auto _ : state) {
    one.execute([&] { farnu::split_rgb_through_luts(samples, luts, r, g, b); });
    benchmark::DoNotOptimize(r.data());
  }
  // Items are pixels, not samples: 12 million per pass, each with three samples.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}
BENCHMARK(BM_SplitRgbThroughLutsOneCore)->Unit(benchmark::kMillisecond);

void BM_RenderDisplayPixelsOneCore(benchmark::State& state) {
  const std::size_t pixels = 4096 * 2730;
  std::vector<std::int32_t> samples(3 * pixels);
  // Gives -2000 to 67999, past both ends of the 16-bit range. The cast comes before the
  // subtraction, since an unsigned remainder below 2000 would wrap instead of going negative.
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
  // Bytes per pixel, 3 or 4; the input grows with it while the three output planes keep their
  // size.
  const unsigned n = static_cast<unsigned>(state.range(0));
  const std::size_t pixels = 4000 * 3000;
  base::Bytes data(n * pixels);
  // The shifted term moves the pattern on by one every 512 bytes; i * 131 alone would repeat every
  // 256.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  farnu::ByteTable table{};
  // Multiplying by 257 stretches a byte over the full 16-bit range: 128 becomes 32896 and 255
  // becomes 65535.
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
