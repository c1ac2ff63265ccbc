// Vault engine: sealing, record decoding, index lookups, large-value puts, and
// the vault level on files: group commits, opening a 100k-key vault, one reap
// step, and how many fdatasync calls a put and a commit cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "belmistrad/block_device.hpp"
#include "belmistrad/block_file.hpp"
#include "belmistrad/bootstrap.hpp"
#include "belmistrad/memory_block_file.hpp"
#include "belmistrad/mirror.hpp"
#include "belmistrad/runs.hpp"
#include "belmistrad/sealed_block.hpp"
#include "belmistrad/testing/records.hpp"
#include "belmistrad/testing/tract_index.hpp"
#include "belmistrad/testing/vault_file.hpp"
#include "belmistrad/vault.hpp"

namespace belmistrad {
namespace {

Key bench_key(std::uint64_t n) {
  Key k{};
  std::mt19937_64 rng(n * 0x9E3779B97F4A7C15ull + 1);
  for (std::size_t i = 0; i < k.size(); i += 8) {
    std::uint64_t v = rng();
    for (std::size_t j = 0; j < 8; ++j) k[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
  }
  return k;
}

// Encoding a lone leaf of 3900 bytes and sealing it.
void BM_SealBlock(benchmark::State& state) {
  const base::Bytes value(3900, 0x5A);
  const Key key = bench_key(1);
  for (auto _ : state) {
    Block b = testing::lone_leaf_block(key, value);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_SealBlock);

// The seal alone of a block whose fields are written: zero the tail, hash,
// write the seal slot.
void BM_SealWritten(benchmark::State& state) {
  const base::Bytes value(3900, 0x5A);
  Block out;
  BlockWriter w(out, "belmistrad.lone");  // a lone leaf's fields
  w.field_hash("key", bench_key(1)).field_wrapped("v", value);
  for (auto _ : state) {
    w.seal_in_place();
    benchmark::DoNotOptimize(out);
  }
  if (!seal_of_block(out)) state.SkipWithError("the block does not carry its seal");
}
BENCHMARK(BM_SealWritten);

void BM_SealCheck(benchmark::State& state) {
  Block b = testing::lone_leaf_block(bench_key(1), base::Bytes(3900, 0x5A));
  for (auto _ : state) benchmark::DoNotOptimize(seal_of_block(b));
}
BENCHMARK(BM_SealCheck);

// Seal checks of sixteen blocks side by side (as open reads them), per block.
void BM_SealCheckMany(benchmark::State& state) {
  std::vector<Block> blocks;
  std::vector<const Block*> ptrs;
  for (std::uint64_t i = 0; i < 16; ++i) blocks.push_back(testing::lone_leaf_block(bench_key(i), base::Bytes(3900, 0x5A)));
  for (const Block& b : blocks) ptrs.push_back(&b);
  std::vector<std::optional<Seal>> out(blocks.size());
  for (auto _ : state) {
    seal_of_blocks(ptrs, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blocks.size()));
}
BENCHMARK(BM_SealCheckMany);

void BM_DecodeNode32(benchmark::State& state) {
  std::vector<testing::NodeChild> children;
  for (std::uint64_t i = 0; i < testing::kNodeChildren; ++i) {
    children.push_back({i, 1000000 + i * 977, bench_key(i)});
  }
  Block b = testing::node_block(3, bench_key(2), children);
  for (auto _ : state) benchmark::DoNotOptimize(testing::record_kind(b));
}
BENCHMARK(BM_DecodeNode32);

// A 100k-key index on an in-memory primary, committed once.
struct LookupFixture {
  static constexpr std::uint64_t kKeys = 100000;
  static constexpr std::uint64_t kTract = 150000;  // leaves and about 30k nodes

  LookupFixture()
      : disk(MemoryDisk::with_blocks(4 + kTract)),
        mirror(std::move(*BlockDevice::open(std::make_unique<MemoryBlockFile>(disk))), nullptr),
        index(mirror, 4, kTract) {
    base::Bytes value(100, 0x11);
    for (std::uint64_t i = 0; i < kKeys; ++i) {
      if (!index.put(bench_key(i), value)) std::abort();
    }
    if (!index.commit()) std::abort();
  }

  std::shared_ptr<MemoryDisk> disk;
  Mirror mirror;
  testing::TractIndex index;
};

void BM_Lookup100k(benchmark::State& state) {
  static LookupFixture f;
  std::uint64_t i = 0;
  for (auto _ : state) {
    auto v = f.index.lookup(bench_key(i++ % LookupFixture::kKeys));
    if (!v || !*v) std::abort();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_Lookup100k);

// Puts of one large value into a mirrored pair of files in the temporary folder
// (or QORVAT_BENCH_DIR). A put writes and reads back its blocks without a sync;
// with the second argument 1 each put is followed by the sync of both files
// that the commit makes before its spine, so the value is durable.
void BM_LargePutFiles(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const bool synced = state.range(1) != 0;
  const std::uint64_t tract_length = 4 * (furrow_count(size) + 1);
  const char* dir = std::getenv("QORVAT_BENCH_DIR");
  auto folder = (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
                ("belmistrad-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  auto open = [&](const char* name) {
    auto file = PosixBlockFile::open(folder / name, PosixBlockFile::Create::if_missing);
    if (!file) std::abort();
    auto device = BlockDevice::open(std::move(*file));
    if (!device || !(*device)->extend(4 + tract_length)) std::abort();
    return std::move(*device);
  };
  {
    Mirror mirror(open("a.qxd"), open("b.qxd"));
    testing::TractIndex index(mirror, 4, tract_length);
    base::Bytes value(size);
    for (std::size_t i = 0; i < size; ++i) value[i] = static_cast<std::uint8_t>(i * 31);
    std::uint64_t n = 0;
    for (auto _ : state) {
      index.start_over();  // everything before is dead space
      if (!index.put(bench_key(n++), value)) std::abort();
      if (synced && !mirror.sync_written()) std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LargePutFiles)
    ->Args({1 << 20, 0})
    ->Args({8 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({8 << 20, 1})
    ->UseRealTime();

// A block file that counts its syncs (each is one fdatasync on a real file).
class CountingFile final : public BlockFile {
 public:
  CountingFile(std::unique_ptr<BlockFile> inner, std::uint64_t* syncs)
      : inner_(std::move(inner)), syncs_(syncs) {}
  std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> out) override {
    return inner_->read_at(offset, out);
  }
  std::expected<std::size_t, FileError> write_at(std::uint64_t offset,
                                                 base::ByteView data) override {
    return inner_->write_at(offset, data);
  }
  std::expected<void, FileError> sync() override {
    ++*syncs_;
    return inner_->sync();
  }
  std::expected<void, FileError> set_length(std::uint64_t bytes) override {
    return inner_->set_length(bytes);
  }
  std::expected<std::uint64_t, FileError> length() override { return inner_->length(); }

 private:
  std::unique_ptr<BlockFile> inner_;
  std::uint64_t* syncs_;
};

// A mirrored pair of vault files in a folder of the temporary folder (or of
// QORVAT_BENCH_DIR), removed when it goes.
struct VaultFolder {
  explicit VaultFolder(const char* tag) {
    const char* dir = std::getenv("QORVAT_BENCH_DIR");
    std::filesystem::path base = dir ? std::filesystem::path(dir)
                                     : std::filesystem::temp_directory_path();
    folder = base / (std::string("belmistrad-") + tag + "-" +
                     std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  ~VaultFolder() { std::filesystem::remove_all(folder); }

  std::unique_ptr<BlockDevice> device(const char* name, std::uint64_t blocks) {
    auto file = PosixBlockFile::open(folder / name, PosixBlockFile::Create::if_missing);
    if (!file) std::abort();
    auto device = BlockDevice::open(std::make_unique<CountingFile>(std::move(*file), &syncs));
    if (!device || !(*device)->extend(blocks)) std::abort();
    return std::move(*device);
  }
  Mirror mirror(std::uint64_t blocks) {
    return Mirror(device("a.qxd", blocks), device("b.qxd", blocks));
  }

  std::filesystem::path folder;
  std::uint64_t syncs = 0;
};

constexpr std::int64_t kBenchNow = 1'700'000'000;
// Blocks before the tract of a new vault.
const std::uint64_t kFormatStart = testing::format_tract_start();

Vault formatted_vault(VaultFolder& f, std::uint64_t tract) {
  auto v = Vault::format(f.mirror(kFormatStart + tract), kBenchNow);
  if (!v) std::abort();
  return std::move(*v);
}

// One storage pass: 1000 puts of 100 bytes and their commit, on files. Also
// counts the fdatasync calls (both files) of one put and of one commit, and
// times the commit alone.
void BM_GroupCommit1000x100(benchmark::State& state) {
  VaultFolder f("group");
  Vault v = formatted_vault(f, 40000);
  const base::Bytes value(100, 0x42);
  // The keys are the caller's: derived once, outside the timed passes.
  std::vector<Key> keys;
  for (std::uint64_t i = 0; i < 1000; ++i) keys.push_back(bench_key(i));
  std::uint64_t round = 0;
  std::uint64_t put_syncs = 0;
  std::uint64_t commit_syncs = 0;
  std::uint64_t puts = 0;
  std::uint64_t commits = 0;
  std::chrono::steady_clock::duration commit_time{};
  for (auto _ : state) {
    ++round;
    for (std::uint64_t i = 0; i < 1000; ++i) {
      std::uint64_t before = f.syncs;
      base::Bytes changed = value;
      changed[0] = static_cast<std::uint8_t>(round);
      if (!v.put(keys[i], changed, kBenchNow)) std::abort();
      put_syncs += f.syncs - before;
      ++puts;
    }
    std::uint64_t before = f.syncs;
    const auto started = std::chrono::steady_clock::now();
    if (!v.commit(kBenchNow)) std::abort();
    commit_time += std::chrono::steady_clock::now() - started;
    commit_syncs += f.syncs - before;
    ++commits;
  }
  state.counters["commit_ms"] =
      std::chrono::duration<double, std::milli>(commit_time).count() / static_cast<double>(commits);
  state.counters["fdatasync_per_put"] = static_cast<double>(put_syncs) / static_cast<double>(puts);
  state.counters["fdatasync_per_commit"] =
      static_cast<double>(commit_syncs) / static_cast<double>(commits);
}
BENCHMARK(BM_GroupCommit1000x100)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One put and one commit alone: what a single write costs in syncs.
void BM_SinglePutCommit(benchmark::State& state) {
  VaultFolder f("single");
  Vault v = formatted_vault(f, 4000);
  for (std::uint64_t i = 0; i < 200; ++i) {
    if (!v.put(bench_key(i), base::Bytes(100, 1), kBenchNow)) std::abort();
  }
  if (!v.commit(kBenchNow)) std::abort();
  std::uint64_t n = 0;
  std::uint64_t syncs = 0;
  for (auto _ : state) {
    std::uint64_t before = f.syncs;
    const std::uint64_t i = n++;
    if (!v.put(bench_key(i % 200), base::Bytes(100, static_cast<std::uint8_t>(i)), kBenchNow) ||
        !v.commit(kBenchNow)) {
      std::abort();
    }
    syncs += f.syncs - before;
    if (v.shape().plow - v.shape().reap > 3000 && !v.reap_step(kBenchNow)) std::abort();
  }
  state.counters["fdatasync_per_put_and_commit"] =
      static_cast<double>(syncs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SinglePutCommit)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// A vault built in memory and then written out to a folder, which spares a
// large setup its fdatasync calls.
// One in-memory disk stands for both files: they hold the same blocks.
struct BuiltVault {
  explicit BuiltVault(std::uint64_t tract) : disk(MemoryDisk::with_blocks(kFormatStart + tract)) {
    auto v = Vault::format(
        Mirror(std::move(*BlockDevice::open(std::make_unique<MemoryBlockFile>(disk))), nullptr),
        kBenchNow);
    if (!v) std::abort();
    vault.emplace(std::move(*v));
  }
  void write_to(VaultFolder& f) {
    vault.reset();
    for (const char* name : {"a.qxd", "b.qxd"}) {
      auto file = PosixBlockFile::open(f.folder / name, PosixBlockFile::Create::if_missing);
      if (!file || !write_all_at(**file, 0, disk->data) || !(*file)->sync()) std::abort();
    }
  }
  std::shared_ptr<MemoryDisk> disk;
  std::optional<Vault> vault;
};

Vault open_folder(VaultFolder& f) {
  auto opened = open_existing(Mirror(f.device("a.qxd", 0), f.device("b.qxd", 0)), nullptr);
  if (!opened || !std::holds_alternative<Vault>(*opened)) std::abort();
  return std::move(std::get<Vault>(*opened));
}

// A committed 100k-key vault on files, built once and opened again and again.
struct Open100kFixture {
  Open100kFixture() : f("open") {
    BuiltVault built(150000);  // 100k leaves and about 30k nodes
    const base::Bytes value(100, 0x33);
    for (std::uint64_t i = 0; i < 100000; ++i) {
      if (!built.vault->put(bench_key(i), value, kBenchNow)) std::abort();
    }
    if (!built.vault->commit(kBenchNow)) std::abort();
    built.write_to(f);
  }
  VaultFolder f;
};

void BM_Open100k(benchmark::State& state) {
  static Open100kFixture fixture;
  for (auto _ : state) {
    Vault v = open_folder(fixture.f);
    if (v.live_count() < 100000) std::abort();
  }
}
BENCHMARK(BM_Open100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// One reap step (a quantum of 128 positions, relocation and commit) on a vault
// whose tract is about half live.
void BM_ReapStep(benchmark::State& state) {
  VaultFolder f("reap");
  {
    BuiltVault built(16384);
    const base::Bytes value(100, 0x21);
    for (std::uint64_t round = 0; round < 4; ++round) {
      for (std::uint64_t i = 0; i < 1500; ++i) {
        if (!built.vault->put(bench_key(i + round * 500), value, kBenchNow)) std::abort();
      }
      if (!built.vault->commit(kBenchNow)) std::abort();
    }
    built.write_to(f);
  }
  Vault v = open_folder(f);
  for (auto _ : state) {
    auto r = v.reap_step(kBenchNow);
    if (!r || !*r) {
      state.SkipWithError(r ? "no room to reap" : r.error().message().c_str());
      break;
    }
  }
}
BENCHMARK(BM_ReapStep)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace belmistrad
