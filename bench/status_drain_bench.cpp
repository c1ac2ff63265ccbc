// The network event drain: an empty call (the pre-loop's drains and the
// deferred kinds, all with nothing to do), updates taken from the channel and
// handed to handlers that do nothing, and the bounded channel's send.

#include <benchmark/benchmark.h>

#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/status_drain.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

namespace ns = qorvat::network::status;
using qorvat::ui::AppState;
using qorvat::ui::QorvatApp;

// An application with the network link, the identity and the device key, so
// the gate is open; the real clock.
std::unique_ptr<QorvatApp> drain_app(ns::StatusSender& sender) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  auto [tx, rx] = ns::status_channel();
  sender = std::move(tx);
  app->network_events.emplace(std::move(rx));
  app->peer_port = 4383;
  app->network_requests.emplace(ns::network_request_channels().first);
  app->identity.user_identity_seed.emplace();
  return app;
}

ns::StatusUpdate update_of(std::size_t i) {
  switch (i % 3) {
    case 0: {
      ns::MessageAck a;
      a.time = i;
      return a;
    }
    case 1: {
      ns::ChatMessage m;
      m.time = i;
      m.data = base::Bytes(64, 0x5A);
      return m;
    }
    default:
      return ns::PTSendComplete{};
  }
}

void BM_EmptyDrainCall(benchmark::State& state) {
  ns::StatusSender sender;
  auto app = drain_app(sender);
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::check_status_updates(*app));
}
BENCHMARK(BM_EmptyDrainCall);

void BM_DispatchToNoOpHandlers(benchmark::State& state) {
  constexpr std::size_t kBatch = 4096;
  ns::StatusSender sender;
  auto app = drain_app(sender);
  std::size_t handled = 0;
  for (auto& handler : app->status_handlers) {
    handler = [&handled](AppState&, qorvat::ui::StatusCall&, ns::StatusUpdate&) { ++handled; };
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < kBatch; ++i) ns::send_wake_event(sender, update_of(i));
    state.ResumeTiming();
    qorvat::ui::check_status_updates(*app);
  }
  if (handled != kBatch * state.iterations()) state.SkipWithError("updates were not all handled");
  state.SetItemsProcessed(static_cast<std::int64_t>(handled));
}
BENCHMARK(BM_DispatchToNoOpHandlers);

void BM_SendWakeEventBounded(benchmark::State& state) {
  constexpr std::size_t kBatch = 4096;
  auto [sender, receiver] = ns::status_channel();
  std::size_t n = 0;
  for (auto _ : state) {
    ns::MessageAck ack;
    ack.time = n;
    ns::send_wake_event(sender, ack);
    if (++n % kBatch == 0) {
      state.PauseTiming();
      while (receiver.try_recv()) {
      }
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SendWakeEventBounded);

}  // namespace
