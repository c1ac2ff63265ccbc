// Delivering messages on the UI thread: the commit of one encryption result
// on a four-lane friendship (the lane advance, the pending row and the chains
// snapshot handed to the chains writer with its gated transmission), the timed
// retransmission over 1,000 friends with four pending messages each and none
// due, and the persist answer naming 500 rows.

#include <benchmark/benchmark.h>

#include "qorvat/types/lanes.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/persist_results.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"
#include "qorvat/app/network_events/retransmissions.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

namespace types = qorvat::types;
namespace ui = qorvat::ui;
namespace network = qorvat::network;
using network::status::ChatSendRequest;

using qorvat::bench::id_of;

// An application over an in-memory vault, with a chat channel nobody reads
// until the benchmark empties it.
struct DeliveryApp {
  // The vault's identity, the cached store and the current identity all use id_of(5, 0), so the
  // services work on the vault opened here. The request senders go to the app and the receivers
  // stay in `rx`, where a benchmark can empty the chat channel or look for messages in it.
  DeliveryApp() {
    h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    (void)h.vault->set_identity(id_of(5, 0));
    h.service->set_recording(false);
    auto services = qorvat::testing::services_with_keys(base::system_clock(), h.vault);
    services->cache_store_for_identity(h.vault, id_of(5, 0));
    services->set_current_identity(id_of(5, 0));
    app = qorvat::testing::make_test_app(std::move(services));
    app->worker_channels.emplace();
    auto [senders, receivers] = network::status::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    rx.emplace(std::move(receivers));
  }
  // The chains writer is stopped first and the senders are dropped next, while everything else is
  // still alive. The members then go in reverse order of declaration: the receivers, the app, and
  // last the vault handle.
  ~DeliveryApp() {
    app->chains_writer.stop();
    app->network_requests.reset();
  }
  // Takes what is queued at this moment and returns at the first empty answer; it does not wait
  // for messages still on their way.
  void drain_chats() {
    while (rx->chat.try_recv()) {
    }
  }
  yelb::MemoryVaultHandle h;
  std::unique_ptr<ui::QorvatApp> app;
  std::optional<network::status::NetworkRequestReceivers> rx;
};

// The root and era index are set before the lanes are opened. The four labels are id_of(0, 0x70)
// to id_of(3, 0x70), and ours is the first, so our_label names an open lane and the commit
// benchmark can ask for its newest key.
types::FriendshipChains four_lane_chains(const types::Id32& friendship) {
  auto c = types::make_friendship_chains(friendship, {id_of(1, 2), id_of(2, 2)}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(id_of(0x51, 9)));
  c.era_index = 1;
  for (std::uint8_t lane = 0; lane < 4; ++lane) types::open_lane(c, id_of(lane, 0x70), types::kCurrentEra);
  c.our_label = id_of(0, 0x70);
  return c;
}

void BM_BraidTxCommitFourLanes(benchmark::State& state) {
  DeliveryApp d;
  const types::Id32 friendship = id_of(1, 1);
  d.app->friendships.emplace_back(friendship, four_lane_chains(friendship));
  types::FriendshipChains& chains = d.app->friendships[0].second;
  ui::BraidSendContext context;
  context.friendship_id = friendship;
  context.token = chains.token;
  context.plaintext = base::Bytes(120, 0x41);
  context.key_bytes = base::Bytes(40, 0x42);
  context.routes.push_back(ui::BraidRoute{{id_of(3, 3)}, network::SocketAddr::v4({203, 0, 113, 9}, 4383),
                                          std::nullopt, id_of(3, 3), std::nullopt});
  context.chars = 40;
  std::int64_t time = qxd::OrvenTime::now();
  for (auto _ : state) {
    state.PauseTiming();
    // Each commit leaves a pending row and may queue a transmission. Clearing both keeps later
    // passes from working on ever longer lists.
    chains.pending_rows.clear();
    d.drain_chats();
    // The last commit advanced the lane, so its head is read again; the one from the previous pass
    // would be out of date.
    context.expected_head = *types::newest_key_of(chains, *chains.our_label);
    qorvat::crypto::ChainEncryptResult result;
    // The result is moved into the commit, so the context is wrapped anew each time, after its
    // expected head has been set.
    result.send_context = base::Opaque::of(context);
    result.ciphertext = base::Bytes(200, 0x43);
    result.era_tag = types::era_tag(chains);
    result.lane_id = *chains.our_label;
    // Incremented before use, so no two results share a time and each is later than the one
    // before.
    result.orven_time = ++time;
    state.ResumeTiming();
    ui::commit_braid_send(*d.app, std::move(result));
  }
  // Finishing the queued writes is left out of the figure, but happens before the app and its
  // vault are torn down.
  d.app->durable_writes->wait_drained();
}
BENCHMARK(BM_BraidTxCommitFourLanes)->Unit(benchmark::kMicrosecond);

