// The group's delivery tables: the member device token table over 50 groups of
// 20 members, the routes to a group of 50 friends, and one member device's
// acknowledgement over 1,000 held rows owed to 20 devices.

#include <benchmark/benchmark.h>

#include "qorvat/groups/member_acks.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/reach/member_routes.hpp"
#include "qorvat/app/reach/member_tokens.hpp"

#include "../src/tests/fixtures/group_roster_testing.hpp"
#include "app_bench.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;
namespace types = qorvat::types;
namespace sync = qorvat::ui::sync;

// A friend with a device key, two more fleet devices and an address.
types::Contact member_friend(std::uint32_t n) {
  types::Contact f;
  f.id = id_of(n, 0xA1);
  f.identity_key = id_of(n, 0xB1);
  f.pubkey = id_of(n, 0xD1);
  // The device key heads its own fleet list, so each friend counts as three devices: tags 0xD1,
  // 0xD2 and 0xD3 over the same n.
  f.fleet_members = {*f.pubkey, id_of(n, 0xD2), id_of(n, 0xD3)};
  const auto lo = static_cast<std::uint8_t>(n & 0xFF);
  f.ip = qorvat::network::SocketAddr::v4({203, 0, lo, 1}, 4383);
  return f;
}

// Friends go in first, then one roster per group, whose members are named by the friends' identity
// keys (tag 0xB1).
struct GroupsBench : qorvat::bench::AppBench {
  GroupsBench(std::uint32_t friends, std::uint32_t groups, std::uint32_t members) {
    for (std::uint32_t n = 0; n < friends; ++n) app->contacts.push_back(member_friend(n));
    const types::Id32 ours = *types::party_id(app->identity, false);
    for (std::uint32_t g = 0; g < groups; ++g) {
      std::vector<types::Id32> others;
      // Each group takes a run of consecutive friends that starts 7 further on and wraps. With 200
      // friends and 20 members, group 1 holds friends 7 to 26 and group 27 holds 189 to 199 and
      // then 0 to 8. Members must not exceed friends, or a roster would name a friend twice.
      for (std::uint32_t m = 0; m < members; ++m) others.push_back(id_of((g * 7 + m) % friends, 0xB1));
      app->molecules.push_back(qorvat::testing::standing_roster(id_of(g, 0x6A), ours, others));
    }
  }
};

void BM_DeriveMemberDeviceTokens(benchmark::State& state) {
  GroupsBench b(200, 50, 20);
  for (auto _ : state) sync::derive_member_device_tokens(*b.app);
}
BENCHMARK(BM_DeriveMemberDeviceTokens)->Unit(benchmark::kMicrosecond);

void BM_MoleculeMemberRoutes(benchmark::State& state) {
  GroupsBench b(50, 1, 50);
  // The constructor gives this id to group 0, the one group here.
  const types::Id32 group = id_of(0, 0x6A);
  for (auto _ : state) benchmark::DoNotOptimize(sync::molecule_member_routes(*b.app, group));
}
BENCHMARK(BM_MoleculeMemberRoutes)->Unit(benchmark::kMicrosecond);

void BM_ApplyMemberAck(benchmark::State& state) {
  types::FriendshipChains held;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    types::PendingRow row;
    row.orven_time = 1000 + i;
    for (std::uint32_t d = 0; d < 20; ++d) row.targets.push_back(id_of(d, 0xD1));
    held.pending_rows.push_back(std::move(row));
  }
  // Device 7 is among the targets 0 to 19 of each held row.
  const types::Id32 device = id_of(7, 0xD1);
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass works on a fresh copy, so it starts with all 1,000 rows still owed to 20 devices.
    types::FriendshipChains chains = held;
    state.ResumeTiming();
    // 1999 is the time of the last held row, 1000 + 999.
    benchmark::DoNotOptimize(qorvat::groups::apply_member_ack(chains, 1999, device, 1));
  }
}
BENCHMARK(BM_ApplyMemberAck)->Unit(benchmark::kMicrosecond);

}  // namespace
