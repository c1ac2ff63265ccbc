// Sending a message on the UI thread: the send pipeline turning a 1 KiB text
// into an encryption job (the chains clone it makes is timed alone beside it,
// to take out of that figure), the durable gate's post of a two-lane
// friendship's chains, clone included, and the retransmission route iterator
// over 1,000 contacts.

#include <benchmark/benchmark.h>

#include "qorvat/types/lanes.hpp"
#include "qorvat/app/messaging/acks.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/send_pipeline.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

namespace types = qorvat::types;
namespace ui = qorvat::ui;

types::Id32 filled(std::uint8_t v) {
  types::Id32 id;
  id.fill(v);
  return id;
}

types::FriendshipChains two_lane_chains() {
  auto c = types::make_friendship_chains(filled(1), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  c.era_index = 1;
  types::open_lane(c, filled(0x70), types::kCurrentEra);
  types::open_lane(c, filled(0x71), types::kCurrentEra);
  c.our_label = filled(0x70);
  return c;
}

// An application over an in-memory vault holding one friendship's chains.
struct SendApp {
  SendApp() {
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    (void)h.vault->set_identity(filled(5));
    h.service->set_recording(false);
    auto services = qorvat::testing::services_with_keys(base::system_clock(), h.vault);
    services->cache_store_for_identity(h.vault, filled(5));
    services->set_current_identity(filled(5));
    app = qorvat::testing::make_test_app(std::move(services));
    app->worker_channels.emplace();
    app->friendships.emplace_back(filled(1), two_lane_chains());
  }
  ~SendApp() { app->chains_writer.stop(); }
  yelb::MemoryVaultHandle h;
  std::unique_ptr<ui::QorvatApp> app;
};

// The UI thread's part: each encryption runs to its end, untimed, before the
// next send, so the worker neither competes for the processor nor piles up jobs.
void BM_SendMessageNow1KiB(benchmark::State& state) {
  SendApp s;
  const ui::ChatMessage message{.body = std::string(1024, 'q'), .timestamp = 1000};
  const types::Id32 token = s.app->friendships.front().second.token;
  for (auto _ : state) {
    if (!ui::send_message_now(*s.app, filled(1), token, {}, false, message)) state.SkipWithError("held");
    state.PauseTiming();
    if (!s.app->worker_channels->chain_encryption.rx.recv()) state.SkipWithError("no result");
    s.app->braid_in_flight.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SendMessageNow1KiB)->Unit(benchmark::kMicrosecond);

// The clone the pipeline hands to the job, alone.
void BM_TwoLaneChainsClone(benchmark::State& state) {
  const types::FriendshipChains live = two_lane_chains();
  for (auto _ : state) {
    types::FriendshipChains copy = live;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_TwoLaneChainsClone)->Unit(benchmark::kMicrosecond);

void BM_PersistChainsTwoLanes(benchmark::State& state) {
  SendApp s;
  const types::FriendshipChains& live = s.app->friendships.front().second;
  std::size_t posted = 0;
  for (auto _ : state) {
    ui::persist_chains(*s.app, live, {});
    if (++posted % 256 == 0) {
      state.PauseTiming();
      s.app->durable_writes->wait_drained();
      state.ResumeTiming();
    }
  }
  s.app->durable_writes->wait_drained();
}
BENCHMARK(BM_PersistChainsTwoLanes)->Unit(benchmark::kMicrosecond);

void BM_NextRetransmitRoute(benchmark::State& state) {
  std::vector<types::Contact> contacts(1000);
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    types::Contact& c = contacts[i];
    c.friendship_id = filled(static_cast<std::uint8_t>(i));
    c.pubkey = filled(0xD0);
    c.ip = i % 2 == 0 ? qorvat::network::SocketAddr::v4({192, 168, 1, static_cast<std::uint8_t>(i)}, 4383)
                      : qorvat::network::SocketAddr::v4({203, 0, 113, static_cast<std::uint8_t>(i)}, 4383);
  }
  const std::optional<qorvat::network::Ipv4Octets> ours = qorvat::network::Ipv4Octets{192, 168, 1, 20};
  for (auto _ : state) {
    ui::RetransmitRoutes routes{contacts, ours};
    std::size_t n = 0;
    while (auto r = ui::next_retransmit_route(routes)) {
      benchmark::DoNotOptimize(r);
      ++n;
    }
    if (n != contacts.size()) state.SkipWithError("a contact without a route");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_NextRetransmitRoute)->Unit(benchmark::kMicrosecond);

}  // namespace