void BM_TimedRetransmission1000FriendsNoneDue(benchmark::State& state) {
  DeliveryApp d;
  // One hour ahead in ticks: 3600 seconds times the ticks in a second. The rows stay undue only
  // while setup and measurement together take less than that.
  const std::int64_t later = qxd::OrvenTime::now() + 3600 * qxd::OrvenTime::ticks_per_second;
  for (std::uint32_t i = 0; i < 1'000; ++i) {
    types::Contact& c = d.app->contacts.emplace_back();
    c.id = id_of(i, 1);
    c.identity_key = id_of(i, 2);
    c.pubkey = id_of(i, 3);
    c.friendship_id = id_of(i, 4);
    // The last octet wraps at 256, so friend 300 shares its address with friend 44; the friends
    // are told apart by their ids, not by address.
    c.ip = network::SocketAddr::v4({203, 0, 113, static_cast<std::uint8_t>(i)}, 4383);
    types::FriendshipChains chains = types::make_friendship_chains(*c.friendship_id, {}, {}, {}, {}, {}, {});
    chains.our_label = id_of(i, 5);
    for (int k = 0; k < 4; ++k) {
      types::PendingRow row;
      row.orven_time = later + k;
      row.ciphertext = base::Bytes(200, 0x43);
      // Four rows per friend, due at `later` to `later + 3`, make 4,000 pending rows, none of
      // which should be sent.
      row.next_attempt = later + k;
      chains.pending_rows.push_back(std::move(row));
    }
    d.app->friendships.emplace_back(*c.friendship_id, std::move(chains));
  }
  for (auto _ : state) {
    // A new call for each pass, so nothing gathered in one carries over to the next.
    ui::StatusCall call;
    ui::retransmit_due_messages(*d.app, call);
    benchmark::DoNotOptimize(call.rang_for);
  }
  // Checked once after the loop, as nothing empties the channel during it: one early message from
  // any pass is still there to fail the run.
  if (d.rx->chat.try_recv()) state.SkipWithError("a message was sent before its time");
}
BENCHMARK(BM_TimedRetransmission1000FriendsNoneDue)->Unit(benchmark::kMicrosecond);

void BM_PersistDoneNaming500Rows(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(id_of(0x11, 0));
  types::Contact& f = app->contacts.emplace_back();
  f.id = id_of(1, 1);
  f.identity_key = id_of(1, 2);
  qorvat::conversation::Conversation* c = ui::materialize_conversation(*app, 0);
  std::vector<std::uint64_t> times;
  for (std::int64_t i = 0; i < 2'000; ++i) {
    qorvat::conversation::MessageRow row;
    row.timestamp = 1'000 + i * 1'000;
    row.content = "a message of an ordinary length, with a few words in it";
    row.is_outgoing = true;
    // Names the last 500 of 2,000 rows, indexes 1'500 to 1'999, with timestamps 1'501'000 to
    // 2'000'000.
    if (i >= 1'500) times.push_back(static_cast<std::uint64_t>(row.timestamp));
    c->rows.push_back(std::move(row));
  }
  std::size_t pushed = 0;
  // Only counts the rows handed over, so the push itself costs next to nothing and the total can
  // be checked at the end.
  app->messaging.push_history = [&](ui::AppState&, std::size_t, std::span<const qorvat::conversation::MessageRow> rows,
                                    bool, const std::optional<qorvat::conversation::Id32>&) { pushed += rows.size(); };
  app->messaging.persist_rows = [](ui::AppState&, std::size_t, std::span<const qorvat::conversation::MessageRow>,
                                   std::vector<std::uint64_t>) {};
  const qorvat::app::PersistDone done{times, std::nullopt, std::nullopt, c->token};
  for (auto _ : state) {
    state.PauseTiming();
    // Applying the answer marks the named rows delivered; resetting them gives each pass the same
    // 500 rows to change. The start index must match the one used to fill `times`.
    for (std::size_t i = 1'500; i < c->rows.size(); ++i) c->rows[i].delivered = false;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::apply_persist_done(*app, done));
  }
  // Ten passes must push exactly 5,000 rows; fewer means named rows were passed over, more means
  // some were pushed twice or rows not named were included.
  if (pushed != 500 * static_cast<std::size_t>(state.iterations())) state.SkipWithError("rows not pushed once each");
}
BENCHMARK(BM_PersistDoneNaming500Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
