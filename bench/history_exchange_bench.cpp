// The fleet spine and history arms of the drain: a root hand-off opened and
// the epoch advanced, the history request arm up to the hand-off of its serve
// job (the seal worker has ended, so the job is dropped unrun), and the walk
// over 1,000 conversations of which none is due.

#include <benchmark/benchmark.h>

#include "logging/log.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using Id32 = std::array<std::uint8_t, 32>;
namespace ns = qorvat::network::status;

Id32 filled(std::uint8_t v) {
  Id32 id;
  id.fill(v);
  return id;
}
// The number goes into bytes 1 and 2, low byte first, and the other bytes keep the tag: n = 1000
// (0x03E8) gives 0xE8 and 0x03. Ids repeat after 65,536 numbers, so a caller that counts further
// has to fill another byte itself.
Id32 numbered(std::uint32_t n, std::uint8_t tag) {
  Id32 id = filled(tag);
  id[1] = static_cast<std::uint8_t>(n);
  id[2] = static_cast<std::uint8_t>(n >> 8);
  return id;
}

// An application in epoch 7 with its own fleet key and one sibling device as contact 0. The clock
// is declared before the application, so it is built first and destroyed last.
struct Fleet {
  base::ManualClock clock;
  std::unique_ptr<QorvatApp> app;
  std::optional<ns::NetworkRequestReceivers> requests;

  Fleet() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(clock));
    app->lookup.local_ip = std::make_shared<qorvat::network::FixedLocalIp>(qorvat::network::Ipv4Octets{10, 0, 0, 1});
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    app->worker_channels.emplace();
    // The application gets the sending ends and the fixture keeps the receiving ends, so what an
    // arm sends can be taken out again by drain().
    auto [senders, receivers] = ns::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    requests.emplace(std::move(receivers));
    app->peer_port = 4383;
    app->services->fleet_key().set(base::Secret<32>(filled(0x4F)));
    app->fleet_epoch_seal = ::zemk::FleetEpochSeal{7, base::Secret<32>(filled(0x67))};
    qorvat::types::Contact sibling;
    sibling.sibling = true;
    sibling.pubkey = filled(0xF2);
    sibling.ip = qorvat::network::SocketAddr::v4({10, 0, 0, 2}, 4383);
    app->contacts.push_back(sibling);
  }
  // Takes from the pt queue until it has nothing more to give, and drops what it takes; the other
  // queues are left alone.
  void drain() {
    while (requests->pt.try_recv()) {
    }
  }
};

void BM_RootHandOffOpenedAndEpochAdvanced(benchmark::State& state) {
  Fleet f;
  const auto root = qorvat::ui::sync::compute_ckpt_root(*f.app);
  // The key is derived from the same 0x67 bytes as the application's epoch seal, so the frame is
  // sealed under a key the application can derive too. The root inside it is the application's
  // own.
  const auto key = ::zemk::epoch_seal_key(filled(0x67), "ckpt_root");
  // The frame names epoch 8, one above the 7 the application holds, and the sibling's device key
  // 0xF2 as its sender.
  const ns::CkptRootReceived frame{*qorvat::ui::sync::seal_under(key, root), 8, 3, filled(0xF2)};
  qorvat::ui::StatusCall call;
  std::uint64_t passes = 0;
  for (auto _ : state) {
    // The arm moves the seal on, so it is put back to epoch 7 before each call; without this only
    // the first pass would see the frame as an advance.
    f.app->fleet_epoch_seal = ::zemk::FleetEpochSeal{7, base::Secret<32>(filled(0x67))};
    qorvat::ui::on_ckpt_root(*f.app, call, frame);
    benchmark::DoNotOptimize(f.app->fleet_epoch_seal->epoch);
    if (++passes % 4096 == 0) logging::clear_log();  // one line per hand-off piles up otherwise
  }
  // The clearing in the loop happens at multiples of 4096 only: after 5,000 passes the lines of
  // the last 904 are still there.
  logging::clear_log();
}
BENCHMARK(BM_RootHandOffOpenedAndEpochAdvanced);

void BM_HistoryRequestArmJobExcluded(benchmark::State& state) {
  Fleet f;
  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  f.app->storage = h.vault;
  const Id32 ours = *qorvat::types::party_id(f.app->identity, false);
  qorvat::types::Contact friend_contact;
  friend_contact.identity_key = filled(0xB1);
  friend_contact.pubkey = filled(0xF1);
  friend_contact.clutch_state = qorvat::types::ClutchState::Complete;
  // The friend goes in at the front, which moves the sibling from index 0 to index 1.
  f.app->contacts.insert(f.app->contacts.begin(), friend_contact);
  auto chains = qorvat::types::make_friendship_chains(filled(0x31), {ours, filled(0xB1)}, {}, {}, {}, {}, {});
  chains.history_key = base::Secret<32>(filled(0x48));
  // The token has to be read before the chains are moved into the friendship list.
  const Id32 token = chains.token;
  f.app->friendships.emplace_back(filled(0x31), std::move(chains));
  f.app->seal_worker.finish();
  ns::HistoryRequestReceived r;
  // The request names the stored conversation's token and is signed by the friend's device key, so
  // it matches both the friendship and the contact set up above.
  r.tok = token;
  r.signer = filled(0xF1);
  r.limit = 50;
  qorvat::ui::StatusCall call;
  std::uint32_t n = 0;
  for (auto _ : state) {
    f.clock.advance(std::chrono::seconds(1));
    // Each pass is a new request, one second after the last. The helper carries only 16 bits of n,
    // and byte 3 takes the next eight; without it pass 65,537 would repeat the id of pass 1.
    r.rid = numbered(++n, 0x0D);
    r.rid[3] = static_cast<std::uint8_t>(n >> 16);
    qorvat::ui::on_history_request(*f.app, call, r);
  }
  benchmark::DoNotOptimize(f.app->history_request_guard.size());
  logging::clear_log();
}
BENCHMARK(BM_HistoryRequestArmJobExcluded);

void BM_HistoryWalk1000ConversationsNothingDue(benchmark::State& state) {
  Fleet f;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    qorvat::types::Contact c;
    c.identity_key = numbered(i, 0xB0);
    c.pubkey = numbered(i, 0xF0);
    c.online = true;
    f.app->contacts.push_back(c);
    // The contact just pushed is the last one. The sibling holds index 0, so these run from 1 to
    // 1000.
    auto* conv = qorvat::ui::materialize_conversation(*f.app, f.app->contacts.size() - 1);
    conv->history = qorvat::conversation::HistoryState::armed();
    // Half of the largest value lies far beyond any time the clock reaches here, and still leaves
    // room to add to it without wrapping.
    conv->history->next_attempt = std::numeric_limits<std::uint64_t>::max() / 2;  // waits
  }
  qorvat::ui::StatusCall call;
  for (auto _ : state) qorvat::ui::run_history_walk(*f.app, call);
  f.drain();
  logging::clear_log();
}
BENCHMARK(BM_HistoryWalk1000ConversationsNothingDue);

}  // namespace
