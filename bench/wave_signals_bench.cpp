// The call code's work on the UI thread: a live offer that rings an idle
// application (its ring line written to the log), and an anchor fired as an
// express signal to 8 direct paths and 4 relay devices under two era keys,
// every datagram queued for the network thread.

#include <benchmark/benchmark.h>

#include <memory>

#include "base/testing/bytes.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qxd/orven_time.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;
using qorvat::ui::QorvatApp;
namespace types = qorvat::types;
namespace conv = qorvat::conversation;
namespace calls = qorvat::ui::wave_ui;

std::unique_ptr<QorvatApp> friend_app() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  types::Contact c;
  c.id = filled(0x11);
  c.identity_key = filled(0x12);
  c.pubkey = filled(0x13);
  c.friendship_id = filled(0x14);
  c.online = true;
  app->contacts.push_back(c);
  auto chains = types::make_friendship_chains(filled(0x14), {filled(0x15), filled(0x12)}, {}, {}, {}, {}, {});
  chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x16)));
  types::RetiredEra old;
  old.root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x17)));
  chains.retired = old;
  app->friendships.emplace_back(filled(0x14), std::move(chains));
  return app;
}

void BM_RingingOffer(benchmark::State& state) {
  auto app = friend_app();
  conv::ControlValue offer = calls::wave_signal(conv::CallSignalKind::offer, calls::CallId{});
  offer.nonce = filled(0x21);
  const std::optional<calls::Key32> lane = filled(0x22);
  std::uint8_t n = 0;
  for (auto _ : state) {
    offer.id[0] = ++n;
    offer.id[1] = static_cast<std::uint8_t>(n >> 8);
    calls::handle_wave_signal(*app, 0, offer, lane, ::qxd::OrvenTime::now(), false, false);
    state.PauseTiming();
    app->call.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RingingOffer);

void BM_ExpressFanOut(benchmark::State& state) {
  auto app = friend_app();
  types::Contact& c = app->contacts[0];
  c.pubkey = filled(0x30);
  // 8 paths: 4 device entries of 2 addresses each, and 4 relay devices.
  for (std::uint8_t d = 0; d < 4; ++d) {
    const auto key = filled(static_cast<std::uint8_t>(0x30 + d));
    c.devices.push_back({qorvat::network::SocketAddr::v4({198, 51, 100, d}, 4383),
                         qorvat::network::SocketAddr::v4({10, 0, 0, d}, 4383), key});
    c.fleet_members.push_back(key);
  }
  std::size_t relayed = 0;
  app->call_seams.relay_express = [&](qorvat::ui::AppState&, const qorvat::ui::CallKey&, base::Bytes, std::string) {
    ++relayed;
  };
  const conv::ControlValue offer = calls::wave_signal(conv::CallSignalKind::offer, calls::CallId{});
  const std::optional<calls::Key32> lane = filled(0x22);
  for (auto _ : state) calls::fire_express_signal(*app, 0, offer, ::qxd::OrvenTime::now(), lane);
  benchmark::DoNotOptimize(relayed);
}
BENCHMARK(BM_ExpressFanOut);

}  // namespace
