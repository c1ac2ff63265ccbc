// The device vault on block files in a temporary folder: a cached read, a read
// through the storage thread, and a put with its commit, beside the same put
// into SQLite (WAL, synchronous=FULL) in the same folder.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace {
namespace fs = std::filesystem;

// Times reads and writes of 1 KiB values through a device vault, with an SQLite table as the
// yardstick for the write. The benchmarks share one fixture, built on first use, which owns a
// temporary directory and the open vault; the environment and device id are set before the vault
// opens. Each benchmark stores under its own name, so they can run alone or in another order.
struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "yelb-bench-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real directory name afterwards.
    if (::mkdtemp(pattern.data())) path = pattern;
    setenv("HOME", path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
    yelb::DeviceIdBytes id;
    id.fill(0xBE);
    yelb::set_cached_device_id(id);
    vault = yelb::open_device_vault();
  }
  ~Folder() {
    // Members outlive the destructor's body, so without this reset the vault pointer would be
    // released only after the folder was deleted.
    vault.reset();
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
  std::shared_ptr<yelb::DeviceVault> vault;
};

Folder& folder() {
  static Folder f;
  return f;
}

const base::Bytes kValue(1024, 0x5A);

void BM_CachedGet(benchmark::State& state) {
  auto& v = *folder().vault;
  if (!v.put_device("bench/cached", kValue)) state.SkipWithError("put failed");
  for (auto _ : state) {
    auto got = v.get_device("bench/cached");
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_CachedGet);

void BM_MissThroughVaultThread(benchmark::State& state) {
  auto& v = *folder().vault;
  const yelb::EntryKey key = v.device_entry_key("bench/miss");
  if (!v.put_device("bench/miss", kValue)) state.SkipWithError("put failed");
  for (auto _ : state) {
    auto got = v.get_raw(key);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_MissThroughVaultThread);

void BM_PutWithCommit(benchmark::State& state) {
  auto& v = *folder().vault;
  base::Bytes value = kValue;
  std::uint32_t n = 0;
  for (auto _ : state) {
    // The counter's two low bytes make successive values differ: n = 256 gives bytes 0 and 1, and
    // a value recurs only after 65,536 puts.
    value[0] = static_cast<std::uint8_t>(++n);
    value[1] = static_cast<std::uint8_t>(n >> 8);
    if (!v.put_device("bench/put", value)) state.SkipWithError("put failed");
  }
}
BENCHMARK(BM_PutWithCommit)->Unit(benchmark::kMicrosecond);

void BM_SqliteWalFullPut(benchmark::State& state) {
  const fs::path db_path = folder().path / "bench.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("sqlite open failed");
    return;
  }
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE IF NOT EXISTS kv (k BLOB PRIMARY KEY, v BLOB);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (k, v) VALUES (?1, ?2)", -1, &put, nullptr);
  const std::uint8_t key[32] = {1};
  base::Bytes value = kValue;
  std::uint32_t n = 0;
  for (auto _ : state) {
    value[0] = static_cast<std::uint8_t>(++n);
    // SQLITE_STATIC means SQLite makes no copy, so key and value must stay alive and unchanged
    // until the step is done.
    sqlite3_bind_blob(put, 1, key, sizeof key, SQLITE_STATIC);
    sqlite3_bind_blob(put, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    if (sqlite3_step(put) != SQLITE_DONE) state.SkipWithError("sqlite step failed");
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(put);
  }
  // sqlite3_close refuses with SQLITE_BUSY while a prepared statement is open, so finalize comes
  // first.
  sqlite3_finalize(put);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteWalFullPut)->Unit(benchmark::kMicrosecond);

}  // namespace
