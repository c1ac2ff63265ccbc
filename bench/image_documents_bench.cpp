// Speed of the clock reading, the spectral image reader and the preview reader.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "qorvat/avatar/image_preview.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/spectral_image/spectral_image.hpp"
#include "qxd/tensor_unpack.hpp"
#include "qxd/visual/plane_section.hpp"
#include "src/avatar/tests/av1_stills.hpp"

namespace {

void BM_OrvenTimeNow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qxd::OrvenTime::now());
}
BENCHMARK(BM_OrvenTimeNow);

// The wall clock read alone, for comparison.
void BM_ClockGettimeRealtime(benchmark::State& state) {
  timespec ts{};
  for (auto _ : state) {
    clock_gettime(CLOCK_REALTIME, &ts);
    benchmark::DoNotOptimize(ts);
  }
}
BENCHMARK(BM_ClockGettimeRealtime);

// A mosaic of 6000 x 4000 samples at 16 bits (48 MB of samples).
base::Bytes spectral_24mp() {
  constexpr std::uint64_t width = 6000, height = 4000;
  // Two bytes a sample: 6000 * 4000 * 2 is 48,000,000, which must equal what the shape and bit
  // depth of the samples field below call for.
  base::Bytes data(width * height * 2);
  // A fixed start value gives the same bytes on every run, so timings of separate runs compare
  // like with like.
  std::uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
    // periods.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  // The field values have to agree with each other: one channel means one black and one white
  // level, and a sample shape that starts with 1, followed by rows and then columns.
  b.add_section_fields("spectral_image",
                       {{"width", qxd::QxdType::u(width)},
                        {"height", qxd::QxdType::u(height)},
                        {"channel_count", qxd::QxdType::u(1)},
                        {"black", qxd::QxdType::tensor(qxd::Tensor({1}, std::vector<float>{0}))},
                        {"white", qxd::QxdType::tensor(qxd::Tensor({1}, std::vector<float>{65535}))},
                        {"channel_names", qxd::QxdType::a("raw")},
                        {"layout", qxd::QxdType::a("mosaic")},
                        {"cfa", qxd::QxdType::tensor(qxd::Tensor({2, 2}, std::vector<std::uint8_t>{0, 1, 1, 2}))},
                        {"samples", qxd::QxdType::p(qxd::BitPackedTensor{16, {1, height, width}, std::move(data)})}});
  return b.build().value();
}

