// Start-up paths: the control socket handoff and sealing a log for upload.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>

#include "qorvat/diagnostics/log_seal.hpp"
#include "qorvat/platform/control_socket.hpp"

namespace {

// Stands in for the event loop in the handoff run: it drops the event, counts it and reports
// success. That run binds a control socket under a temporary folder, installs this proxy as the
// sink, then plays sender and server in turn and compares the count with the passes made. The
// sealing run is independent and works on a log held in memory.
class CountingProxy final : public vimra::EventLoopProxy {
 public:
  bool send_event(vimra::UserEvent) override {
    ++posted;
    return true;
  }
  std::atomic<std::uint64_t> posted{0};
};

// From sending "show" on a new connection until the user event is posted.
void BM_ShowHandoff(benchmark::State& state) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char templ[] = "/tmp/qbench-XXXXXX";
  if (::mkdtemp(templ) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path root = templ;
  // Set before the bind, so that a lookup of either variable from here on gives the temporary
  // folder.
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  setenv("TMPDIR", root.c_str(), 1);
  const std::filesystem::path data_dir = root / "config" / "qorvat";
  qorvat::platform::bind_control_socket(data_dir);
  auto listener = qorvat::platform::take_pending_control_listener();
  if (!listener) {
    state.SkipWithError("control socket could not be bound");
    return;
  }
  auto proxy = std::make_shared<CountingProxy>();
  qorvat::platform::set_control_event_sink(proxy);
  for (auto _ : state) {
    // One thread plays both sides, so the send goes first and the serve call then has a connection
    // to take.
    qorvat::platform::send_show_to_running(data_dir);
    qorvat::platform::serve_control_connection(listener->get());
  }
  // Exactly one event per pass is expected; a missing or an extra one marks the run as failed.
  if (proxy->posted != static_cast<std::uint64_t>(state.iterations())) state.SkipWithError("a show was lost");
  qorvat::platform::set_control_event_sink(nullptr);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_ShowHandoff)->Unit(benchmark::kMicrosecond);

void BM_SealLog16MiB(benchmark::State& state) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(3);
  auto key = qorvat::diagnostics::log_key(seed);
  base::Bytes log(16u << 20, 0x42);
  for (auto _ : state) {
    auto sealed = qorvat::diagnostics::seal_log_bytes(key, log);
    benchmark::DoNotOptimize(sealed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_SealLog16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
