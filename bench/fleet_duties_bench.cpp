// The fleet and phonebook duties of the tick: the chain-sync scan when no
// friendship moved, the phonebook load that checks every stored record's
// signature, the publication of our record into a large peer store, and the
// roster rows every fleet push gathers.

#include <benchmark/benchmark.h>

#include "logging/log.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/peer_record.hpp"
#include "qorvat/network/zemk/peer_store/peer_snapshot.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/fleet_duties.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using Id32 = std::array<std::uint8_t, 32>;
namespace zemk = qorvat::network::zemk;
namespace wire = qorvat::network::wire;

Id32 numbered(std::uint32_t n, std::uint8_t tag) {
  Id32 id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>((n * 2654435761u) >> ((i % 4) * 8)) ^ static_cast<std::uint8_t>(i);
  id[0] = tag;
  id[1] = static_cast<std::uint8_t>(n);
  id[2] = static_cast<std::uint8_t>(n >> 8);
  id[3] = static_cast<std::uint8_t>(n >> 16);
  return id;
}

std::unique_ptr<QorvatApp> make_app() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  qorvat::ui::SessionRoots roots;
  for (std::size_t i = 0; i < 3; ++i) roots.parts[i] = base::Secret<32>(numbered(static_cast<std::uint32_t>(i), 0x5A));
  app->live_session = roots;
  app->lookup.local_ip = std::make_shared<qorvat::network::FixedLocalIp>(qorvat::network::Ipv4Octets{192, 168, 1, 20});
  return app;
}

// 1,000 friendships of two lanes, all pushed already; one sibling device to push to.
void BM_ChainSyncScan1000FriendshipsNoneMoved(benchmark::State& state) {
  auto app = make_app();
  auto [senders, receivers] = qorvat::network::status::network_request_channels();
  app->network_requests.emplace(std::move(senders));
  app->fleet_epoch_seal = ::zemk::FleetEpochSeal{3, base::Secret<32>(numbered(1, 0xE0))};
  app->services->fleet_key().set(base::Secret<32>(numbered(2, 0xF0)));
  qorvat::types::Contact sibling;
  sibling.sibling = true;
  sibling.pubkey = numbered(1, 0x51);
  sibling.friendship_id = numbered(1, 0x52);
  sibling.devices.push_back(qorvat::types::ContactDevice{std::nullopt, std::nullopt, numbered(1, 0x53)});
  app->contacts.push_back(std::move(sibling));
  for (std::uint32_t i = 0; i < 1000; ++i) {
    auto chains = qorvat::types::make_friendship_chains(numbered(i, 0x01), {numbered(i, 0xA0), numbered(i, 0xB0)}, {},
                                                        {}, {}, {}, {});
    chains.lane_labels = {numbered(i, 0xA0), numbered(i, 0xB0)};
    chains.positions = {3, 4};
    chains.change_counter = 7;
    app->friendships.emplace_back(numbered(i, 0x01), std::move(chains));
  }
  qorvat::ui::sync::chain_sync_push(*app);  // every lane recorded as pushed
  if (app->chain_sync_pushed.size() != 1000) state.SkipWithError("the friendships were not recorded");
  for (auto _ : state) {
    qorvat::ui::sync::chain_sync_push(*app);
    benchmark::DoNotOptimize(app->chain_sync_pushed.size());
  }
}
BENCHMARK(BM_ChainSyncScan1000FriendshipsNoneMoved)->Unit(benchmark::kMicrosecond);

