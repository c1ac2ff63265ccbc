// Finding contacts again: a peer-store harvest of 2,000 recent rows against
// 500 contacts, the seed pick over 1,000 contacts, and the root hand-off
// document signed with the Ed25519 egg.

#include <benchmark/benchmark.h>

#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/protocol/address_hunt.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/network/wire/frame_signer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;
using qorvat::network::SocketAddr;
namespace types = qorvat::types;
namespace ui = qorvat::ui;

// Builds contact n with every id derived from n and a tag byte. The 0xC1 and 0xD1 tags must stay
// equal to those BM_PeerStoreHarvest gives its friend rows, or no row would carry a contact's ids.
types::Contact hunted_friend(std::uint32_t n) {
  types::Contact f;
  f.id = id_of(n, 0xA1);
  f.identity_key = id_of(n, 0xB1);
  f.identity_hash = id_of(n, 0xC1);
  f.pubkey = id_of(n, 0xD1);
  // Reads pubkey back through the optional, so it has to come after the assignment above.
  f.fleet_members = {*f.pubkey, id_of(n, 0xE2)};
  f.clutch_state = types::ClutchState::Pending;
  return f;
}

struct HuntBench {
  explicit HuntBench(std::uint32_t contacts) {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(clock));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(1, 0x11)));
    for (std::uint32_t n = 0; n < contacts; ++n) app->contacts.push_back(hunted_friend(n));
    app->spawners.network_tick = [](ui::AppState&, std::optional<std::size_t>) {};
    // Takes the jobs and drops them with the sender: no lookup runs and no entries are sent, which
    // leaves the cost of building the jobs.
    app->phonebook_seams.seed_lookup_task = [](std::vector<qorvat::network::SeedLookupJob> jobs,
                                               base::Sender<std::vector<qorvat::network::PhonebookEntry>>) {
      benchmark::DoNotOptimize(jobs.data());
    };
  }
  // Declared before app, so it is destroyed after the application whose services were made from
  // it.
  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
};

// 2,000 recent rows, one in four a friend's primary device, the rest strangers.
void BM_PeerStoreHarvest(benchmark::State& state) {
  HuntBench b(500);
  b.app->peer_store = std::make_shared<qorvat::network::zemk::PeerStore>(qorvat::network::process_time_base());
  {
    // Held only while the rows are filled in; the closing brace releases it before the timed loop.
    auto locked = b.app->peer_store->lock();
    for (std::uint32_t n = 0; n < 2000; ++n) {
      qorvat::network::wire::PeerRecord r;
      // Splitting n over two octets gives each row its own address: n = 1999 becomes 203.7.207.1.
      const auto lo = static_cast<std::uint8_t>(n & 0xFF);
      const auto hi = static_cast<std::uint8_t>(n >> 8);
      r.addr = SocketAddr::v4({203, hi, lo, 1}, 4383);
      // n / 4 runs from 0 to 499, so each of the 500 contacts gets exactly one row; row 1996
      // belongs to contact 499.
      r.handle_proof = n % 4 == 0 ? id_of(n / 4, 0xC1) : id_of(n, 0x77);
      r.device_key = n % 4 == 0 ? id_of(n / 4, 0xD1) : id_of(n, 0x78);
      r.last_seen = qorvat::network::process_time_base().now_ticks();
      qorvat::network::zemk::peer_store_upsert(locked, r);
    }
  }
  for (auto _ : state) {
    // Each pass harvests at a time one second later than the last.
    b.clock.advance(std::chrono::seconds(1));
    ui::harvest_peer_store(*b.app, true, b.clock.monotonic_now());
  }
}
BENCHMARK(BM_PeerStoreHarvest);

void BM_SeedResolvePick(benchmark::State& state) {
  HuntBench b(1000);
  for (auto _ : state) {
    ui::spawn_seed_resolve(*b.app);
    // Clears the reply slot so that no pass starts with the one before still outstanding.
    b.app->seed_resolve_reply.reset();
  }
}
BENCHMARK(BM_SeedResolvePick);

void BM_BuildCkptRootEd25519(benchmark::State& state) {
  // Made once outside the loop, so deriving the key pair is not timed.
  const auto signer =
      qorvat::network::wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(id_of(2, 0x21)));
  const base::Bytes sealed(72, 0x5E);
  for (auto _ : state) {
    auto doc = qorvat::network::wire::build_ckpt_root(5, 9, sealed, 1, signer);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BuildCkptRootEd25519);

}  // namespace
