// Log speed: one buffered record, parsing and trimming a full-size log file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/clock.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"

namespace {

namespace fs = std::filesystem;
using logging::LogSink;
using logging::LogValue;

// The process id keeps two runs at once from sharing a folder, and the name keeps the benchmarks
// of one run apart. A folder that already exists is accepted as it is, so each caller removes its
// own when done.
fs::path bench_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("qorvat-logging-bench-" + std::to_string(::getpid()) + "-" + name);
  fs::create_directories(dir);
  return dir;
}

// The returned function holds its own copy of the path, so the sink may call it after the argument
// is gone.
LogSink::FolderFn folder_of(const fs::path& dir) {
  return [dir]() -> std::expected<fs::path, std::string> { return dir; };
}

// A file that cannot be opened gives empty bytes, not an error.
base::Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return base::Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const base::Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void log_typical(LogSink& sink, std::uint64_t i) {
  const LogValue values[] = {LogValue::of_unsigned(i), LogValue::of_text("peer 7f3a91"),
                             LogValue::of_signed(-12)};
  sink.record(logging::Level::info, "CHAT: sent {} bytes to {} (skew {})", values);
}

// A log file just under the trim size, written by the sink itself.
const base::Bytes& full_log() {
  // Filled on the first call and then shared by the parse and trim benchmarks, so the cost of
  // writing the log is paid once per process.
  static const base::Bytes bytes = [] {
    fs::path dir = bench_dir("fill");
    base::Bytes out;
    {
      LogSink sink(base::system_clock(), folder_of(dir));
      // The loop stops at the first record that reaches the mark, so the file passes it by less
      // than one record and the 64 KiB margin keeps it below the trim size.
      for (std::uint64_t i = 0; sink.size() < LogSink::kTrimAbove - 65536; ++i) log_typical(sink, i);
      // Records are buffered, so the file is complete only after this flush.
      sink.flush();
      out = read_file(dir / logging::kLogFileName);
    }
    fs::remove_all(dir);
    return out;
  }();
  return bytes;
}

void BM_LogRecordBuffered(benchmark::State& state) {
  fs::path dir = bench_dir("record");
  {
    // The inner scope destroys the sink before its folder is removed.
    LogSink sink(base::system_clock(), folder_of(dir));
    std::uint64_t i = 0;
    for (auto _ : state) {
      log_typical(sink, ++i);
      // Emptying the file with the timer stopped, long before it reaches the trim size, keeps
      // trims out of the cost of a record.
      if (sink.file_length() > LogSink::kTrimKeep) {
        state.PauseTiming();
        sink.clear();
        state.ResumeTiming();
      }
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_LogRecordBuffered);

void BM_ParseLog16MiB(benchmark::State& state) {
  const base::Bytes& log = full_log();
  for (auto _ : state) {
    auto parsed = logging::parse_log_records(log);
    benchmark::DoNotOptimize(parsed.entries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_ParseLog16MiB)->Unit(benchmark::kMillisecond);

// A file just past 16 MiB trimmed to its last 8 MiB.
void BM_Trim16MiB(benchmark::State& state) {
  // A copy, because the shared log is const and this one has to grow past the limit.
  base::Bytes content = full_log();
  auto first = logging::parse_log_records(content).entries;
  for (std::size_t i = 0; content.size() <= LogSink::kTrimAbove; ++i) {
    content.insert(content.end(), first[i].raw.begin(), first[i].raw.end());
  }
  fs::path dir = bench_dir("trim");
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass trims the file, so the next needs the full content written back.
    write_file(dir / logging::kLogFileName, content);
    {
      LogSink sink(base::system_clock(), folder_of(dir));
      state.ResumeTiming();
      sink.flush();  // opening finds the file past 16 MiB; the first write trims it
      log_typical(sink, 1);
      sink.flush();
      // Stopping here leaves the sink's destructor, run at the closing brace, out of the
      // measurement.
      state.PauseTiming();
    }
    // The timer must be running again when an iteration ends, since the next one starts by pausing
    // it.
    state.ResumeTiming();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Trim16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
