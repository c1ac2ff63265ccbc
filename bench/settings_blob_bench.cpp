// The settings blob: building and decoding a 512 KiB settings document.
#include <benchmark/benchmark.h>

#include <string>

#include "base/format.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "zemk/fstate.hpp"

namespace {

using qxd::QxdType;

// About 512 KiB of fleet-wide rows across a few key families, with one device map.
void rows(std::vector<zemk::GlobalsRow>& globals, std::vector<zemk::DeviceMap>& devices) {
  static const char* families[] = {"chat", "display", "waves", "privacy", "fleet"};
  // The values alone come to 2,400 times 120, or 288,000 bytes; keys, times and encoding come on
  // top, and the blob_bytes counter gives the real length.
  for (std::size_t i = 0; i < 2400; ++i) {
    // The fill byte wraps at 256, so row 300 is filled with 44. The last field is true for 142
    // rows.
    globals.push_back(zemk::GlobalsRow{base::format("{}.entry.{}", families[i % 5], i),
                                       QxdType::v(0, base::Bytes(120, static_cast<std::uint8_t>(i))),
                                       static_cast<std::int64_t>(1000 + i), i % 17 == 0});
  }
  zemk::DeviceMap map;
  map.device.fill(3);
  map.map_updated = 99;
  for (std::size_t i = 0; i < 40; ++i) {
    map.rows.push_back(zemk::DeviceMapRow{base::format("display.local.{}", i), QxdType::u3(1), 50, i % 2 == 0});
  }
  devices.push_back(std::move(map));
}

void BM_SettingsBlobBuildDecode512KiB(benchmark::State& state) {
  std::vector<zemk::GlobalsRow> globals;
  std::vector<zemk::DeviceMap> devices;
  rows(globals, devices);
  std::size_t length = 0;
  for (auto _ : state) {
    const base::Bytes blob = zemk::build_settings_document(globals, devices);
    length = blob.size();
    auto decoded = qorvat::storage::decode_settings_blob(blob);
    // Tests for failure first, so the row count is read just from a successful decode. Comparing
    // counts also catches a decode that succeeds but loses rows, the flagged ones included.
    if (!decoded || decoded->globals.size() != globals.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["blob_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_SettingsBlobBuildDecode512KiB)->Unit(benchmark::kMillisecond);

void BM_SettingsTopFamilies(benchmark::State& state) {
  std::vector<zemk::GlobalsRow> globals;
  std::vector<zemk::DeviceMap> devices;
  rows(globals, devices);
  // Reads the fleet-wide rows alone; the device map is there because rows() fills both lists.
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::storage::settings_top_families(globals));
}
BENCHMARK(BM_SettingsTopFamilies)->Unit(benchmark::kMicrosecond);

}  // namespace
