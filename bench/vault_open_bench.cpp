// The device vault's opener on block files in a temporary folder (or in
// QORVAT_BENCH_DIR): opening a vault that holds 100,000 or 300,000 values of
// 100 bytes, written by the storage thread's write phase in batches of 1,000
// and closed normally, warm (the files in the page cache) and cold (their
// pages dropped first); rebuilding a deleted mirror or primary file of the
// 100,000-value vault at open, or while the program's open serves; and making
// a new vault in an empty folder.
// The opens are timed with their first lookup, both as an open that reads the
// whole index and as the program's, which reads it after.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "yelb/storage_thread.hpp"
#include "yelb/vault_files.hpp"
#include "yelb/vault_open.hpp"

namespace {
namespace fs = std::filesystem;

fs::path bench_root() {
  const char* dir = std::getenv("QORVAT_BENCH_DIR");
  return dir ? fs::path(dir) : fs::temp_directory_path();
}

// A folder holding the two vault files of one device id; removed when it goes.
struct VaultFolder {
  explicit VaultFolder(const char* tag) {
    folder = bench_root() / (std::string("vault-open-") + tag + "-" +
                             std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    yelb::DeviceIdBytes id;
    id.fill(0xB0);
    paths = *yelb::vault_paths(yelb::vault_path_token("qorvat", id));
  }
  ~VaultFolder() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  yelb::VaultPaths paths;
};

yelb::EntryKey value_key(std::uint64_t i) {
  yelb::EntryKey k{};
  std::mt19937_64 rng(i * 0x9E3779B97F4A7C15ull + 1);
  for (std::size_t j = 0; j < k.size(); j += 8) {
    const std::uint64_t w = rng();
    for (std::size_t b = 0; b < 8; ++b) k[j + b] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  return k;
}

constexpr std::uint64_t kBatch = 1000;

// Write phases of 1,000 puts each, then the vault is dropped (closed).
struct BulkWritten {
  explicit BulkWritten(std::uint64_t values) : f("bulk"), count(values) {
    auto opened = yelb::open_vault_engine(f.paths);
    if (!opened) std::abort();
    auto vault = yelb::engine_pass_vault(std::move(opened->vault));
    for (std::uint64_t first = 0; first < count; first += kBatch) {
      std::vector<yelb::VaultWrite> writes;
      for (std::uint64_t i = first; i < first + kBatch; ++i) {
        base::Bytes value(100, static_cast<std::uint8_t>(i));
        writes.push_back({value_key(i), std::move(value)});
      }
      if (!yelb::run_write_phase(*vault, writes, base::system_clock())) std::abort();
    }
  }
  VaultFolder f;
  std::uint64_t count;
};

// One vault per size, written once for every benchmark that opens it.
BulkWritten& bulk(std::uint64_t values) {
  static BulkWritten hundred(100000);
  if (values == 100000) return hundred;
  static BulkWritten three_hundred(300000);
  return three_hundred;
}

// Drops the pages of both vault files from the page cache (they were synced
// when written).
void drop_cached(const yelb::VaultPaths& paths) {
  for (const fs::path& file : {paths.primary_file, paths.mirror_file}) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The open, then the first lookup (a value in the middle of the writes).
// Arg 1 picks the open: 0 reads the whole index (live count checked), 1 is
// the program's, which reads the index below its top afterwards.
void open_and_check(BulkWritten& b, bool index_later) {
  auto opened = yelb::open_vault_engine(
      b.f.paths, index_later ? yelb::IndexRead::in_background : yelb::IndexRead::at_open);
  if (!opened || opened->values_lost != 0) std::abort();
  if (!index_later && opened->vault.live_count() < b.count) std::abort();
  const std::uint64_t probe = b.count / 2 + 17;
  auto got = opened->vault.lookup(value_key(probe));
  if (!got || !*got || (*got)->size() != 100) std::abort();
  benchmark::DoNotOptimize(opened);
}

void BM_OpenAfterBulkWrite(benchmark::State& state) {
  BulkWritten& b = bulk(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) open_and_check(b, state.range(1) == 1);
}
BENCHMARK(BM_OpenAfterBulkWrite)
    ->ArgsProduct({{100000, 300000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenColdAfterBulkWrite(benchmark::State& state) {
  BulkWritten& b = bulk(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    drop_cached(b.f.paths);
    state.ResumeTiming();
    open_and_check(b, state.range(1) == 1);
  }
}
BENCHMARK(BM_OpenColdAfterBulkWrite)
    ->ArgsProduct({{100000, 300000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// What the program's open leaves to the storage thread: reading the index
// below its top through, from cold files, in the thread's idle steps.
void BM_SettleColdAfterOpen(benchmark::State& state) {
  BulkWritten& b = bulk(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    drop_cached(b.f.paths);
    auto opened = yelb::open_vault_engine(b.f.paths, yelb::IndexRead::in_background);
    if (!opened) std::abort();
    state.ResumeTiming();
    for (;;) {
      auto step = opened->vault.settle(128, yelb::unix_time_secs());
      if (!step || (step->found && step->found->values_lost != 0)) std::abort();
      if (step->done) break;
    }
    if (opened->vault.live_count() < b.count) std::abort();
  }
}
BENCHMARK(BM_SettleColdAfterOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Copies `from` to a new file beside it as `dd bs=1M conv=fdatasync` does,
// then removes the copy; gives the seconds it took.
double dd_copy_seconds(const fs::path& from) {
  const fs::path to = from.string() + ".dd";
  const auto t0 = std::chrono::steady_clock::now();
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) std::abort();
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) std::abort();
    if (n == 0) break;
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
  }
  ::fdatasync(out);
  ::close(in);
  ::close(out);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fs::remove(to);
  return s;
}

// Deletes one file of the vault (the primary or the mirror) after timing dd's
// copy of the other; the seconds dd took.
double lose_file(BulkWritten& b, bool primary) {
  const double dd = dd_copy_seconds(primary ? b.f.paths.mirror_file : b.f.paths.primary_file);
  fs::remove(primary ? b.f.paths.primary_file : b.f.paths.mirror_file);
  return dd;
}

// The open that finds one file deleted and rebuilds it from the other (arg 0:
// the mirror, 1: the primary), beside a copy of the survivor as dd makes it.
// The survivor is in the page cache.
void BM_RestoreLostFile(benchmark::State& state) {
  BulkWritten& b = bulk(100000);
  const bool primary = state.range(0) == 1;
  double restore = 0, dd = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dd += lose_file(b, primary);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    auto opened = yelb::open_vault_engine(b.f.paths);
    if (!opened || !opened->mirror_diverged || opened->values_lost != 0) std::abort();
    restore += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(opened);
  }
  state.counters["restore_ms"] = restore * 1e3 / static_cast<double>(state.iterations());
  state.counters["dd_ms"] = dd * 1e3 / static_cast<double>(state.iterations());
  // The share of dd's speed the restore reaches (1: as fast as dd).
  state.counters["speed_vs_dd"] = dd / restore;
}
BENCHMARK(BM_RestoreLostFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The program's open of the same vault with one file deleted: it serves at
// once from the survivor (open_ms, with the first lookup), and the storage
// thread's steps read the index and rebuild the lost file while it serves
// (rebuild_ms, beside dd's copy of the survivor).
void BM_RestoreWhileServing(benchmark::State& state) {
  BulkWritten& b = bulk(100000);
  const bool primary = state.range(0) == 1;
  double open = 0, rebuild = 0, dd = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dd += lose_file(b, primary);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    auto opened = yelb::open_vault_engine(b.f.paths, yelb::IndexRead::in_background, {},
                                          yelb::Rebuild::while_serving);
    if (!opened || !opened->mirror_diverged || opened->values_lost != 0) std::abort();
    auto vault = yelb::engine_pass_vault(std::move(opened->vault));
    auto got = vault->lookup(value_key(b.count / 2 + 17));
    if (!got || !*got) std::abort();
    const auto t1 = std::chrono::steady_clock::now();
    for (;;) {
      auto done = vault->settle(128, yelb::unix_time_secs());
      if (!done) std::abort();
      if (*done) break;
    }
    for (;;) {
      auto done = vault->restore(256, yelb::unix_time_secs());
      if (!done) std::abort();
      if (*done) break;
    }
    const auto t2 = std::chrono::steady_clock::now();
    if (vault->degraded()) std::abort();
    open += std::chrono::duration<double>(t1 - t0).count();
    rebuild += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open * 1e3 / n;
  state.counters["rebuild_ms"] = rebuild * 1e3 / n;
  state.counters["dd_ms"] = dd * 1e3 / n;
  state.counters["speed_vs_dd"] = dd / rebuild;
}
BENCHMARK(BM_RestoreWhileServing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FormatNewVault(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      VaultFolder f("format");
      state.ResumeTiming();
      auto opened = yelb::open_vault_engine(f.paths);
      if (!opened) std::abort();
      benchmark::DoNotOptimize(opened);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FormatNewVault)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
