// Pigeons: the send job's work per slot (seal 256 KiB under the fleet key,
// frame and sign it), the landing's work per slot with the disk left out (open
// the sealed slot, feed the whole's hash, hash the chunk for its key), and
// resuming the spool of 4,000 slots from a file in the page cache.

#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qorvat;

std::array<std::uint8_t, 32> filled32(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

base::Bytes chunk_bytes() {
  base::Bytes b(262'144);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return b;
}

void BM_PigeonSendSlot(benchmark::State& state) {
  const base::Bytes chunk = chunk_bytes();
  const auto key = filled32(0x4F);
  const network::wire::FrameSigner signer =
      network::wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(filled32(0x3C)));
  std::uint32_t idx = 0;
  for (auto _ : state) {
    auto sealed = primitives::seal_box(key, chunk);
    auto frame = network::wire::build_pigeon_chunk(filled32(0x72), filled32(0x22), idx++, std::move(*sealed),
                                                   600'000, std::nullopt, 7'000'000'000'000, signer);
    if (!frame) state.SkipWithError(frame.error().c_str());
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_PigeonSendSlot)->Unit(benchmark::kMicrosecond);

void BM_PigeonLandSlot(benchmark::State& state) {
  const base::Bytes chunk = chunk_bytes();
  const auto key = filled32(0x4F);
  const base::Bytes sealed = *primitives::seal_box(key, chunk);
  primitives::Blake3 whole;
  for (auto _ : state) {
    auto opened = primitives::open_sealed_blob(key, sealed);
    whole.update(*opened);
    benchmark::DoNotOptimize(primitives::blake3(*opened));
  }
  benchmark::DoNotOptimize(whole.finalize());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_PigeonLandSlot)->Unit(benchmark::kMicrosecond);

// Half the slots held, as a spool interrupted midway is found at the next start.
void BM_PigeonSpoolResume(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("qorvat-pigeon-bench-" + std::to_string(::getpid()));
  const storage::Hash32 hash = filled32(0xAB);
  const std::uint64_t size = 4'000ull * ui::sync::kPigeonChunkSize;
  const base::Secret<32> key(filled32(0x4F));
  ui::sync::PigeonSpools spools;
  auto opened = ui::sync::open_pigeon_spool(spools, folder, hash, "bench", size, key, filled32(0xD1));
  if (!opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  const ui::sync::PigeonSpool& s = spools.at(hash);
  const base::Bytes slot(s.layout.sizes.front(), 0x5A);
  for (std::size_t i = 0; i < s.layout.sizes.size(); i += 2) {
    (void)::pwrite(s.file.get(), slot.data(), s.layout.sizes[i], static_cast<off_t>(s.layout.offsets[i]));
  }
  for (auto _ : state) {
    spools.clear();
    auto resumed = ui::sync::open_pigeon_spool(spools, folder, hash, "", size, key, filled32(0xD1));
    if (!resumed || resumed->held != 2'000) state.SkipWithError("resume did not find its slots");
    benchmark::DoNotOptimize(resumed);
  }
  spools.clear();
  fs::remove_all(folder);
}
BENCHMARK(BM_PigeonSpoolResume)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
