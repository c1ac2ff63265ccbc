// The camera raw reader: unpacking 12-bit strips (on the pool and on one thread),
// and a 24-megapixel DNG read straight from its strip and through libraw.

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "hespur/camera_raw.hpp"
#include "hespur/raw_import.hpp"
#include "hespur/tests/tiff_writer.hpp"
#include "hespur/unpack.hpp"

namespace {

constexpr std::uint64_t kWidth = 6000, kHeight = 4000;  // 24 MP

// Made on the first call and kept for the rest of the program, so both thread settings unpack the
// same bytes. 24,000,000 samples of 12 bits take 36,000,000 bytes.
const base::Bytes& packed_12() {
  static const base::Bytes bytes = [] {
    base::Bytes b(kWidth * kHeight * 12 / 8);
    std::mt19937 rng(7);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  }();
  return bytes;
}

void BM_Unpack12(benchmark::State& state) {
  const auto& bytes = packed_12();
  // One closure serves both settings, so the arena is the only difference between them.
  const auto run = [&] {
    auto samples = hespur::unpack_msb_first(bytes, 12, kWidth * kHeight);
    benchmark::DoNotOptimize(samples.data());
  };
  // An argument of 0 lets TBB choose the number of threads; another value is the limit itself.
  // Parallel work started inside execute() stays within it.
  tbb::task_arena arena(static_cast<int>(state.range(0)) == 0 ? tbb::task_arena::automatic
                                                               : static_cast<int>(state.range(0)));
  for (auto _ : state) arena.execute(run);
  // Counts packed input bytes, not the larger 16-bit output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetLabel(state.range(0) == 0 ? "pool" : "1 thread");
}
BENCHMARK(BM_Unpack12)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 24 MP 16-bit DNG in `strips` strips, removed when dropped.
struct DngFile {
  std::filesystem::path path;
  explicit DngFile(std::uint32_t strips);
  ~DngFile() { std::filesystem::remove(path); }
};

// The strip count is part of the file name, so files with different counts do not collide. Two
// objects with the same count must not be alive together, since they share one path and the first
// to go removes it.
DngFile::DngFile(std::uint32_t strips)
    : path(std::filesystem::temp_directory_path() / ("hespur-bench-" + std::to_string(strips) + ".dng")) {
  {
    hespur::testing::DngSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.strips = strips;
    spec.samples.resize(kWidth * kHeight);
    for (std::size_t i = 0; i < spec.samples.size(); ++i) spec.samples[i] = static_cast<std::uint16_t>(i * 2654435761u >> 18);
    const auto bytes = hespur::testing::make_dng(spec);
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the constructor returns and a reader sees all of it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
}

void BM_ReadDng24MP(benchmark::State& state) {
  // Written once before the loop and removed when the function returns, so only reading is timed.
  const DngFile file(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    auto raw = hespur::read_camera_raw(file.path);
    if (!raw) state.SkipWithError("the DNG did not read");
    benchmark::DoNotOptimize(raw);
  }
  // 48,000,000 bytes of samples, whatever the strip count, so the two routes can be compared by
  // rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kWidth * kHeight * 2));
  state.SetLabel(state.range(0) == 1 ? "one strip: direct" : "many strips: libraw");
}
BENCHMARK(BM_ReadDng24MP)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read, the tag walk and the samples packed at their 14 significant bits.
void BM_ImportDng24MP(benchmark::State& state) {
  // A single strip, as in the first case of BM_ReadDng24MP. The byte count is the same too, so the
  // difference is what the import adds to the read.
  const DngFile file(1);
  for (auto _ : state) {
    auto doc = hespur::import_camera_raw(file.path);
    // The import can succeed with another kind of result, so success alone is not enough: it must
    // hold a visual document.
    if (!doc || !std::holds_alternative<qxd::VisualDocument>(*doc)) state.SkipWithError("the DNG did not import");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kWidth * kHeight * 2));
}
BENCHMARK(BM_ImportDng24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// What the output buffer alone costs (zeroed 16-bit samples of 24 MP).
void BM_SampleBuffer24MP(benchmark::State& state) {
  // The vector sets each sample to zero, so 48,000,000 bytes are allocated and written per pass.
  // That is a floor for a reader that returns a new buffer of this kind.
  for (auto _ : state) {
    std::vector<std::uint16_t> samples(kWidth * kHeight);
    benchmark::DoNotOptimize(samples.data());
  }
  // Uses the 36,000,000 packed bytes of BM_Unpack12 and not the buffer's own size, so the two
  // rates can be read side by side.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kWidth * kHeight * 12 / 8));
}
BENCHMARK(BM_SampleBuffer24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
