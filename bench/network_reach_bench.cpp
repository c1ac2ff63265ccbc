// The reachability cycle over 300 contacts of three devices each, once with
// nothing due and once with every contact due (its pings into a channel), and
// the ranking of ten address candidates with the sort.

#include <benchmark/benchmark.h>

#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/reach/network_tick.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "networked_app_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;
using qorvat::network::SocketAddr;
namespace types = qorvat::types;
namespace sync = qorvat::ui::sync;

// Times the periodic reachability cycle and the ranking of address candidates. The two tick
// benchmarks build a networked app holding kContacts three-device contacts, then differ in their
// ping times: one primes them with an untimed tick, the other clears them before each pass. Ticks
// put requests into channels whose receiving ends the fixture holds, so the benchmarks drain those
// by hand. The ranking benchmark needs no app and works on a fixed candidate list.
constexpr std::uint32_t kContacts = 300;

types::Contact three_device_friend(std::uint32_t n) {
  types::Contact f;
  f.id = id_of(n, 0xA1);
  f.identity_key = id_of(n, 0xB1);
  f.identity_hash = id_of(n, 0xC1);
  f.pubkey = id_of(n, 0xD1);
  f.clutch_state = types::ClutchState::Complete;
  // Splitting n over two octets keeps contacts apart beyond 255: n = 299 gives hi = 1 and lo = 43,
  // where a single byte would repeat from n = 256 on.
  const auto lo = static_cast<std::uint8_t>(n & 0xFF);
  const auto hi = static_cast<std::uint8_t>(n >> 8);
  f.ip = SocketAddr::v4({203, hi, lo, 1}, 4383);
  for (std::uint8_t d = 0; d < 3; ++d) {
    // Device 0 carries the contact's own pubkey, while devices 1 and 2 get fills 0xE2 and 0xE3,
    // the same keys that fleet_members lists below.
    f.devices.push_back(types::ContactDevice{SocketAddr::v4({198, hi, lo, static_cast<std::uint8_t>(d + 1)}, 4383),
                                             SocketAddr::v4({10, hi, lo, static_cast<std::uint8_t>(d + 1)}, 4383),
                                             d == 0 ? *f.pubkey : id_of(n, static_cast<std::uint8_t>(0xE1 + d))});
  }
  f.fleet_members = {*f.pubkey, id_of(n, 0xE2), id_of(n, 0xE3)};
  return f;
}

struct TickBench : qorvat::bench::NetworkedAppBench {
  TickBench() {
    for (std::uint32_t n = 0; n < kContacts; ++n) app->contacts.push_back(three_device_friend(n));
    app->services->relay_pipe_live()->store(true);
  }
  void drain() {
    while (rx->ping.try_recv()) {
    }
    while (rx->lan_beacons.try_recv()) {
    }
  }
};

void BM_NetworkTickNothingDue(benchmark::State& state) {
  TickBench b;
  sync::network_tick(*b.app);  // every contact pinged once: none due for a minute
  b.drain();
  for (auto _ : state) {
    sync::network_tick(*b.app);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_NetworkTickNothingDue);

void BM_NetworkTickEveryContactDue(benchmark::State& state) {
  TickBench b;
  for (auto _ : state) {
    state.PauseTiming();
    // With no last ping time each contact counts as due again. Draining in the same pause keeps
    // requests from piling up across iterations and leaves the cost of emptying the channels out
    // of the timing.
    for (types::Contact& c : b.app->contacts) c.last_ping_at.reset();
    b.drain();
    state.ResumeTiming();
    sync::network_tick(*b.app);
  }
  state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_NetworkTickEveryContactDue);

void BM_RankTenCandidatesAndSort(benchmark::State& state) {
  std::vector<sync::AddressCandidate> candidates;
  for (std::uint8_t i = 0; i < 10; ++i) {
    sync::AddressCandidate c;
    // The ten candidates mix three shapes: i = 0, 3, 6, 9 have a public IPv4 address, 1, 4, 7 an
    // IPv6 one, and 2, 5, 8 only a LAN address.
    if (i % 3 == 0) c.public_addr = SocketAddr::v4({203, 0, 113, i}, 4383);
    if (i % 3 == 1) {
      qorvat::network::Ipv6Octets six{0x20, 0x01, 0x0d, 0xb8};
      six[15] = i;
      c.public_addr = SocketAddr::v6(six, 4383);
    }
    // The modulus makes LAN addresses repeat, so i = 2 and i = 7 share one and the ranking meets
    // duplicates.
    c.lan_addr = SocketAddr::v4({192, 168, 1, static_cast<std::uint8_t>(i % 5)}, 4383);
    candidates.push_back(c);
  }
  const std::optional<SocketAddr> fallback = SocketAddr::v4({192, 168, 49, 3}, 4383);
  for (auto _ : state) {
    auto ranked = sync::sorted_device_entries(
        sync::rank_address_candidates(candidates, fallback, sync::LanFilter::accept_all()));
    benchmark::DoNotOptimize(ranked);
  }
}
BENCHMARK(BM_RankTenCandidatesAndSort);

}  // namespace
