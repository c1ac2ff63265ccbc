// Fleet state: merging rosters, encoding and decoding the document, and settings
// lookups.
#include <benchmark/benchmark.h>

#include <string>

#include "qorvat/storage/fleet_settings.hpp"
#include "zemk/fstate.hpp"

namespace {

using qxd::QxdType;

// Writes n big-endian into the first four bytes and the salt into the last, so ids of one salt
// sort by n and ids of different salts never coincide. For example, id_of(258, 9) has b[2] = 1,
// b[3] = 2 and b[31] = 9.
zemk::Bytes32 id_of(std::uint32_t n, std::uint8_t salt) {
  zemk::Bytes32 b{};
  b[0] = static_cast<std::uint8_t>(n >> 24);
  b[1] = static_cast<std::uint8_t>(n >> 16);
  b[2] = static_cast<std::uint8_t>(n >> 8);
  b[3] = static_cast<std::uint8_t>(n);
  b[31] = salt;
  return b;
}

zemk::RosterRow roster_row(std::uint32_t n, std::int64_t updated) {
  // The multiplication for the proof wraps at 32 bits, and because the factor is odd, different n
  // still give different proofs. For n = 1 it gives 2654435761 and for n = 2 it gives 1013904226,
  // so the second row sorts before the first.
  zemk::RosterRow r;
  // Mixed so the inputs are not already in identity order.
  r.proof = id_of(n * 2654435761u, 1);
  r.party = id_of(n, 2);
  r.device = id_of(n, 3);
  r.pin.fill(static_cast<std::uint8_t>(n));
  r.added = 1000 + n;
  r.updated = updated;
  r.trust = 2;
  r.name = "Friend number " + std::to_string(n);
  return r;
}

// Two 10k-row rosters that share half their identities (ties on every tenth).
void BM_MergeRosters10k(benchmark::State& state) {
  std::vector<zemk::RosterRow> a, b;
  for (std::uint32_t i = 0; i < 10'000; ++i) a.push_back(roster_row(i, 100 + i % 7));
  // In the shared range 5,000 to 9,999 either side can be newer: a holds 100 to 106 and b mostly
  // 103. Row 5,000 is a tie at 102 on both sides, as 5,000 % 7 is 2.
  for (std::uint32_t i = 5'000; i < 15'000; ++i) b.push_back(roster_row(i, i % 10 == 0 ? 100 + i % 7 : 103));
  for (auto _ : state) {
    state.PauseTiming();
    // The merge consumes its inputs, so each iteration needs new copies, made while the clock is
    // stopped.
    auto x = a, y = b;
    state.ResumeTiming();
    auto m = zemk::merge_roster_rows(std::move(x), std::move(y));
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_MergeRosters10k)->Unit(benchmark::kMillisecond);

zemk::FleetStateDocument state_of(std::size_t rows) {
  zemk::FleetStateDocument d;
  // The divisions round down: a count below 20 still gives five device maps, but empty ones.
  for (std::uint32_t i = 0; i < rows / 2; ++i) d.roster.push_back(roster_row(i, 5));
  for (std::uint32_t i = 0; i < rows / 4; ++i) {
    d.globals.push_back(zemk::GlobalsRow{"setting.number." + std::to_string(i), QxdType::u5(i), 7, i % 9 == 0});
  }
  for (std::uint32_t m = 0; m < 5; ++m) {
    zemk::DeviceMap map{id_of(m, 9), 8, {}};
    for (std::uint32_t i = 0; i < rows / 20; ++i) {
      map.rows.push_back(zemk::DeviceMapRow{"device.entry." + std::to_string(i), QxdType::x("value"), 6, i % 2 == 0});
    }
    d.devices.push_back(std::move(map));
  }
  return d;
}

// 1000 rows: 500 roster rows, 250 settings and 250 device rows over five maps.
void BM_FstateEncodeDecode1k(benchmark::State& state) {
  const auto doc = state_of(1000);
  for (auto _ : state) {
    auto bytes = zemk::build_fstate_document(doc);
    auto back = zemk::decode_fstate_document(bytes);
    // The null test comes first, so a failed decode is reported without being dereferenced.
    if (!back || back->roster.size() != doc.roster.size()) state.SkipWithError("round trip lost rows");
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_FstateEncodeDecode1k)->Unit(benchmark::kMillisecond);

// 500 fleet rows and a device map of 50; the looked-up keys sit near the end.
void BM_FleetSettingsGet500(benchmark::State& state) {
  qorvat::storage::FleetSettings s(id_of(1, 9));
  for (std::uint32_t i = 0; i < 500; ++i) {
    s.set("settings.family" + std::to_string(i % 7) + ".key" + std::to_string(i), QxdType::u5(i), i);
  }
  // i * 7 + 1 leaves 1 modulo 7, so each key names a family1 row set above, up to key344 for i =
  // 49. The 600 lies above the 0 to 499 passed to set.
  for (std::uint32_t i = 0; i < 50; ++i) s.remove_device("settings.family1.key" + std::to_string(i * 7 + 1), false, 600);
  const std::string keys[] = {"settings.family5.key495", "settings.family1.key344", "missing.key"};
  std::size_t n = 0;
  for (auto _ : state) {
    // The keys take turns, so the reported time is a mean over two keys that were set and one that
    // never was.
    auto r = s.get(keys[n++ % 3]);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FleetSettingsGet500)->Unit(benchmark::kMicrosecond);

}  // namespace
