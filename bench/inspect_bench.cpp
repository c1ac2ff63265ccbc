// Speed of the document inspector: a megabyte document of ten thousand values,
// and a document holding one 100 MB byte value, whose report stays bounded and
// whose run is dominated by the rolling-hash verification. The latter is read
// from a file as qorvat-inspect reads it and set beside BLAKE3 over the same
// bytes, in process and by Debian's b3sum when it is installed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/inspect/inspect.hpp"

extern char** environ;

namespace {

// Ten sections of a thousand fields: texts, numbers, times and hashes, about 1 MB.
const base::Bytes& megabyte_document() {
  static const base::Bytes doc = [] {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    for (int s = 0; s < 10; ++s) {
      qxd::QxdSection section("part" + std::to_string(s));
      for (int f = 0; f < 1000; ++f) {
        const std::string name = "field" + std::to_string(f);
        switch (f % 5) {
          case 0: section.add_value(name, qxd::QxdType::x(std::string(150, static_cast<char>('a' + f % 26)) + " \xC3\xA9t\xC3\xA9")); break;
          case 1: section.add_value(name, qxd::QxdType::a(std::string(200, 'b'))); break;
          case 2: section.add_value(name, qxd::QxdType::bytes(qxd::Kind::hs, base::Bytes(96, static_cast<std::uint8_t>(f)))); break;
          case 3: section.add_value(name, qxd::QxdType::i(-f * 1000003ll)); break;
          default: section.add_value(name, qxd::QxdType::e(qxd::OrvenTime::e6(f * 1'420'407'826ll * 1000))); break;
        }
      }
      b.add_section(std::move(section));
    }
    return b.build().value();
  }();
  return doc;
}

void BM_InspectMegabyteOfTenThousandValues(benchmark::State& state) {
  const base::Bytes& doc = megabyte_document();
  std::size_t report = 0;
  for (auto _ : state) {
    auto text = qxd::inspect_document(doc);
    report = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["document_bytes"] = static_cast<double>(doc.size());
  state.counters["report_bytes"] = static_cast<double>(report);
}
BENCHMARK(BM_InspectMegabyteOfTenThousandValues)->Unit(benchmark::kMillisecond);

constexpr std::size_t kLargeValue = 100'000'000;

// The 100 MB document, written once to a file under TMPDIR and removed at exit.
const std::filesystem::path& large_document_file() {
  struct File {
    std::filesystem::path path;
    File() {
      const char* tmp = std::getenv("TMPDIR");
      path = std::filesystem::path(tmp ? tmp : "/tmp") / ("qorvat-inspect-bench-" + std::to_string(::getpid()) + ".qxd");
      base::Bytes value(kLargeValue);
      for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
      qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
      b.add_section_fields("blob", {{"data", qxd::QxdType::v('z', std::move(value))}});
      const base::Bytes doc = b.build().value();
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
    }
    ~File() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  };
  static const File file;
  return file.path;
}

base::Bytes read_with_read(const std::filesystem::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  base::Bytes bytes(std::filesystem::file_size(p));
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(at);
  return bytes;
}

// Read from its file and inspected, as the program does.
void BM_InspectFileHoldingOne100MBValue(benchmark::State& state) {
  const std::filesystem::path& path = large_document_file();
  std::size_t report = 0;
  for (auto _ : state) {
    const base::Bytes doc = read_with_read(path);
    auto text = qxd::inspect_document(doc);
    report = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["report_bytes"] = static_cast<double>(report);
}
BENCHMARK(BM_InspectFileHoldingOne100MBValue)->Unit(benchmark::kMillisecond)->UseRealTime();

// BLAKE3 of the same file's bytes, read the same way, on this thread.
void BM_Blake3FileHolding100MB(benchmark::State& state) {
  const std::filesystem::path& path = large_document_file();
  for (auto _ : state) {
    const base::Bytes doc = read_with_read(path);
    benchmark::DoNotOptimize(primitives::blake3(doc));
  }
}
BENCHMARK(BM_Blake3FileHolding100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Debian's b3sum over the file (its default: memory-mapped, on every core; and
// --no-mmap, one thread). Skipped when b3sum is not installed.
void BM_B3sumFileHolding100MB(benchmark::State& state) {
  const std::filesystem::path& path = large_document_file();
  const bool one_thread = state.range(0) == 1;
  std::string program = "/usr/bin/b3sum", no_mmap = "--no-mmap", file = path.string();
  if (!std::filesystem::exists(program)) {
    state.SkipWithError("b3sum is not installed (scripts/setup.sh --bench)");
    return;
  }
  std::vector<char*> argv = {program.data()};
  if (one_thread) argv.push_back(no_mmap.data());
  argv.push_back(file.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("b3sum did not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_B3sumFileHolding100MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
