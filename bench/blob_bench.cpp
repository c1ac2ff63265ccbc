// The blob store over the in-memory vault: a large file streamed in as chunks,
// and the verified load of a chunked blob (decrypt, chunk checks, whole hash).

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_files.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "yelb/memory_vault.hpp"
#include "qorvat/services/services.hpp"

namespace {

using namespace qorvat::storage;
namespace fs = std::filesystem;

constexpr std::size_t kBlobBytes = 64u << 20;

struct Fixture {
  Fixture() {
    // A resident process reuses its heap. Without this every 64 MiB result is
    // fresh mmap memory, and on a paravirtualised machine its page faults alone
    // (about 300 ms per 64 MiB) would be measured instead of the store.
    if (!std::getenv("BLOB_BENCH_FRESH_MEMORY")) {
      mallopt(M_MMAP_THRESHOLD, 1 << 30);
      mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    h.service->set_recording(false);
    secret.fill(0x5E);
    (void)h.vault->set_identity(secret);
    services = std::make_unique<qorvat::services::Services>(h.vault);
    services->ensure_blob_key(secret);
    bytes.resize(kBlobBytes);
    primitives::Blake3().update(base::as_bytes("blob bench")).finalize(bytes);
    hash = primitives::blake3(bytes);
    saved = save_blob(*services, secret, hash, bytes).has_value();
  }

  yelb::MemoryVaultHandle h;
  std::unique_ptr<qorvat::services::Services> services;
  std::array<std::uint8_t, 32> secret{};
  base::Bytes bytes;
  Hash32 hash{};
  bool saved = false;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_StreamingImport(benchmark::State& state) {
  auto& f = fixture();
  const fs::path file = fs::temp_directory_path() / ("qorvat-blob-bench-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  for (auto _ : state) {
    auto r = save_blob_from_file(*f.services, f.secret, file);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  fs::remove(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlobBytes));
}
BENCHMARK(BM_StreamingImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifiedLoadChunked(benchmark::State& state) {
  auto& f = fixture();
  if (!f.saved) state.SkipWithError("save failed");
  for (auto _ : state) {
    auto loaded = load_blob_verified(*f.services, f.secret, f.hash);
    if (!loaded) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlobBytes));
}
BENCHMARK(BM_VerifiedLoadChunked)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
