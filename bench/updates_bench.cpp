// The updater: verifying and reading a four-row manifest, downloading,
// hashing and staging a 64 MiB artefact over loopback TLS end to end, and the
// running release's notes picked from a 66 KB release-notes text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "primitives/ed25519.hpp"
#include "qorvat/network/updates/release_notes.hpp"
#include "qorvat/network/updates/testing/update_server.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "service_client/testing/test_ca.hpp"

namespace {

namespace fs = std::filesystem;
using qorvat::network::testing::ManifestRow;

// Made on the first call and kept for the whole run, so the manifests signed with it and the
// public keys given to their readers belong to one pair.
const primitives::Ed25519KeyPair& key() {
  static const auto k = primitives::Ed25519KeyPair::generate();
  return k;
}

// Goal: at most 100 us for the last of 120 sections in 66 KB of notes.
void BM_ReleaseNotesOf66KB(benchmark::State& state) {
  std::string notes = "# Release notes\r\n\r\n";
  // Headings count down from v1240 until the text is long enough. On the way they pass v1189 to
  // v1180, which begin with "v118" too, so a lookup by prefix would stop at the wrong section.
  for (int v = 240; notes.size() < 66'000; --v) {
    notes += "## v" + std::to_string(1000 + v) + "\r\n";
    for (int i = 0; i < 5; ++i) notes += "  - **Change " + std::to_string(i) + ":** a line of what changed here, told.\r\n";
    notes += "Some paragraph text between the notes.\r\n";
  }
  // This section ends its lines with a bare \n where the ones before use \r\n, and has one bullet,
  // the single line checked for after the loop.
  notes += "## v118\n- **Last:** the section looked for\n";
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::network::release_note_lines(notes, "v118"));
  if (qorvat::network::release_note_lines(notes, "v118").size() != 1) state.SkipWithError("no notes found");
}
BENCHMARK(BM_ReleaseNotesOf66KB)->Unit(benchmark::kMicrosecond);

void BM_ReadFourRowManifest(benchmark::State& state) {
  std::vector<ManifestRow> rows;
  for (std::uint8_t i = 0; i < 4; ++i) {
    rows.push_back(qorvat::network::testing::artefact_row(base::Bytes(100, i), "https://updates.invalid/a" + std::to_string(i)));
  }
  // Signed once outside the loop, so that only reading and verifying are timed.
  const base::Bytes doc = qorvat::network::testing::make_manifest(rows, &key());
  for (auto _ : state) {
    auto m = qorvat::network::read_update_manifest(doc, 0, key().public_key());
    if (!m || m->entries.size() != 4) state.SkipWithError("the manifest did not read");
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ReadFourRowManifest)->Unit(benchmark::kMicrosecond);

void BM_DownloadAndStage64MiB(benchmark::State& state) {
  const std::size_t size = std::size_t{64} << 20;
  base::Bytes body(size);
  // Keeps bits 13 to 20 of the product, so the body varies from byte to byte: 0, 187, 119 for i =
  // 0, 1, 2.
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  service_client::testing::TestCa ca("update bench CA");
  qorvat::network::testing::UpdateServer server(ca.issue({"IP:127.0.0.1"}));
  server.route("/a/qorvat", {200, body});
  server.route("/qorvat/manifest-release.qxd",
               {200, qorvat::network::testing::make_manifest(
                         {qorvat::network::testing::artefact_row(body, server.url() + "/a/qorvat")}, &key())});
  const fs::path dir = fs::temp_directory_path() / ("qorvat-update-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path exe = dir / "qorvat";
  qorvat::network::UpdateConfig config;
  config.base_url = server.url();
  config.ca_pem = ca.certificate_pem();
  config.signing_key = key().public_key();
  config.running = {0, 0, 0};
  config.exe_path = [exe] { return std::expected<fs::path, std::string>(exe); };
  auto manifest = qorvat::network::update_auto_check(0, config);
  if (!manifest) {
    state.SkipWithError(manifest.error().c_str());
    return;
  }
  const auto entry = qorvat::network::pick_platform_entry(manifest->entries).value();
  auto [tx, rx] = base::channel<qorvat::network::UpdateEvent>();
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the small old file back before each round, untimed. The temporary stream closes at the
    // end of the statement, so the text is written out before the update starts.
    std::ofstream(exe) << "old";
    state.ResumeTiming();
    qorvat::network::update_download_and_stage({tx, entry, {}, config});
    // One channel serves all rounds, so each drains it to the end; the last event tells the
    // outcome, and none at all counts as a failure.
    std::optional<qorvat::network::UpdateEvent> last;
    while (auto e = rx.try_recv()) last = std::move(*e);
    // The index is the alternative's position in UpdateEvent, so this number must follow any
    // reordering there.
    if (!last || last->index() != 4) state.SkipWithError("the download did not apply");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  fs::remove_all(dir);
}
// Wall-clock time, because this thread's CPU time would leave out its waits on the socket and
// disk.
BENCHMARK(BM_DownloadAndStage64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
