// The device vault beside SQLite (WAL, synchronous=FULL) on real files: both
// engines in one process, in the same temporary folder (or QORVAT_BENCH_DIR),
// operation by operation in turn. Each benchmark runs once and reports its
// figures as counters: the vault's, SQLite's and their ratio, with the syncs,
// reads and writes each engine issued per operation.
//
// The counts come from this binary's own definitions of fdatasync, fsync,
// pread and pwrite, which every caller in the process (the vault's block files
// and SQLite's unix layer alike) reaches before the C library; they count and
// go straight to the kernel.

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/channel.hpp"
#include "base/fatal.hpp"
#include "pelkoro/db.hpp"
#include "pelkoro/record.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/vault_files.hpp"
#include "yelb/vault_open.hpp"

namespace {

// SQLite runs on the benchmark's thread; the vault on its storage thread, which
// keeps working (reaping) after it answered. Calls are counted by the side of
// the thread that made them.
enum Side { kVaultSide = 0, kSqliteSide = 1 };
thread_local Side t_side = kVaultSide;
std::atomic<std::uint64_t> g_syncs[2];
std::atomic<std::uint64_t> g_reads[2];
std::atomic<std::uint64_t> g_writes[2];

void counted(std::atomic<std::uint64_t> (&counter)[2]) {
  counter[t_side].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
int fdatasync(int fd) {
  counted(g_syncs);
  return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
int fsync(int fd) {
  counted(g_syncs);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  counted(g_reads);
  return ::syscall(SYS_pread64, fd, buf, n, offset);
}
ssize_t pread64(int fd, void* buf, size_t n, off64_t offset) {
  counted(g_reads);
  return ::syscall(SYS_pread64, fd, buf, n, offset);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  counted(g_writes);
  return ::syscall(SYS_pwrite64, fd, buf, n, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
  counted(g_writes);
  return ::syscall(SYS_pwrite64, fd, buf, n, offset);
}
}

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Calls one side made.
struct Calls {
  std::uint64_t syncs = 0, reads = 0, writes = 0;

  static Calls now(Side side) {
    return {g_syncs[side].load(), g_reads[side].load(), g_writes[side].load()};
  }
  Calls operator-(const Calls& o) const { return {syncs - o.syncs, reads - o.reads, writes - o.writes}; }
};

// Time of one engine over a run of operations, and the calls its side made
// since the run began (the vault's work after its last answer included, once
// a later request waited for it).
struct Tally {
  explicit Tally(Side side) : side(side), start(Calls::now(side)) {}

  Side side;
  Calls start;
  std::vector<double> seconds;  // one per timed step
  std::uint64_t ops = 0;

  template <class F>
  void step(std::uint64_t n, F&& f) {
    const auto t0 = Clock::now();
    f();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    ops += n;
  }
  Calls calls() const { return Calls::now(side) - start; }
  double total() const {
    double s = 0;
    for (double x : seconds) s += x;
    return s;
  }
  double quantile(double q) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[std::min(seconds.size() - 1, static_cast<std::size_t>(q * seconds.size()))];
  }
};

fs::path bench_root() {
  const char* dir = std::getenv("QORVAT_BENCH_DIR");
  return dir ? fs::path(dir) : fs::temp_directory_path();
}

std::uint64_t file_bytes(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// A folder with a device vault served by its own storage thread and an SQLite
// database beside it; both go with the folder. Either engine can be closed and
// opened again on its files.
struct SideBySide {
  SideBySide() {
    t_side = kSqliteSide;
    std::string pattern = (bench_root() / "vault-sqlite-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) base::fatal("bench: mkdtemp");
    folder = pattern;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    id.fill(0xB5);
    paths = *yelb::vault_paths(yelb::vault_path_token("qorvat", id));
    open_vault();
    open_sqlite();
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
         "CREATE TABLE kv (k BLOB PRIMARY KEY, v BLOB);"
         "CREATE TABLE rows (tbl BLOB, pk INTEGER, rec BLOB, PRIMARY KEY (tbl, pk));"
         "CREATE TABLE msgs (conv BLOB NOT NULL, pk BLOB NOT NULL, rec BLOB NOT NULL);"
         "CREATE UNIQUE INDEX msgs_key ON msgs (conv, pk);");
    prepare();
  }
  ~SideBySide() {
    close_vault();
    close_sqlite();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // The vault opened as the program opens it, its storage thread started.
  void open_vault() {
    auto opened = yelb::open_vault_engine(paths, yelb::IndexRead::in_background);
    if (!opened) base::fatal("bench: vault open");
    // For figures before and after: QORVAT_BENCH_TWO_SYNCS=1 has every commit
    // sync its blocks first and its spine after them.
    if (const char* two = std::getenv("QORVAT_BENCH_TWO_SYNCS"); two && std::string(two) == "1") {
      opened->vault.set_one_sync_commits(false);
    }
    auto [tx, rx] = base::channel<yelb::VaultRequest>();
    vault_thread = std::thread([v = yelb::engine_pass_vault(std::move(opened->vault)), r = std::move(rx)]() mutable {
      yelb::vault_thread_main(std::move(v), std::move(r));
    });
    yelb::DeviceVaultOptions options;
    options.device_id = id;
    options.install_secret = base::Secret<32>{};
    vault = yelb::DeviceVault::create(std::move(tx), std::move(options));
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x5E);
    if (!vault->set_identity(seed)) base::fatal("bench: set_identity");
  }
  // Waits for the storage thread to end, which closes the files.
  void close_vault() {
    vault.reset();
    if (vault_thread.joinable()) vault_thread.join();
  }
  void open_sqlite() {
    if (sqlite3_open((folder / "side.sqlite").c_str(), &db) != SQLITE_OK) base::fatal("bench: sqlite");
  }
  void prepare() {
    exec("PRAGMA synchronous=FULL;");
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (k, v) VALUES (?1, ?2)", -1, &put_kv, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO rows (tbl, pk, rec) VALUES (?1, ?2, ?3)", -1,
                       &put_row, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO msgs (conv, pk, rec) VALUES (?1, ?2, ?3)", -1,
                       &put_msg, nullptr);
    sqlite3_prepare_v2(db, "SELECT rec FROM msgs WHERE conv = ?1 AND pk = ?2", -1, &get_msg, nullptr);
    sqlite3_prepare_v2(db, "SELECT v FROM kv WHERE k = ?1", -1, &get_kv, nullptr);
  }
  void close_sqlite() {
    for (sqlite3_stmt* st : {put_kv, put_row, put_msg, get_msg, get_kv}) sqlite3_finalize(st);
    put_kv = put_row = put_msg = get_msg = get_kv = nullptr;
    sqlite3_close(db);
    db = nullptr;
  }

  void exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) base::fatal("bench: sqlite exec");
  }
  void sqlite_put(const yelb::EntryKey& k, base::ByteView v) {
    sqlite3_bind_blob(put_kv, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    sqlite3_bind_blob(put_kv, 2, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    if (sqlite3_step(put_kv) != SQLITE_DONE) base::fatal("bench: sqlite put");
    sqlite3_reset(put_kv);
  }
  void vault_put(const yelb::EntryKey& k, base::ByteView v) {
    if (!vault->put(k, v)) base::fatal("bench: vault put");
  }
  void vault_batch(std::vector<yelb::VaultWrite> writes) {
    if (!vault->call(yelb::Batch{std::move(writes)})) base::fatal("bench: vault batch");
  }
  yelb::VaultStats vault_stats() const {
    auto stats = vault->call(yelb::Stats{});
    if (!stats) base::fatal("bench: stats");
    return *stats;
  }
  std::uint64_t vault_gen() const { return vault_stats().gen; }
  std::uint64_t vault_file_bytes() const {
    return file_bytes(paths.primary_file) + file_bytes(paths.mirror_file);
  }
  std::uint64_t sqlite_file_bytes() const {
    return file_bytes(folder / "side.sqlite") + file_bytes(folder / "side.sqlite-wal") +
           file_bytes(folder / "side.sqlite-shm");
  }

  fs::path folder;
  yelb::DeviceIdBytes id;
  yelb::VaultPaths paths;
  std::shared_ptr<yelb::DeviceVault> vault;
  std::thread vault_thread;
  sqlite3* db = nullptr;
  sqlite3_stmt* put_kv = nullptr;
  sqlite3_stmt* put_row = nullptr;
  sqlite3_stmt* put_msg = nullptr;
  sqlite3_stmt* get_msg = nullptr;
  sqlite3_stmt* get_kv = nullptr;
};

yelb::EntryKey key_of(std::uint64_t i) {
  yelb::EntryKey k{};
  std::mt19937_64 rng(i * 0x9E3779B97F4A7C15ull + 7);
  for (std::size_t j = 0; j < k.size(); j += 8) {
    const std::uint64_t w = rng();
    for (std::size_t b = 0; b < 8; ++b) k[j + b] = static_cast<std::uint8_t>(w >> (8 * b));
  }
  return k;
}

base::Bytes value_of(std::uint64_t i, std::size_t size = 100) {
  base::Bytes v(size, static_cast<std::uint8_t>(i));
  for (std::size_t b = 0; b < 8 && b < size; ++b) v[b] = static_cast<std::uint8_t>(i >> (8 * b));
  return v;
}

void report_calls(benchmark::State& state, const char* engine, const Tally& t) {
  const double ops = static_cast<double>(std::max<std::uint64_t>(t.ops, 1));
  const Calls calls = t.calls();
  state.counters[std::string(engine) + "_syncs/op"] = static_cast<double>(calls.syncs) / ops;
  state.counters[std::string(engine) + "_reads/op"] = static_cast<double>(calls.reads) / ops;
  state.counters[std::string(engine) + "_writes/op"] = static_cast<double>(calls.writes) / ops;
}

// Rows per second of both engines, their ratio, the calls per row, and the
// vault's commits (spines) per row since its generation was `gen0`.
void report_rates(benchmark::State& state, SideBySide& s, std::uint64_t gen0, const Tally& vault,
                  const Tally& sqlite) {
  // Waits for the vault's last reclaim.
  const yelb::VaultStats stats = s.vault_stats();
  state.counters["vault_spines/op"] =
      static_cast<double>(stats.gen - gen0) / static_cast<double>(std::max<std::uint64_t>(vault.ops, 1));
  // Where the tract ended: its blocks, the window from the reap cursor to the
  // plow, and the live blocks in it.
  state.counters["vault_tract"] = static_cast<double>(stats.tract_len);
  state.counters["vault_window"] = static_cast<double>(stats.plow - stats.reap);
  state.counters["vault_live"] = static_cast<double>(stats.live);
  const double vr = static_cast<double>(vault.ops) / vault.total();
  const double sr = static_cast<double>(sqlite.ops) / sqlite.total();
  state.counters["vault_rows/s"] = vr;
  state.counters["sqlite_rows/s"] = sr;
  state.counters["rate_ratio"] = vr / sr;
  state.counters["vault_s"] = vault.total();
  state.counters["sqlite_s"] = sqlite.total();
  report_calls(state, "vault", vault);
  report_calls(state, "sqlite", sqlite);
}

// One durable put of 100 bytes (a new key each time), the vault's and
// SQLite's in turn: median and p99 latency.
void BM_DurablePut(benchmark::State& state) {
  const auto puts = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    SideBySide s;
    // The first commits of a fresh vault grow and shape it; they are not timed.
    for (std::uint64_t i = 0; i < 20; ++i) {
      s.vault_put(key_of(i), value_of(i));
      s.sqlite_put(key_of(i), value_of(i));
    }
    const std::uint64_t gen0 = s.vault_gen();
    Tally vault(kVaultSide), sqlite(kSqliteSide);
    for (std::uint64_t i = 100; i < 100 + puts; ++i) {
      const base::Bytes v = value_of(i);
      vault.step(1, [&] { s.vault_put(key_of(i), v); });
      sqlite.step(1, [&] { s.sqlite_put(key_of(i), v); });
    }
    // Commits of the puts and of the reaps after them.
    state.counters["vault_spines/op"] =
        static_cast<double>(s.vault_gen() - gen0) / static_cast<double>(puts);
    const double vm = vault.quantile(0.5), sm = sqlite.quantile(0.5);
    const double v99 = vault.quantile(0.99), s99 = sqlite.quantile(0.99);
    state.counters["vault_median_ms"] = vm * 1e3;
    state.counters["sqlite_median_ms"] = sm * 1e3;
    state.counters["median_ratio"] = vm / sm;
    state.counters["vault_p99_ms"] = v99 * 1e3;
    state.counters["sqlite_p99_ms"] = s99 * 1e3;
    state.counters["p99_ratio"] = v99 / s99;
    report_calls(state, "vault", vault);
    report_calls(state, "sqlite", sqlite);
  }
}
BENCHMARK(BM_DurablePut)->Arg(300)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 durable puts of 100 bytes from 4 threads at once, each waiting for its
// own put, against SQLite's 1,000 durable puts one after the other on one
// connection: the storage thread commits the puts that arrive together once.
void BM_PutsFromFourThreads(benchmark::State& state) {
  constexpr std::uint64_t kPuts = 1000, kThreads = 4;
  for (auto _ : state) {
    SideBySide s;
    for (std::uint64_t i = 0; i < 20; ++i) s.vault_put(key_of(i), value_of(i));
    const std::uint64_t gen0 = s.vault_gen();
    const Calls calls0 = Calls::now(kVaultSide);
    const auto v0 = Clock::now();
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&s, t] {
        t_side = kVaultSide;
        for (std::uint64_t i = t; i < kPuts; i += kThreads) s.vault_put(key_of(1000 + i), value_of(i));
      });
    }
    for (std::thread& t : threads) t.join();
    const double vault_s = std::chrono::duration<double>(Clock::now() - v0).count();
    const std::uint64_t spines = s.vault_gen() - gen0;
    const Calls vault_calls = Calls::now(kVaultSide) - calls0;
    Tally sqlite(kSqliteSide);
    for (std::uint64_t i = 0; i < kPuts; ++i) {
      sqlite.step(1, [&] { s.sqlite_put(key_of(1000 + i), value_of(i)); });
    }
    state.counters["vault_puts/s"] = static_cast<double>(kPuts) / vault_s;
    state.counters["sqlite_puts/s"] = static_cast<double>(kPuts) / sqlite.total();
    state.counters["rate_ratio"] = (static_cast<double>(kPuts) / vault_s) /
                                   (static_cast<double>(kPuts) / sqlite.total());
    state.counters["vault_spines/put"] = static_cast<double>(spines) / static_cast<double>(kPuts);
    state.counters["vault_syncs/put"] =
        static_cast<double>(vault_calls.syncs) / static_cast<double>(kPuts);
    report_calls(state, "sqlite", sqlite);
  }
}
BENCHMARK(BM_PutsFromFourThreads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rounds of `batch` puts of 100 bytes in one commit each, in turn; every round
// writes new keys, so the stores grow to rounds * batch keys. Gives rows per
// second and, when asked, the files' bytes at the end.
void batched_puts(benchmark::State& state, SideBySide& s, std::uint64_t rounds, std::uint64_t batch,
                  std::uint64_t first_key) {
  const std::uint64_t gen0 = s.vault_gen();
  Tally vault(kVaultSide), sqlite(kSqliteSide);
  for (std::uint64_t r = 0; r < rounds; ++r) {
    const std::uint64_t first = first_key + r * batch;
    std::vector<yelb::VaultWrite> writes;
    writes.reserve(batch);
    for (std::uint64_t i = first; i < first + batch; ++i) writes.push_back({key_of(i), value_of(i)});
    vault.step(batch, [&] { s.vault_batch(std::move(writes)); });
    sqlite.step(batch, [&] {
      s.exec("BEGIN");
      for (std::uint64_t i = first; i < first + batch; ++i) s.sqlite_put(key_of(i), value_of(i));
      s.exec("COMMIT");
    });
  }
  report_rates(state, s, gen0, vault, sqlite);
}

void BM_BatchOf1000(benchmark::State& state) {
  for (auto _ : state) {
    SideBySide s;
    batched_puts(state, s, 20, 1000, 0);
  }
}
BENCHMARK(BM_BatchOf1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Filling N keys of 100 bytes in batches of 1000, then writing every key once
// more: the time of the fill, the files' bytes after each, and what the
// vault's live blocks need on both files.
void BM_Fill(benchmark::State& state) {
  const auto kKeys = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    SideBySide s;
    batched_puts(state, s, kKeys / 1000, 1000, 0);
    const double live_bytes = static_cast<double>(s.vault_stats().live) * belmistrad::kBlockSize * 2;
    const double filled = static_cast<double>(s.vault_file_bytes());
    state.counters["vault_MB"] = filled / 1e6;
    state.counters["sqlite_MB"] = static_cast<double>(s.sqlite_file_bytes()) / 1e6;
    state.counters["size_ratio"] = filled / static_cast<double>(s.sqlite_file_bytes());
    state.counters["vault_live_MB"] = live_bytes / 1e6;
    state.counters["files/live"] = filled / live_bytes;
    // The same keys once more, with other values: the data does not grow.
    Tally again(kVaultSide);
    for (std::uint64_t first = 0; first < kKeys; first += 1000) {
      std::vector<yelb::VaultWrite> writes;
      for (std::uint64_t i = first; i < first + 1000; ++i) writes.push_back({key_of(i), value_of(i + 1)});
      again.step(1000, [&] { s.vault_batch(std::move(writes)); });
    }
    state.counters["vault_MB_rewritten"] = static_cast<double>(s.vault_file_bytes()) / 1e6;
    state.counters["rewrite_rows/s"] = static_cast<double>(again.ops) / again.total();
  }
}
BENCHMARK(BM_Fill)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drops a file's pages from the page cache, synced first.
void drop_pages(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// 100,000 values of 100 bytes in both engines, both closed and their files'
// pages dropped, both opened again: the vault's first 1,000 gets of random
// keys through its storage thread, which reads the index below its top
// meanwhile, beside SQLite's first 1,000 gets.
void BM_ColdGetsWhileTheIndexIsRead(benchmark::State& state) {
  constexpr std::uint64_t kKeys = 100000, kGets = 1000;
  for (auto _ : state) {
    SideBySide s;
    for (std::uint64_t first = 0; first < kKeys; first += 1000) {
      std::vector<yelb::VaultWrite> writes;
      for (std::uint64_t i = first; i < first + 1000; ++i) writes.push_back({key_of(i), value_of(i)});
      s.vault_batch(std::move(writes));
      s.exec("BEGIN");
      for (std::uint64_t i = first; i < first + 1000; ++i) s.sqlite_put(key_of(i), value_of(i));
      s.exec("COMMIT");
    }
    s.close_vault();
    s.close_sqlite();
    for (const fs::path& f : {s.paths.primary_file, s.paths.mirror_file, s.folder / "side.sqlite",
                              s.folder / "side.sqlite-wal"}) {
      drop_pages(f);
    }
    std::mt19937_64 rng(99);
    std::vector<std::uint64_t> picks(kGets);
    for (std::uint64_t& p : picks) p = rng() % kKeys;
    const auto v0 = Clock::now();
    s.open_vault();
    const double open_s = std::chrono::duration<double>(Clock::now() - v0).count();
    Tally vault(kVaultSide), sqlite(kSqliteSide);
    for (std::uint64_t i : picks) {
      vault.step(1, [&] {
        auto got = s.vault->get_raw(key_of(i));
        if (!got || !*got || **got != value_of(i)) base::fatal("bench: vault get");
      });
    }
    s.open_sqlite();
    s.prepare();
    for (std::uint64_t i : picks) {
      sqlite.step(1, [&] {
        const yelb::EntryKey k = key_of(i);
        sqlite3_bind_blob(s.get_kv, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        if (sqlite3_step(s.get_kv) != SQLITE_ROW) base::fatal("bench: sqlite get");
        sqlite3_reset(s.get_kv);
      });
    }
    state.counters["vault_open_ms"] = open_s * 1e3;
    state.counters["vault_gets_ms"] = vault.total() * 1e3;
    state.counters["sqlite_gets_ms"] = sqlite.total() * 1e3;
    state.counters["gets_ratio"] = vault.total() / sqlite.total();
    state.counters["vault_median_us"] = vault.quantile(0.5) * 1e6;
    state.counters["sqlite_median_us"] = sqlite.quantile(0.5) * 1e6;
    state.counters["vault_p99_us"] = vault.quantile(0.99) * 1e6;
    report_calls(state, "vault", vault);
    report_calls(state, "sqlite", sqlite);
  }
}
BENCHMARK(BM_ColdGetsWhileTheIndexIsRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A typical message row as the byte tables store it (about 200 bytes).
base::Bytes message_record(std::uint64_t i) {
  const std::string content = "see https://example.org for the notes " + std::to_string(i);
  return pelkoro::encode_row_record(pelkoro::Row{{"content", content},
                                                 {"timestamp", pelkoro::RowTime{1'234'567'890'123}},
                                                 {"is_outgoing", std::uint64_t{1}},
                                                 {"delivered", std::uint64_t{1}},
                                                 {"content_hash", base::Bytes(32, 0xC0)},
                                                 {"ack_hash", base::Bytes(32, 0xAC)},
                                                 {"author", base::Bytes(32, 0xA0)}});
}

// Byte-table rows in groups of 1000 (one table commit each) beside SQLite
// rows in transactions of 1000.
void BM_TableRowsBatchOf1000(benchmark::State& state) {
  constexpr std::uint64_t kRounds = 20, kBatch = 1000;
  for (auto _ : state) {
    SideBySide s;
    auto table = pelkoro::ByteTable::load(s.vault);
    if (!table) base::fatal("bench: table load");
    pelkoro::TableId id{};
    id.fill(0x7A);
    const std::uint64_t gen0 = s.vault_gen();
    Tally vault(kVaultSide), sqlite(kSqliteSide);
    for (std::uint64_t r = 0; r < kRounds; ++r) {
      std::vector<pelkoro::WalOp> ops;
      std::vector<base::Bytes> records;
      for (std::uint64_t i = r * kBatch; i < (r + 1) * kBatch; ++i) {
        records.push_back(message_record(i));
        ops.push_back({pelkoro::row_key(id, i), records.back()});
      }
      vault.step(kBatch, [&] {
        if (!table->commit(ops)) base::fatal("bench: table commit");
      });
      sqlite.step(kBatch, [&] {
        s.exec("BEGIN");
        for (std::uint64_t i = 0; i < kBatch; ++i) {
          sqlite3_bind_blob(s.put_row, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
          sqlite3_bind_int64(s.put_row, 2, static_cast<sqlite3_int64>(r * kBatch + i));
          sqlite3_bind_blob(s.put_row, 3, records[i].data(), static_cast<int>(records[i].size()),
                            SQLITE_STATIC);
          if (sqlite3_step(s.put_row) != SQLITE_DONE) base::fatal("bench: sqlite row");
          sqlite3_reset(s.put_row);
        }
        s.exec("COMMIT");
      });
    }
    report_rates(state, s, gen0, vault, sqlite);
  }
}
BENCHMARK(BM_TableRowsBatchOf1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rewriting the same 20,000 keys of 100 bytes ten times over, in batches of
// 1000: the files of the vault against what its live blocks need (both files)
// after each round, the largest and the last; the files must stop growing.
void BM_RewriteTenTimes(benchmark::State& state) {
  constexpr std::uint64_t kKeys = 20000, kRounds = 10;
  for (auto _ : state) {
    SideBySide s;
    batched_puts(state, s, kKeys / 1000, 1000, 0);
    double largest = 0, last = 0, grown = 0;
    const std::uint64_t gen0 = s.vault_gen();
    Tally rewrite(kVaultSide);
    for (std::uint64_t round = 1; round <= kRounds; ++round) {
      for (std::uint64_t first = 0; first < kKeys; first += 1000) {
        std::vector<yelb::VaultWrite> writes;
        for (std::uint64_t i = first; i < first + 1000; ++i) writes.push_back({key_of(i), value_of(i + round)});
        rewrite.step(1, [&] { s.vault_batch(std::move(writes)); });
      }
      const double live = static_cast<double>(s.vault_stats().live) * belmistrad::kBlockSize * 2;
      const double files = static_cast<double>(s.vault_file_bytes());
      last = files / live;
      largest = std::max(largest, last);
      if (round == kRounds / 2) grown = files;
    }
    // Spines (commits and heartbeats) and syncs per rewriting batch of 1000.
    const yelb::VaultStats end = s.vault_stats();
    state.counters["rewrite_spines/batch"] =
        static_cast<double>(end.gen - gen0) / static_cast<double>(rewrite.ops);
    state.counters["rewrite_syncs/batch"] =
        static_cast<double>(rewrite.calls().syncs) / static_cast<double>(rewrite.ops);
    state.counters["rewrite_rows/s"] = static_cast<double>(rewrite.ops * 1000) / rewrite.total();
    state.counters["tract/live_last"] = static_cast<double>(end.tract_len) / static_cast<double>(end.live);
    state.counters["files/live_max"] = largest;
    state.counters["files/live_last"] = last;
    state.counters["vault_MB_last"] = static_cast<double>(s.vault_file_bytes()) / 1e6;
    // Growth over the second half of the rounds (0: the files stopped growing).
    state.counters["MB_grown_late"] = (static_cast<double>(s.vault_file_bytes()) - grown) / 1e6;
  }
}
BENCHMARK(BM_RewriteTenTimes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million rewrites of the same 10,000 values of 100 bytes, in batches of
// 1000, beside SQLite doing the same: the files of each against their live
// bytes at the end (the vault's live blocks on both files), and the rates.
void BM_MillionRewrites(benchmark::State& state) {
  constexpr std::uint64_t kKeys = 10000, kRewrites = 1000000, kBatch = 1000;
  for (auto _ : state) {
    SideBySide s;
    batched_puts(state, s, kKeys / kBatch, kBatch, 0);
    Tally vault(kVaultSide), sqlite(kSqliteSide);
    for (std::uint64_t done = 0; done < kRewrites; done += kBatch) {
      const std::uint64_t first = done % kKeys, round = 1 + done / kKeys;
      std::vector<yelb::VaultWrite> writes;
      writes.reserve(kBatch);
      for (std::uint64_t i = first; i < first + kBatch; ++i) writes.push_back({key_of(i), value_of(i + round)});
      vault.step(kBatch, [&] { s.vault_batch(std::move(writes)); });
      sqlite.step(kBatch, [&] {
        s.exec("BEGIN");
        for (std::uint64_t i = first; i < first + kBatch; ++i) s.sqlite_put(key_of(i), value_of(i + round));
        s.exec("COMMIT");
      });
    }
    const yelb::VaultStats end = s.vault_stats();
    const double live = static_cast<double>(end.live) * belmistrad::kBlockSize * 2;
    const double files = static_cast<double>(s.vault_file_bytes());
    state.counters["files/live"] = files / live;
    state.counters["tract/live"] = static_cast<double>(end.tract_len) / static_cast<double>(end.live);
    state.counters["vault_MB"] = files / 1e6;
    state.counters["sqlite_MB"] = static_cast<double>(s.sqlite_file_bytes()) / 1e6;
    state.counters["size_ratio"] = files / static_cast<double>(s.sqlite_file_bytes());
    const double vr = static_cast<double>(vault.ops) / vault.total();
    const double sr = static_cast<double>(sqlite.ops) / sqlite.total();
    state.counters["vault_rewrites/s"] = vr;
    state.counters["sqlite_rewrites/s"] = sr;
    state.counters["rate_ratio"] = vr / sr;
  }
}
BENCHMARK(BM_MillionRewrites)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A message row as the conversation code stores it: a record of 100 to 400
// bytes under a 16-byte key (the row's time, then a tie-break).
base::Bytes message_row(std::uint64_t i) {
  const std::size_t text = 20 + (i * 7919) % 300;
  return pelkoro::encode_row_record(pelkoro::Row{{"content", std::string(text, static_cast<char>('a' + i % 26))},
                                                 {"timestamp", pelkoro::RowTime{1'234'567'890'123 + static_cast<std::int64_t>(i)}},
                                                 {"is_outgoing", std::uint64_t{i % 2}},
                                                 {"delivered", std::uint64_t{1}},
                                                 {"content_hash", base::Bytes(32, 0xC0)}});
}
base::Bytes message_key(std::uint64_t i) {
  base::Bytes k(16);
  for (std::size_t b = 0; b < 8; ++b) k[b] = static_cast<std::uint8_t>((1'000'000 + i) >> (56 - 8 * b));
  for (std::size_t b = 8; b < 16; ++b) k[b] = static_cast<std::uint8_t>(i * 131 + b);
  return k;
}

// The rows of one conversation in both engines: the byte-table store (one
// table, its catalog kept by the store) and SQLite (one table with an index
// on conversation and key), group by group in turn.
struct MessageTables {
  explicit MessageTables(SideBySide& s) : s(s) {
    conv.fill(0x7C);
    load();
  }
  void load() {
    auto t = pelkoro::ByteTable::load(s.vault);
    if (!t) base::fatal("bench: table load");
    table.emplace(std::move(*t));
  }
  // Rows [first, first + n) as one write group of each engine, timed in turn.
  void group(std::uint64_t first, std::uint64_t n, Tally& vault, Tally& sqlite) {
    std::vector<pelkoro::RowWrite> rows;
    std::vector<base::Bytes> keys;
    for (std::uint64_t i = first; i < first + n; ++i) {
      keys.push_back(message_key(i));
      rows.push_back({keys.back(), message_row(i)});
      record_bytes += rows.back().record->size();
    }
    vault.step(n, [&] {
      if (!table->write_rows(conv, rows)) base::fatal("bench: write_rows");
    });
    sqlite.step(n, [&] {
      s.exec("BEGIN");
      for (std::uint64_t j = 0; j < n; ++j) {
        sqlite3_bind_blob(s.put_msg, 1, conv.data(), static_cast<int>(conv.size()), SQLITE_STATIC);
        sqlite3_bind_blob(s.put_msg, 2, keys[j].data(), static_cast<int>(keys[j].size()), SQLITE_STATIC);
        const base::Bytes& rec = *rows[j].record;
        sqlite3_bind_blob(s.put_msg, 3, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
        if (sqlite3_step(s.put_msg) != SQLITE_DONE) base::fatal("bench: sqlite msg");
        sqlite3_reset(s.put_msg);
      }
      s.exec("COMMIT");
    });
    rows_written = first + n;
  }

  SideBySide& s;
  pelkoro::TableId conv;
  std::optional<pelkoro::ByteTable> table;
  std::uint64_t rows_written = 0;
  std::uint64_t record_bytes = 0;
};

// `groups` groups of `batch` rows each from the table's end, both engines in
// turn: rows per second, median latency per group, syncs per group.
void message_groups(benchmark::State& state, MessageTables& m, const std::string& name, std::uint64_t groups,
                    std::uint64_t batch) {
  Tally vault(kVaultSide), sqlite(kSqliteSide);
  const std::uint64_t plow0 = m.s.vault_stats().plow;
  for (std::uint64_t g = 0; g < groups; ++g) m.group(m.rows_written, batch, vault, sqlite);
  // The blocks the vault appended per row: each row's own leaf, the index
  // nodes its group rewrote, the catalog and the reaping the groups needed.
  const std::uint64_t plow1 = m.s.vault_stats().plow;  // the reclaim after the last group counts
  state.counters[name + "_vault_blocks/row"] =
      static_cast<double>(plow1 - plow0) / static_cast<double>(groups * batch);
  const double vr = static_cast<double>(vault.ops) / vault.total();
  const double sr = static_cast<double>(sqlite.ops) / sqlite.total();
  state.counters[name + "_vault_rows/s"] = vr;
  state.counters[name + "_sqlite_rows/s"] = sr;
  state.counters[name + "_rate_ratio"] = vr / sr;
  const double vm = vault.quantile(0.5), sm = sqlite.quantile(0.5);
  state.counters[name + "_vault_median_ms"] = vm * 1e3;
  state.counters[name + "_sqlite_median_ms"] = sm * 1e3;
  state.counters[name + "_latency_ratio"] = vm / sm;
  state.counters[name + "_vault_syncs/group"] = static_cast<double>(vault.calls().syncs) / static_cast<double>(groups);
  state.counters[name + "_sqlite_syncs/group"] = static_cast<double>(sqlite.calls().syncs) / static_cast<double>(groups);
}

// 100,000 message rows of one conversation: groups of 1, 10 and 100 rows at
// 1,000 rows, the table filled to 100,000 in groups of 1000, groups of 1, 10
// and 100 again; then the files per live row byte, and the time to open each engine
// again and read the newest row.
void BM_MessageRows(benchmark::State& state) {
  constexpr std::uint64_t kRows = 100000;
  for (auto _ : state) {
    SideBySide s;
    MessageTables m(s);
    {
      Tally v(kVaultSide), q(kSqliteSide);
      m.group(0, 1000, v, q);
    }
    message_groups(state, m, "one_at_1k", 100, 1);
    message_groups(state, m, "ten_at_1k", 20, 10);
    message_groups(state, m, "hundred_at_1k", 10, 100);
    message_groups(state, m, "thousand", (kRows - m.rows_written) / 1000, 1000);
    message_groups(state, m, "one_at_100k", 100, 1);
    message_groups(state, m, "ten_at_100k", 20, 10);
    message_groups(state, m, "hundred_at_100k", 10, 100);
    state.counters["rows"] = static_cast<double>(m.rows_written);
    const double live = static_cast<double>(m.record_bytes);
    state.counters["vault_disk/live_byte"] = static_cast<double>(s.vault_file_bytes()) / live;
    state.counters["sqlite_disk/live_byte"] = static_cast<double>(s.sqlite_file_bytes()) / live;
    state.counters["vault_MB"] = static_cast<double>(s.vault_file_bytes()) / 1e6;
    state.counters["sqlite_MB"] = static_cast<double>(s.sqlite_file_bytes()) / 1e6;

    const std::uint64_t newest = m.rows_written - 1;
    m.table.reset();
    s.close_vault();
    t_side = kVaultSide;
    const auto v0 = Clock::now();
    s.open_vault();
    m.load();
    auto row = pelkoro::load_table_row(*s.vault, m.conv, message_key(newest));
    if (!row || !*row) base::fatal("bench: newest row after reopen");
    const double vault_reopen = std::chrono::duration<double>(Clock::now() - v0).count();
    t_side = kSqliteSide;
    s.close_sqlite();
    const auto q0 = Clock::now();
    s.open_sqlite();
    s.prepare();
    const base::Bytes key = message_key(newest);
    sqlite3_bind_blob(s.get_msg, 1, m.conv.data(), static_cast<int>(m.conv.size()), SQLITE_STATIC);
    sqlite3_bind_blob(s.get_msg, 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(s.get_msg) != SQLITE_ROW) base::fatal("bench: sqlite newest row");
    sqlite3_reset(s.get_msg);
    const double sqlite_reopen = std::chrono::duration<double>(Clock::now() - q0).count();
    state.counters["vault_reopen_ms"] = vault_reopen * 1e3;
    state.counters["sqlite_reopen_ms"] = sqlite_reopen * 1e3;
  }
}
BENCHMARK(BM_MessageRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
