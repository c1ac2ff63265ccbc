// Vault engine: sealing, record decoding, index lookups and large-value puts.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "belmistrad/hamt_index.hpp"
#include "belmistrad/memory_block_file.hpp"
#include "belmistrad/sealed_block.hpp"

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

void BM_SealBlock(benchmark::State& state) {
  base::Bytes value(3900, 0x5A);
  for (auto _ : state) {
    Block b = encode_lone_leaf(bench_key(1), value);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_SealBlock);

void BM_SealCheck(benchmark::State& state) {
  Block b = encode_lone_leaf(bench_key(1), base::Bytes(3900, 0x5A));
  for (auto _ : state) benchmark::DoNotOptimize(seal_of_block(b));
}
BENCHMARK(BM_SealCheck);

void BM_DecodeNode32(benchmark::State& state) {
  HamtNode node = HamtNode::make(3, bench_key(2));
  for (std::uint64_t i = 0; i < kFanout; ++i) {
    node.children[i] = ChildSlot::stored(1000000 + i * 977, bench_key(i));
  }
  Block b = node.encode();
  for (auto _ : state) benchmark::DoNotOptimize(decode_record(b));
}
BENCHMARK(BM_DecodeNode32);

// A 100k-key index on an in-memory primary, committed once.
struct LookupFixture {
  static constexpr std::uint64_t kKeys = 100000;
  static constexpr std::uint64_t kTract = 150000;  // leaves and about 30k nodes

  LookupFixture()
      : disk(MemoryDisk::with_blocks(4 + kTract)),
        mirror(std::move(*BlockDevice::open(std::make_unique<MemoryBlockFile>(disk))), nullptr) {
    tract.start = 4;
    tract.length = kTract;
    TractAccess a{mirror, tract, live, furrows};
    base::Bytes value(100, 0x11);
    for (std::uint64_t i = 0; i < kKeys; ++i) {
      if (!index.put(a, bench_key(i), value)) std::abort();
    }
    auto top = index.flush_node(a, index.root.at);
    if (!top) std::abort();
    index.root = ChildSlot::stored(*top);
    index.clear_transaction();
  }

  std::shared_ptr<MemoryDisk> disk;
  Mirror mirror;
  TractState tract;
  LiveMap live;
  FurrowSet furrows;
  HamtIndex index;
};

void BM_Lookup100k(benchmark::State& state) {
  static LookupFixture f;
  TractAccess a{f.mirror, f.tract, f.live, f.furrows};
  std::uint64_t i = 0;
  for (auto _ : state) {
    auto v = f.index.lookup(a, bench_key(i++ % LookupFixture::kKeys));
    if (!v || !*v) std::abort();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_Lookup100k);

// Puts of one large value into a mirrored pair of files in the temporary folder.
void BM_LargePutFiles(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::uint64_t tract_length = 4 * (furrow_count(size) + 1);
  auto folder = std::filesystem::temp_directory_path() /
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
    TractState tract;
    tract.start = 4;
    tract.length = tract_length;
    LiveMap live;
    FurrowSet furrows;
    base::Bytes value(size);
    for (std::size_t i = 0; i < size; ++i) value[i] = static_cast<std::uint8_t>(i * 31);
    std::uint64_t n = 0;
    for (auto _ : state) {
      HamtIndex index;
      tract.reap = tract.plow;  // everything before is dead space
      TractAccess a{mirror, tract, live, furrows};
      if (!index.put(a, bench_key(n++), value)) std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LargePutFiles)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();

}  // namespace
}  // namespace belmistrad