// The stored phonebook holds 1,000 records of this week, each signed by its device.
void BM_PhonebookLoadVerifying1000Records(benchmark::State& state) {
  auto app = make_app();
  auto store = std::make_shared<yelb::MemoryStore>();
  auto handle = yelb::open_memory_vault(store);
  (void)handle.vault->set_identity(app->live_session->parts[1].span());
  app->storage = handle.vault;
  const std::int64_t now = qorvat::network::process_time_base().now_ticks();
  std::vector<zemk::StoredPeer> rows;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    const auto keys = primitives::Ed25519KeyPair::from_seed(numbered(i, 0x30));
    wire::PeerRecord r;
    r.addr = qorvat::network::SocketAddr::v4({198, 51, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 4383);
    r.handle_proof = numbered(i, 0x40);
    r.device_key = keys.public_key();
    r.last_seen = now;
    wire::sign_peer_record(r, keys);
    rows.push_back({std::move(r), now});
  }
  const auto snapshot = zemk::encode_peer_snapshot(rows, app->services->device_keys()->ed25519(), now);
  (void)handle.vault->put(*qorvat::ui::peers::phonebook_entry_key(*app), snapshot.doc);
  for (auto _ : state) {
    state.PauseTiming();
    app->peer_store = std::make_shared<zemk::PeerStore>(qorvat::network::process_time_base());
    app->phonebook_loaded = false;
    logging::clear_log();
    state.ResumeTiming();
    qorvat::ui::peers::phonebook_load(*app);
    benchmark::DoNotOptimize(app->peer_store->lock().rows().size());
  }
  if (app->peer_store->lock().rows().size() != 1000) state.SkipWithError("not every record loaded");
}
BENCHMARK(BM_PhonebookLoadVerifying1000Records)->Unit(benchmark::kMillisecond);

// Our address changes on every pass: sign our record and upsert it into a store
// of 10,000 other records (no contacts to push to, no tasks to start).
void BM_PublicationInto10000RecordStore(benchmark::State& state) {
  auto app = make_app();
  app->peer_store = std::make_shared<zemk::PeerStore>(qorvat::network::process_time_base());
  {
    auto locked = app->peer_store->lock();
    const std::int64_t now = qorvat::network::process_time_base().now_ticks();
    for (std::uint32_t i = 0; i < 10'000; ++i) {
      wire::PeerRecord r;
      r.addr = qorvat::network::SocketAddr::v4({198, 51, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 4383);
      r.handle_proof = numbered(i, static_cast<std::uint8_t>(i));
      r.device_key = numbered(i, 0x30);
      r.last_seen = now;
      zemk::peer_store_upsert(locked, std::move(r));
    }
  }
  std::uint16_t port = 1;
  std::uint32_t passes = 0;
  for (auto _ : state) {
    app->reflexive_address = qorvat::network::SocketAddr::v4({203, 0, 113, 9}, port++ | 1024);
    benchmark::DoNotOptimize(qorvat::ui::peers::publish_own_record(*app));
    if (++passes % 4096 == 0) logging::clear_log();  // the published lines pile up in the buffer otherwise
  }
  if (app->peer_store->lock().rows().size() != 10'001) state.SkipWithError("our record is not in the store");
}
BENCHMARK(BM_PublicationInto10000RecordStore)->Unit(benchmark::kMicrosecond);

// 1,000 friends (and two siblings) and 100 booted friends, half of them
// friends again: the rows of one fleet push.
void BM_CollectFleetRoster1000Contacts100Tombstones(benchmark::State& state) {
  auto app = make_app();
  for (std::uint32_t i = 0; i < 1002; ++i) {
    qorvat::types::Contact c;
    c.sibling = i >= 1000;
    c.identity_hash = numbered(i, 0x01);
    c.identity_key = numbered(i, 0x02);
    c.pubkey = numbered(i, 0x03);
    c.published_name = "friend " + std::to_string(i);
    c.identity_signature.fill(static_cast<std::uint8_t>(i));
    app->contacts.push_back(std::move(c));
  }
  for (std::uint32_t i = 0; i < 100; ++i) {
    // Even ones are friends again; odd ones were never re-added.
    const std::uint32_t n = i % 2 == 0 ? i * 10 : 5000 + i;
    app->booted_contacts.push_back(qorvat::storage::BootedRow{numbered(n, 0x01), numbered(n, 0x02), 1000 + i});
  }
  if (qorvat::ui::sync::collect_fleet_roster(*app).size() != 1050) state.SkipWithError("unexpected row count");
  for (auto _ : state) {
    auto rows = qorvat::ui::sync::collect_fleet_roster(*app);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_CollectFleetRoster1000Contacts100Tombstones)->Unit(benchmark::kMicrosecond);

}  // namespace
