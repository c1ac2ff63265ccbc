// Speed of the image container: locating the newest generation through the
// trailer of a large file, the resynchronisation scan, the walk's hashing of
// earlier headers, and building a generation of large new sections.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/container/generation_writer.hpp"
#include "qxd/container/generations.hpp"

namespace {

// Built without a creation time, so the bytes do not depend on when the benchmark runs. The file,
// scan and chain benchmarks place it at offset 0.
base::Bytes first_document() {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.add_section_fields("visual", {{"tracks", qxd::QxdType::a("b0")}});
  return b.build().value();
}

// The header states its own length and the offset where header and trailer end, and writing those
// numbers can change its length. So it is encoded again with the last length until the two agree.
// If, say, length 0 gives 180 bytes and 180 gives 181, a third pass with 181 must give 181 to be
// returned. The 16 is the room for what add_trailer() appends.
base::Bytes settled_header(const qxd::GenerationLabels& labels, std::span<const qxd::CarriedEntry> entries,
                           std::uint64_t at) {
  std::uint64_t length = 0;
  for (;;) {
    base::Bytes h = qxd::encode_document_header(std::nullopt, labels, entries, {}, length, at + length + 16);
    // Returned only when the length written inside is the real one; a header from an earlier pass
    // would state a wrong end.
    if (h.size() == length) return h;
    length = h.size();
  }
}

// The trailer is the magic followed by the header's offset as eight bytes, highest first: an
// offset of 0x0102 is written as six zero bytes, then 01 and 02. It has to go directly after the
// header that starts at that offset.
void add_trailer(base::Bytes& out, std::uint64_t at) {
  out.insert(out.end(), qxd::kTrailerMagic.begin(), qxd::kTrailerMagic.end());
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
}

// Serves positioned reads from a buffer it owns, so the writer benchmark needs no disk.
class MemoryFile final : public qxd::PositionedFile {
 public:
  explicit MemoryFile(base::Bytes bytes) : bytes_(std::move(bytes)) {}
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const override {
    // A read at or past the end gives zero bytes and no error. The test also keeps the subtraction
    // below from wrapping.
    if (offset >= bytes_.size()) return 0;
    // Reads near the end are short: with 100 bytes held, asking for 32 at offset 90 returns 10.
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  base::Bytes bytes_;
};

// A sparse file of 1 GB: the first document, a hole, then a generation header
// and its trailer at the end.
void BM_LocateThroughTrailer1GB(benchmark::State& state) {
  constexpr std::uint64_t kSize = 1ull << 30;
  const base::Bytes first = first_document();
  qxd::GenerationLabels labels{1, first.size(), 0, {}, "bench", "append"};
  std::uint64_t at = 0;
  base::Bytes header;
  // The header must end 16 bytes before the end of the file, but its size can depend on the offset
  // encoded in it. The loop therefore encodes for a guessed offset, works out where a header of
  // that size has to start, and repeats until both match. A header of 150 bytes would start at
  // 1,073,741,824 - 16 - 150 = 1,073,741,658.
  for (std::uint64_t guess = kSize - 200;;) {
    header = settled_header(labels, {}, guess);
    at = kSize - 16 - header.size();
    if (at == guess) break;
    guess = at;
  }
  // Added after the loop, since header.size() there must not include the trailer.
  add_trailer(header, at);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qxd_locate_bench_" + std::to_string(::getpid()))).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Two small writes are enough: the gap between them becomes a hole that reads as zeros, and the
  // second write ends exactly at 1 GB, where the trailer is looked for.
  if (fd < 0 || ::pwrite(fd, first.data(), first.size(), 0) < 0 ||
      ::pwrite(fd, header.data(), header.size(), static_cast<off_t>(at)) < 0) {
    state.SkipWithError("cannot write the sparse file");
    return;
  }
  ::unlink(path.c_str());
  // The path is already unlinked, so the open descriptor alone keeps the file, and its space is
  // freed once that is closed.
  qxd::PosixFile file(fd);
  for (auto _ : state) {
    auto g = qxd::locate_newest_generation(qxd::ByteSource::file(file));
    // The offset is checked too, as a search that settled on the first document would otherwise be
    // timed as if it had used the trailer.
    if (!g || g->offset != at) state.SkipWithError("not found through the trailer");
    benchmark::DoNotOptimize(g->offset);
  }
}
BENCHMARK(BM_LocateThroughTrailer1GB)->Unit(benchmark::kMicrosecond);

// The first document, then 256 MB of noise and no trailer: the scan reads it all.
void BM_ResynchronisationScan(benchmark::State& state) {
  base::Bytes bytes = first_document();
  const std::size_t first = bytes.size();
  bytes.resize(first + (256u << 20));
  // A xorshift generator, whose state must not be zero because zero maps to itself. The fixed
  // start gives the same noise in each run.
  std::uint32_t x = 2463534242u;
  for (std::size_t i = first; i < bytes.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<std::uint8_t>(x);
  }
  // Made after the buffer has its final size and content, which then stay unchanged while the
  // source is in use.
  const qxd::ByteSource source = qxd::ByteSource::memory(bytes);
  for (auto _ : state) {
    auto g = qxd::locate_newest_generation(source);
    // Offset 0 is the right answer: the first document is the only generation, so another offset
    // means that noise was taken for a header.
    if (!g || g->offset != 0) state.SkipWithError("the scan accepted noise");
    benchmark::DoNotOptimize(g->offset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (bytes.size() - first)));
}
BENCHMARK(BM_ResynchronisationScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 generations whose headers each carry a 1 MiB label: the walk hashes them all.
struct LongChain {
  base::Bytes bytes;
  std::uint64_t newest = 0;
  // Sum of the lengths of the first document's header and those of generations 1 to 63. The newest
  // header is not in it, because no later generation holds its hash.
  std::uint64_t hashed = 0;
};

LongChain long_chain() {
  LongChain c;
  c.bytes = first_document();
  std::uint64_t prev = 0;
  std::uint64_t prev_len = qxd::QxdHeader::parse(c.bytes).value().header_length;
  // One entry whose only purpose is bulk: its text of 1,048,576 letters makes each header that
  // carries it just over 1 MiB.
  const std::vector<qxd::CarriedEntry> pad = {
      qxd::CarriedEntry{"pad", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, {qxd::QxdType::a(std::string(1u << 20, 'p'))}}};
  for (std::uint32_t gen = 1; gen <= 64; ++gen) {
    const std::uint64_t at = c.bytes.size();
    qxd::GenerationLabels l{gen, at, prev, {}, "bench", "append"};
    // Hashes the previous header alone, without its trailer. This has to come before prev and
    // prev_len move on to the new header below.
    l.prev_hash = primitives::blake3(base::ByteView(c.bytes).subspan(prev, prev_len));
    c.hashed += prev_len;
    const base::Bytes h = settled_header(l, pad, at);
    c.bytes.insert(c.bytes.end(), h.begin(), h.end());
    add_trailer(c.bytes, at);
    prev = at;
    prev_len = h.size();
  }
  c.newest = prev;
  return c;
}

void BM_WalkGenerations(benchmark::State& state) {
  const LongChain c = long_chain();
  const qxd::ByteSource source = qxd::ByteSource::memory(c.bytes);
  // Read once before the loop, so the timing covers the walk back from the newest header and not
  // the reading of it.
  const auto newest = qxd::read_generation_header(source, c.newest).value();
  for (auto _ : state) {
    auto end = qxd::walk_generations(source, newest);
    if (!end) state.SkipWithError(end.error().display().c_str());
    benchmark::DoNotOptimize(*end);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.hashed));
}
BENCHMARK(BM_WalkGenerations)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four sections of 25 MB of wrapped bytes each over a small document.
void BM_WriteVisualDocument100MB(benchmark::State& state) {
  // Declared before the container opened from it, so it is destroyed after it.
  const MemoryFile file(first_document());
  const auto container = qxd::open_container(file).value();
  qxd::GenerationRequest r;
  r.tool = "bench";
  r.action = "edit";
  for (int i = 0; i < 4; ++i) {
    qxd::QxdSection s("plane.b0.s" + std::to_string(i) + ".sensor");
    // Each section is filled with its own index, so no two hold the same bytes.
    s.add_value("samples", qxd::QxdType::v('b', base::Bytes(25'000'000, static_cast<std::uint8_t>(i))));
    r.sections.push_back({std::move(s), std::nullopt});
  }
  for (auto _ : state) {
    auto built = qxd::write_visual_document(r, container);
    if (!built) state.SkipWithError(built.error().display().c_str());
    benchmark::DoNotOptimize(built->bytes.data());
  }
  // Four times 25,000,000 sample bytes; names, headers and the first document are left out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 100'000'000));
}
BENCHMARK(BM_WriteVisualDocument100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
