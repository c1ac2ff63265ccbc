// The chains persist writer: a gated acknowledgement from its post to its
// release (the vault put alone beside it, to take out of that figure), and the
// encode and put of a four-lane friendship's chains, over the in-memory vault.

#include <benchmark/benchmark.h>

#include "qorvat/app/persist/chains_writer.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"

namespace {

using qorvat::network::status::AckSendRequest;
namespace types = qorvat::types;

types::Id32 filled(std::uint8_t v) {
  types::Id32 id;
  id.fill(v);
  return id;
}

types::FriendshipChains chains_with_lanes(std::size_t lanes) {
  auto c = types::make_friendship_chains(filled(1), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  for (std::size_t i = 0; i < lanes; ++i) types::open_lane(c, filled(static_cast<std::uint8_t>(0x70 + i)), types::kCurrentEra);
  c.our_label = filled(0x70);
  c.mutated_osc = 12345;
  return c;
}

struct Vault {
  Vault() {
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    (void)h.vault->set_identity(filled(5));
    h.service->set_recording(false);
  }
  yelb::MemoryVaultHandle h;
};

// The UI thread copies the live chains into a request and posts it; the
// writer stores them and releases the acknowledgement, which the network
// thread's channel hands over here.
void BM_GatedAckPostToRelease(benchmark::State& state) {
  Vault vault;
  auto services = std::make_shared<qorvat::services::Services>(nullptr, base::system_clock());
  auto counter = std::make_shared<base::DurableWrites>();
  const types::FriendshipChains live = chains_with_lanes(static_cast<std::size_t>(state.range(0)));
  auto [ack_tx, ack_rx] = base::channel<AckSendRequest>();
  qorvat::app::ChainsWriterSlot writer;
  for (auto _ : state) {
    std::vector<qorvat::app::GatedSignal> gated;
    gated.push_back(qorvat::app::Gated<AckSendRequest>{AckSendRequest{}, ack_tx});
    writer.post({live, vault.h.vault, std::move(gated), base::DurableWrites::raise(counter)}, services, counter);
    if (!ack_rx.recv()) state.SkipWithError("acknowledgement withheld");
  }
  writer.stop();
}
BENCHMARK(BM_GatedAckPostToRelease)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The put the figure above holds, of the same blob.
void BM_ChainsPutAlone(benchmark::State& state) {
  Vault vault;
  const auto blob = types::encode_friendship_chains(chains_with_lanes(static_cast<std::size_t>(state.range(0)))).value();
  const auto key = qorvat::storage::entry_key(qorvat::storage::entry_names::chains, filled(1));
  for (auto _ : state) {
    if (!vault.h.vault->put(key, blob)) state.SkipWithError("put failed");
  }
}
BENCHMARK(BM_ChainsPutAlone)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ChainsBlobEncodeAndPut(benchmark::State& state) {
  Vault vault;
  const types::FriendshipChains chains = chains_with_lanes(4);
  for (auto _ : state) {
    if (!qorvat::app::encode_chains_blob(chains, *vault.h.vault)) state.SkipWithError("store failed");
  }
}
BENCHMARK(BM_ChainsBlobEncodeAndPut)->Unit(benchmark::kMicrosecond);

void BM_ChainsBlobEncode(benchmark::State& state) {
  const types::FriendshipChains chains = chains_with_lanes(4);
  for (auto _ : state) benchmark::DoNotOptimize(types::encode_friendship_chains(chains));
}
BENCHMARK(BM_ChainsBlobEncode)->Unit(benchmark::kMicrosecond);

}  // namespace
