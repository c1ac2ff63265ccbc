// Speed of the image-document writer and of header sniffing.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qxd/container/generation_header.hpp"
#include "qxd/container/sniff.hpp"
#include "qxd/visual/writer.hpp"

namespace {

// One sensor plane of 6000 x 4000 samples at 16 bits.
qxd::VisualDocument large_plane_document() {
  constexpr std::uint64_t width = 6000, height = 4000;
  qxd::VisualDocument d;
  // The track's name has to agree with name_a of the plane below, which ties the plane to it.
  d.tracks = {{"b0", "", "", 1, qxd::TrackKind::beam, qxd::TrackRole::capture}};
  qxd::VisualPlane p;
  p.name_a = "b0";
  p.name_b = "s0";
  p.name_c = "sensor";
  p.width = width;
  p.height = height;
  p.channels = {{"raw", std::nullopt}};
  // Black and white have one value for the single channel and span the full 16-bit range, 0 to
  // 65535.
  p.black = {0.0f};
  p.white = {65535.0f};
  // A 2 x 2 tile needs four entries; here 1 appears twice, on one diagonal.
  p.cfa = qxd::CfaPattern{{2, 2}, {0, 1, 1, 2}};
  p.depth = 16;
  // 6000 x 4000 samples of two bytes are 48,000,000 bytes.
  base::Bytes data(width * height * 2);
  std::uint32_t x = 12345;
  for (auto& b : data) {
    // A linear congruential step that wraps at 32 bits. The top byte is used because the low bits
    // of such a generator repeat after short periods.
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  // The shape is rows first, so height comes before width. The width of 16 bits agrees with the
  // depth above and with the two bytes a sample.
  p.samples = qxd::BitPackedTensor{16, {height, width}, std::move(data)};
  d.planes.push_back(std::move(p));
  return d;
}

void BM_WriteVisualSections24MP(benchmark::State& state) {
  qxd::VisualDocument d = large_plane_document();
  // A reference into the document, not a copy, used for its size; std::get throws if the plane
  // holds its samples in another form.
  const auto& samples = std::get<qxd::BitPackedTensor>(d.planes[0].samples);
  for (auto _ : state) {
    auto bytes = qxd::write_visual_sections(d);
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    benchmark::DoNotOptimize(bytes->data());
  }
  // Counts the 48,000,000 sample bytes, not the slightly larger output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.data.size()));
}
BENCHMARK(BM_WriteVisualSections24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The section lists alone (the samples copied into their value once).
void BM_VisualSections24MP(benchmark::State& state) {
  qxd::VisualDocument d = large_plane_document();
  // Same document and same byte count as in BM_WriteVisualSections24MP, so the gap between the two
  // times is the cost of turning the section lists into bytes.
  const auto& samples = std::get<qxd::BitPackedTensor>(d.planes[0].samples);
  for (auto _ : state) {
    auto sections = qxd::visual_sections(d);
    benchmark::DoNotOptimize(sections->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.data.size()));
}
BENCHMARK(BM_VisualSections24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file holding a 4 KiB body and then a generation header at offset 4096.
void BM_SniffHeader(benchmark::State& state) {
  std::vector<qxd::CarriedEntry> entries;
  for (int i = 0; i < 12; ++i) {
    // The second number steps by 4096, the same as the third, so the entries follow one another
    // without overlap: 100, 4196, 8292 and so on up to 45,156.
    entries.push_back(qxd::CarriedEntry{"plane.b0.s" + std::to_string(i) + ".sensor", 100u + 4096u * i, 4096, 20,
                                    std::nullopt, std::nullopt, std::nullopt, {}});
  }
  qxd::GenerationLabels labels{1, 4096, 0, {}, "bench", "append"};
  std::uint64_t length = 0;
  base::Bytes header;
  // The header contains its own length, so it is encoded again until the length put in equals the
  // length that comes out. Leaving earlier would give a header that states a wrong end.
  for (;;) {
    header = qxd::encode_document_header(std::nullopt, labels, entries, {}, length, 4096 + length + 16);
    if (header.size() == length) break;
    length = header.size();
  }
  std::string path = (std::filesystem::temp_directory_path() / ("qxd_sniff_bench_" + std::to_string(::getpid()))).string();
  {
    // The inner block closes the stream, which flushes it; the file is opened for reading only
    // after that.
    std::ofstream out(path, std::ios::binary);
    // The body's size is the header's offset, so this 4096 has to agree with the one in the
    // labels, the encoding and the sniff call.
    std::string body(4096, 'x');
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  }
  auto file = qxd::PosixFile::open_read(path);
  // Removed after opening, as the open file stays readable without its name, and before the check,
  // so that nothing is left behind if opening failed.
  std::filesystem::remove(path);
  if (!file) {
    state.SkipWithError(file.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto r = qxd::sniff_qxd_header(*file, 4096);
    if (!r) state.SkipWithError(r.error().text.c_str());
    benchmark::DoNotOptimize(r->header_end);
  }
}
BENCHMARK(BM_SniffHeader)->Unit(benchmark::kMicrosecond);

}  // namespace
