// The compose box's send path and the fleet's chain sync: one chain-sync frame
// sealed and signed for a chain state of about 10 KB (Ed25519 alone, and with
// the Falcon-512 egg apart), the bridge's hold rule over a long transcript,
// and the compose box's spans turned into byte ranges over 64 KiB of
// mixed-script text.

#include <benchmark/benchmark.h>

#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/bridge_rows.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/app/fleet/fleet_sync_state.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using Id32 = std::array<std::uint8_t, 32>;
namespace sync = qorvat::ui::sync;
namespace types = qorvat::types;
namespace conv = qorvat::conversation;

Id32 filled(std::uint8_t v) {
  Id32 out;
  out.fill(v);
  return out;
}

// A friendship whose encoded chain state is at least 10 KB: lanes are opened
// until it is.
types::FriendshipChains chains_of_10kb() {
  std::vector<Id32> parties;
  for (std::uint8_t i = 1; i <= 64; ++i) parties.push_back(filled(i));
  types::FriendshipChains c = types::make_friendship_chains(filled(0xF0), parties, {}, {}, {}, {}, {});
  c.lane_root = base::Secret<32>(filled(0x51));
  for (const Id32& p : parties) {
    (void)types::open_lane(c, p, types::kCurrentEra);
    auto encoded = types::encode_friendship_chains(c);
    if (encoded && encoded->size() >= 10'240) break;
  }
  return c;
}

sync::ChainSyncBatch batch_for(const types::FriendshipChains& chains, const zemk::DeviceSigner& keys,
                               std::shared_ptr<const qxd::DeviceKeys> installed, base::Sender<qorvat::network::status::PtSendRequest> tx) {
  return sync::ChainSyncBatch{
      std::move(tx),
      {sync::ChainSyncCheckpoint{chains, filled(0xF0), 1}},
      base::Secret<32>(filled(0x5E)),
      5,
      keys.ed25519(),
      {sync::ChainSyncTarget{filled(0x71), qorvat::network::SocketAddr::v4({203, 0, 113, 7}, 4383), {}, {}}},
      std::move(installed)};
}

void run_chain_sync_frame(benchmark::State& state, bool falcon) {
  const types::FriendshipChains chains = chains_of_10kb();
  auto keys = std::make_shared<zemk::DeviceSigner>(
      falcon ? zemk::DeviceSigner::full(zemk::derive_device_keys(base::Bytes{'b', 'e', 'n', 'c', 'h'}))
             : zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x3C))));
  auto [tx, rx] = base::channel<qorvat::network::status::PtSendRequest>();
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sync::ChainSyncBatch b = batch_for(chains, *keys, keys, tx);
    state.ResumeTiming();
    sync::build_chain_sync_frames(std::move(b));
    auto r = rx.try_recv();
    if (!r) {
      state.SkipWithError("no frame was built");
      return;
    }
    bytes = r->frame.size();
    benchmark::DoNotOptimize(r->frame.data());
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}

// Goal: at most 150 us with Ed25519 alone.
void BM_ChainSyncFrameEd25519(benchmark::State& state) { run_chain_sync_frame(state, false); }
BENCHMARK(BM_ChainSyncFrameEd25519)->Unit(benchmark::kMicrosecond);
// The Falcon-512 egg, measured apart.
void BM_ChainSyncFrameFalcon(benchmark::State& state) { run_chain_sync_frame(state, true); }
BENCHMARK(BM_ChainSyncFrameFalcon)->Unit(benchmark::kMicrosecond);

// Goal: at most 50 us. The command in flight is the oldest row, so the scan
// and the look for its final output each walk all 10,000 rows.
void BM_CommandInFlight(benchmark::State& state) {
  conv::Conversation c;
  conv::MessageRow cmd;
  cmd.timestamp = 1;
  cmd.is_outgoing = true;
  cmd.delivered = true;
  cmd.ref_kind = conv::kBridgeCommandRef;
  c.rows.push_back(cmd);
  for (std::int64_t t = 2; t <= 10'000; ++t) {
    conv::MessageRow out;
    out.timestamp = t;
    out.ref_kind = conv::kBridgeOutputRef;
    out.ref_ts = 1;
    out.content = "line";
    c.rows.push_back(std::move(out));
  }
  for (auto _ : state) benchmark::DoNotOptimize(conv::command_in_flight(c));
}
BENCHMARK(BM_CommandInFlight)->Unit(benchmark::kMicrosecond);

// Goal: at most 200 us, linear in the text's length.
void BM_ComposeSpansToBytes(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->compose_box.emplace(40);
  vimra::widgets::MultiTextBox& box = *app->compose_box;
  // Latin, Cyrillic, Devanagari and an emoji: 1 to 4 bytes a character.
  constexpr char32_t kMix[] = {U'a', U'\u0436', U'\u0915', U'\U0001F600', U' ', U'z', U'\u00e9', U'\u4e2d'};
  std::size_t bytes = 0;
  for (std::size_t i = 0; bytes < 64 * 1024; ++i) {
    const char32_t ch = kMix[i % std::size(kMix)];
    box.chars.push_back(ch);
    bytes += ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
  }
  const std::size_t n = box.chars.size();
  for (std::size_t s = 0; s < 1000; ++s) {
    const std::size_t start = s * n / 1000;
    box.spans.push_back(vimra::widgets::StyledSpan{std::string("link"), start, start + 7, 0});
  }
  for (auto _ : state) {
    auto marks = qorvat::ui::compose_pending_marks(*app);
    benchmark::DoNotOptimize(marks.data());
  }
}
BENCHMARK(BM_ComposeSpansToBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
