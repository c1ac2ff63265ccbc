// Pixel conversion of import and export: 8-bit RGB to linear planes, rendered RGB
// to sRGB bytes, and a whole 24-megapixel JPEG import beside libjpeg-turbo's own
// decode of the same file (what djpeg does); the import pipeline from a file on
// disk for that JPEG and for a 16-bit TIFF. Rates are pixels per second.

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "farnu/convert.hpp"
#include "farnu/convert_document.hpp"
#include "farnu/import.hpp"
#include "farnu/photo_sources.hpp"
#include "farnu/tests/visual_documents.hpp"
#include "jpeg_memory.hpp"
#include "qxd/visual/writer.hpp"

namespace {

constexpr int kW = 6000, kH = 4000;  // 24 MP

base::Bytes rgb_image(int w, int h) {
  base::Bytes px(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
  return px;
}

const base::Bytes& jpeg_24mp() {
  static const base::Bytes file = [] {
    const base::Bytes px = rgb_image(kW, kH);
    const std::vector<std::uint8_t> encoded = qorvat::bench::encode_rgb_jpeg(px, kW, kH, 90, false);
    return base::Bytes(encoded.begin(), encoded.end());
  }();
  return file;
}

void BM_LineariseRgb8(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  const base::Bytes px = rgb_image(kW, kH);
  for (auto _ : state) {
    auto out = farnu::linearise_rgb8(px, 3, std::size_t(kW) * kH, std::nullopt, "jpeg_assumed_srgb");
    benchmark::DoNotOptimize(out.planes.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_LineariseRgb8)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeSrgb8Rows(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  std::vector<std::int32_t> samples(std::size_t(kW) * kH * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int32_t>((i * 40503) % 70000) - 2000;
  std::vector<std::uint8_t> out(samples.size());
  const farnu::Mat3 m = {1.2f, -0.1f, -0.1f, -0.05f, 1.1f, -0.05f, 0.0f, -0.1f, 1.1f};
  for (auto _ : state) {
    auto ok = farnu::encode_srgb8_rows(out, samples, kW, 1.0f / 65535.0f, m, true);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_EncodeSrgb8Rows)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegImport24Mp(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  const base::Bytes& file = jpeg_24mp();
  for (auto _ : state) {
    auto doc = farnu::decode_jpeg_photo(file);
    if (!doc) state.SkipWithError(doc.error().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_JpegImport24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// libjpeg-turbo alone decoding the same file to RGB, as djpeg does.
void BM_LibjpegDecode24Mp(benchmark::State& state) {
  const base::Bytes& file = jpeg_24mp();
  std::vector<std::uint8_t> rgb;
  for (auto _ : state) {
    qorvat::bench::decode_rgb_jpeg(file, 1, rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_LibjpegDecode24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of this process for the files the pipeline reads, removed at exit.
const std::filesystem::path& bench_folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("farnu-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] { std::filesystem::remove_all(bench_folder()); });
    return d;
  }();
  return dir;
}

void BM_ImportJpegFile24Mp(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  const auto path = bench_folder() / "24mp.jpg";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const base::Bytes& file = jpeg_24mp();
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  for (auto _ : state) {
    auto image = farnu::import_image_document(path);
    if (!image) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ImportJpegFile24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 16-bit RGB TIFF made by ImageMagick, read by libtiff, through its curves.
void BM_ImportTiffFile24Mp(benchmark::State& state) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 8);
  const auto path = bench_folder() / "24mp.tif";
  const std::string make = "convert -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                           " gradient:red-blue -depth 16 '" + path.string() + "' >/dev/null 2>&1";
  if (!std::filesystem::exists(path) && std::system(make.c_str()) != 0) {
    state.SkipWithError("ImageMagick's convert could not make the TIFF");
    return;
  }
  for (auto _ : state) {
    auto image = farnu::import_image_document(path);
    if (!image) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ImportTiffFile24Mp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document of one 6000 × 5600 mosaic at 12 bits (50 MB of samples) with its
// default view, converted onto itself: one more generation with a turn and an
// exposure. The file is cut back to its first size between runs, so each run
// appends to the same document.
void BM_ConvertDocumentInPlace50Mb(benchmark::State& state) {
  constexpr std::uint64_t w = 6000, h = 5600;
  qxd::VisualDocument doc;
  doc.title = "Bench";
  doc.default_view = "view.main";
  qxd::VisualPlane plane = farnu::testing::mosaic("raw", qxd::Shape64{1, h, w});
  plane.width = w;
  plane.height = h;
  doc.planes = {std::move(plane)};
  doc.graphs = {farnu::testing::graph("main", {})};
  doc.views = {farnu::testing::view("main", "main")};
  auto bytes = qxd::write_visual_sections(doc);
  if (!bytes) {
    state.SkipWithError(bytes.error().c_str());
    return;
  }
  const auto path = bench_folder() / "50mb.qxd";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  }
  const std::uintmax_t size = std::filesystem::file_size(path);
  const std::vector<farnu::ViewOp> edits = {farnu::ViewOp{"exposure", qxd::IdtClass::creative, {0.5f}}};
  for (auto _ : state) {
    auto written = farnu::convert_to_qxd_document(path, path, 6, edits);
    if (!written) state.SkipWithError(written.error().c_str());
    state.PauseTiming();
    std::filesystem::resize_file(path, size);
    state.ResumeTiming();
  }
  state.counters["file_mb"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_ConvertDocumentInPlace50Mb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