void BM_ParseSpectralImage24MP(benchmark::State& state) {
  const base::Bytes doc = spectral_24mp();
  for (auto _ : state) {
    auto image = qxd::parse_spectral_image(doc);
    if (!image) state.SkipWithError(image.error().display().c_str());
    benchmark::DoNotOptimize(image->samples.data.data());
  }
  // The rate counts the whole document, fields included, just as the copy benchmark below does, so
  // the two figures can be set side by side.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseSpectralImage24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// One copy of the same bytes into a fresh buffer, for comparison.
void BM_CopySpectralImage24MP(benchmark::State& state) {
  const base::Bytes doc = spectral_24mp();
  for (auto _ : state) {
    // The buffer is allocated inside the loop, so its allocation counts in the time along with the
    // memcpy.
    base::Bytes copy(doc.size());
    std::memcpy(copy.data(), doc.data(), doc.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_CopySpectralImage24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 512 x 384 preview as the attachment code writes it (lossy AV1). With
// QORVAT_BENCH_AV1_OUT set, the bitstream is also written there, 100 times over,
// for Debian's dav1d tool to decode beside this.
base::Bytes preview_512x384() {
  using namespace qorvat::avatar::testing;
  // Encoding happens here, once per call and ahead of the caller's timed loop, so the benchmark
  // measures reading alone.
  const base::Bytes av1 = encode_av1_still(gradient_picture(512, 384));
  if (const char* out = std::getenv("QORVAT_BENCH_AV1_OUT")) {
    std::ofstream f(out, std::ios::binary);
    for (int i = 0; i < 100; ++i) f.write(reinterpret_cast<const char*>(av1.data()), static_cast<std::streamsize>(av1.size()));
  }
  qxd::QxdBuilder b;
  b.add_section_fields("image", {{"pixels", qxd::QxdType::v('a', av1)}});
  return b.build().value();
}

void BM_ReadImagePreview512x384(benchmark::State& state) {
  const base::Bytes doc = preview_512x384();
  for (auto _ : state) {
    auto preview = qorvat::avatar::read_image_preview(doc);
    if (!preview || !*preview) state.SkipWithError("no preview");
    benchmark::DoNotOptimize((*preview)->pixels.data());
  }
}
BENCHMARK(BM_ReadImagePreview512x384)->Unit(benchmark::kMicrosecond);

// Returns n repeatable samples, each below 2^depth. Depth must be at most 16, as a wider value
// would be cut by the cast to 16 bits.
std::vector<std::uint16_t> random_samples(std::size_t n, unsigned depth) {
  std::vector<std::uint16_t> out(n);
  std::uint32_t x = 99;
  for (auto& s : out) {
    x = x * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24 better mixed ones, of which the lowest `depth` are kept.
    // The first x is 1178692198, and shifted it is 4604266, which gives 16746 at depth 16, 362 at
    // depth 14 and 106 at depth 8.
    s = static_cast<std::uint16_t>((x >> 8) & ((1u << depth) - 1));
  }
  return out;
}

// 24 million samples at 14, 16 and 8 bits, on one core (the pool is used when
// the benchmark is run with more).
void BM_UnpackU16(benchmark::State& state) {
  const auto depth = static_cast<std::uint8_t>(state.range(0));
  const std::size_t n = 24'000'000;
  // Packing is done before the loop, so only the unpacking is timed. At 14 bits a sample does not
  // fill whole bytes, unlike at 16 and 8.
  const qxd::BitPackedTensor t = qxd::BitPackedTensor::from_u16_samples({n}, depth, random_samples(n, depth));
  for (auto _ : state) {
    auto samples = qxd::unpack_u16(t);
    benchmark::DoNotOptimize(samples->data());
  }
  // Items are samples, not bytes, so the rates at the three depths compare directly although the
  // packed data differs in size.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
// Real time is used because work done on pool threads would not show in the CPU time of the main
// thread.
BENCHMARK(BM_UnpackU16)->Arg(14)->Arg(16)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackU16(benchmark::State& state) {
  const auto depth = static_cast<std::uint8_t>(state.range(0));
  const std::size_t n = 24'000'000;
  // The same unpacked samples serve every iteration, so their generation stays out of the packing
  // time.
  const auto samples = random_samples(n, depth);
  for (auto _ : state) {
    auto t = qxd::BitPackedTensor::from_u16_samples({n}, depth, samples);
    benchmark::DoNotOptimize(t.data.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_PackU16)->Arg(14)->Arg(16)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plane of 30 million 16-bit samples (60 MB).
std::vector<qxd::QxdField> plane_fields_60mb() {
  const std::uint64_t width = 6000, height = 5000;
  // Both bytes of a sample are 0x5A, so each one reads 0x5A5A, or 23130, in either byte order and
  // lies between the black level 0 and the white level 65535.
  base::Bytes data(width * height * 2, 0x5A);
  // The fields are handed over as a list, with no document built around them, so the timing leaves
  // out finding and decoding a section. The shape here is rows by columns, without the leading
  // channel axis that the spectral image has.
  return {qxd::QxdField{"channel_count", {qxd::QxdType::u(1)}},
          qxd::QxdField{"channel_names", {qxd::QxdType::a("raw")}},
          qxd::QxdField{"layout", {qxd::QxdType::a("planar")}},
          qxd::QxdField{"width", {qxd::QxdType::u(width)}},
          qxd::QxdField{"height", {qxd::QxdType::u(height)}},
          qxd::QxdField{"black", {qxd::QxdType::tensor(qxd::Tensor({1}, std::vector<float>{0}))}},
          qxd::QxdField{"white", {qxd::QxdType::tensor(qxd::Tensor({1}, std::vector<float>{65535}))}},
          qxd::QxdField{"samples", {qxd::QxdType::p(qxd::BitPackedTensor{16, {height, width}, std::move(data)})}}};
}

void BM_ParsePlaneSection60MB(benchmark::State& state) {
  const auto fields = plane_fields_60mb();
  for (auto _ : state) {
    auto plane = qxd::parse_plane_section("b0", "s0", "sensor", fields);
    if (!plane) state.SkipWithError(plane.error().display().c_str());
    benchmark::DoNotOptimize(&plane->samples);
  }
  // 6000 * 5000 samples of 2 bytes make the 60,000,000 counted here. Change this figure together
  // with the plane's size, or the rate will be wrong.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 60'000'000));
}
BENCHMARK(BM_ParsePlaneSection60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the plane parse: one allocation and one memcpy of as many bytes as the plane's
// samples, reported as the same kind of rate.
void BM_Copy60MB(benchmark::State& state) {
  const base::Bytes from(60'000'000, 0x5A);
  for (auto _ : state) {
    base::Bytes copy(from.size());
    std::memcpy(copy.data(), from.data(), from.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}
BENCHMARK(BM_Copy60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
