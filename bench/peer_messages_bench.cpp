// Speed of the receive task's peer-message handlers: a contact's 100-record
// phonebook response decoded, checked record by record and merged into an
// empty peer store, and one report fed to the reflexive map (an address
// already held, and a new address into a full vote table).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "primitives/blake3.hpp"
#include "qorvat/network/status/peer_messages.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qxd/orven_time.hpp"

namespace {

using namespace qorvat::network;

// Measures two receive-side jobs: taking in a signed phonebook response, and learning our public
// address from peers' reports. The response is built, signed and encoded once before the loop, so
// an iteration pays for decoding, handling and merging, not for signing. The reflexive benchmarks
// call the map directly, one repeating a known address and the other inventing new ones. Keys
// throughout are a single repeated byte, which keeps runs reproducible.
wire::Key32 key(std::uint8_t fill) {
  wire::Key32 k;
  k.fill(fill);
  return k;
}

void BM_MergePhonebookResponse100(benchmark::State& state) {
  base::ManualClock clock;
  const auto own = primitives::Ed25519KeyPair::from_seed(key(1));
  const auto sender = primitives::Ed25519KeyPair::from_seed(key(2));
  const std::int64_t now = qxd::OrvenTime::now(clock);
  wire::PbResp m;
  for (int i = 0; i < 100; ++i) {
    // Seeds run from 10 to 109, clear of 1 and 2 used for our own key and the sender's, so the
    // hundred records come from a hundred distinct devices.
    const auto device = primitives::Ed25519KeyPair::from_seed(key(static_cast<std::uint8_t>(10 + i)));
    wire::PeerRecord r;
    r.addr = SocketAddr::v4({203, 0, 113, static_cast<std::uint8_t>(i)}, 4383);
    r.handle_proof = primitives::blake3(device.public_key());
    r.device_key = device.public_key();
    r.last_seen = now - 1'000'000 * i;
    r.lan = IpAddr::v4({192, 168, 1, static_cast<std::uint8_t>(i)});
    // Signing comes last, after the address, proof, time and LAN fields are set.
    wire::sign_peer_record(r, device);
    m.peers.push_back(r);
  }
  m.head.timestamp = now;
  m.head.signer = sender.public_key();
  m.head.provenance = primitives::blake3(sender.public_key());
  // The head's signature is made over the provenance, itself the hash of the sender's public key,
  // so provenance has to be filled first.
  m.head.signature = sender.sign(m.head.provenance);
  const base::Bytes datagram = wire::to_qxd_bytes(m, clock);
  const SocketAddr from = SocketAddr::v4({10, 0, 0, 5}, 4383);

  status::StatusChecker s;
  s.clock = &clock;
  s.own_key = own.public_key();
  s.contact_pubkeys->replace({sender.public_key()});
  TimeBase time(clock);
  std::size_t merged = 0;
  for (auto _ : state) {
    // A new store per iteration keeps the merge going into an empty one; a reused store would
    // already hold these records from the second pass on.
    s.peers = std::make_shared<zemk::PeerStore>(time);
    status::PeerMessages handlers(s, own, status::RelayContext{});
    auto message = wire::from_qxd_bytes(datagram);
    handlers.on_message(std::move(*message), datagram, from);
    merged += s.peers->lock().rows().size();
  }
  // Each pass must leave exactly 100 rows, so 250 iterations have to add up to 25,000; a rejected
  // record would otherwise make the benchmark look faster.
  if (merged != 100 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("records not merged");
}
BENCHMARK(BM_MergePhonebookResponse100)->Unit(benchmark::kMillisecond);

void BM_LearnReflexiveHeld(benchmark::State& state) {
  status::ReflexiveMap map;
  const auto at = base::Clock::Monotonic{};
  const SocketAddr public_addr = SocketAddr::v4({203, 0, 113, 9}, 7000);
  map.learn(public_addr, key(1), status::ReflexiveMode::trusted, at);
  std::uint8_t reporter = 0;
  for (auto _ : state) {
    // The mask cycles through eight reporter keys, 0 to 7. The counter wraps at 256, a multiple of
    // eight, so the cycle continues unbroken.
    benchmark::DoNotOptimize(map.learn(public_addr, key(reporter++ & 7), status::ReflexiveMode::corroborated, at));
  }
}
BENCHMARK(BM_LearnReflexiveHeld);

void BM_LearnReflexiveFullVoteTable(benchmark::State& state) {
  status::ReflexiveMap map;
  const auto at = base::Clock::Monotonic{};
  std::uint32_t i = 0;
  for (auto _ : state) {
    // The two low bytes of i give 65,536 different addresses before any repeats: i = 300 yields 1
    // and 44. The earliest iterations fill the table and are timed too.
    const SocketAddr invented = SocketAddr::v4({198, 18, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 9);
    ++i;
    benchmark::DoNotOptimize(map.learn(invented, key(1), status::ReflexiveMode::corroborated, at));
  }
  if (map.vote_addresses() > status::kReflexiveVoteAddresses) state.SkipWithError("vote table grew");
}
BENCHMARK(BM_LearnReflexiveFullVoteTable);

}  // namespace
