// The UI thread's share of the network drain's chat arms: an in-order frame up
// to its decrypt job (the 16 KiB lane copy included; the decryption runs on
// the braid worker, held back while the arm is timed), an acknowledgement over 512 pending messages, and 1,000
// group acknowledgements over 50 pending group messages in one pass. The
// application has no vault: the chains writes are handed off and refused
// there, as they are posted off the UI thread in the program.

#include <benchmark/benchmark.h>

#include <future>
#include <memory>

#include "base/testing/bytes.hpp"

#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/network_events/group_acks.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "friend_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using qorvat::conversation::MessageRow;
using qorvat::ui::QorvatApp;
namespace types = qorvat::types;

// The friend's chains and a conversation of 1,000 rows; the workers' channels
// catch the decrypt jobs.
std::unique_ptr<QorvatApp> app_with_friend() {
  auto app = qorvat::bench::app_with_friend(1000);
  app->worker_channels.emplace();
  return app;
}

void BM_ChatArmInOrderFrame(benchmark::State& state) {
  auto app = app_with_friend();
  const auto& chains = app->friendships[0].second;
  qorvat::network::status::ChatMessage frame;
  frame.data.assign(1024, 0x5A);
  frame.from = qorvat::network::SocketAddr::v4({127, 0, 0, 1}, 4444);
  frame.tok = chains.token;
  frame.lane = filled(0x66);
  frame.prev = chains.anchors[0];  // the lane has received nothing: every frame is the next one
  frame.signer = filled(0xF1);
  std::uint64_t time = 5'000'000'000'000;
  std::size_t posted = 0;
  // The braid worker waits behind a gate while the arm runs, so only the UI
  // thread's share is timed; the decryptions run between batches, untimed.
  auto gate = std::make_shared<std::promise<void>>();
  const auto hold = [&] {
    gate = std::make_shared<std::promise<void>>();
    (void)app->braid_worker.post([open = gate->get_future().share()] { open.wait(); });
  };
  const auto drain = [&] {
    gate->set_value();
    std::promise<void> done;
    (void)app->braid_worker.post([&] { done.set_value(); });
    done.get_future().wait();
    while (app->worker_channels->chain_decryption.rx.try_recv()) {
    }
  };
  hold();
  for (auto _ : state) {
    qorvat::ui::StatusCall call;
    auto m = frame;
    m.time = ++time;
    qorvat::ui::on_chat_message(*app, call, m);
    if (++posted % 256 == 0) {
      state.PauseTiming();
      drain();
      hold();
      state.ResumeTiming();
    }
  }
  drain();
}
BENCHMARK(BM_ChatArmInOrderFrame)->Unit(benchmark::kMicrosecond);

void BM_AckArm512Pendings(benchmark::State& state) {
  auto app = app_with_friend();
  auto& chains = app->friendships[0].second;
  for (std::int64_t i = 0; i < 512; ++i) {
    types::PendingRow p;
    p.orven_time = 2'000'000 + i;
    p.plaintext_hash = filled(0x42);
    chains.pending_rows.push_back(p);
  }
  const auto pending = chains.pending_rows;
  auto* conv = qorvat::ui::materialize_conversation(*app, 0);
  MessageRow ours;
  ours.timestamp = 2'000'000 + 511;
  ours.is_outgoing = true;
  ours.content = "ours";
  conv->rows.push_back(ours);
  qorvat::network::status::MessageAck ack;
  ack.tok = chains.token;
  ack.hash = filled(0x42);
  ack.time = 2'000'000 + 511;
  ack.signer = filled(0xF1);
  for (auto _ : state) {
    state.PauseTiming();
    chains.pending_rows = pending;
    conv->rows.back().delivered = false;
    qorvat::ui::StatusCall call;
    state.ResumeTiming();
    qorvat::ui::on_message_ack(*app, call, ack);
  }
  if (!conv->rows.back().delivered) state.SkipWithError("the row was not delivered");
}
BENCHMARK(BM_AckArm512Pendings)->Unit(benchmark::kMicrosecond);

void BM_GroupAcks1000Over50(benchmark::State& state) {
  auto app = app_with_friend();
  std::vector<types::Id32> members;
  for (std::uint8_t m = 0; m < 20; ++m) {
    types::Contact c;
    c.identity_key = filled(static_cast<std::uint8_t>(0xC0 + m));
    c.pubkey = filled(static_cast<std::uint8_t>(0x80 + m));
    c.friendship_id = filled(0x31);
    app->contacts.push_back(c);
    members.push_back(c.identity_key);
  }
  const types::Id32 group = filled(0x5C);
  app->molecules.push_back(qorvat::groups::MoleculeRoster{.molecule_id = group});
  auto g = types::make_friendship_chains(group, members, {}, {}, {}, {}, {});
  g.group = true;
  app->conversations.push_back(qorvat::conversation::Conversation::with_token(group, members));
  for (std::int64_t i = 0; i < 50; ++i) {
    types::PendingRow p;
    p.orven_time = 3'000'000 + i;
    p.targets = members;
    g.pending_rows.push_back(p);
    MessageRow r;
    r.timestamp = p.orven_time;
    r.is_outgoing = true;
    r.content = "to the group";
    app->conversations.back().rows.push_back(r);
  }
  app->friendships.emplace_back(group, g);
  qorvat::ui::StatusCall call;
  for (std::size_t i = 0; i < 1000; ++i) {
    // Each member acknowledges the messages in order, one at a time.
    const auto member = static_cast<std::uint8_t>(i % 20);
    call.group_acks.push_back({group, filled(static_cast<std::uint8_t>(0x80 + member)),
                               3'000'000 + static_cast<std::int64_t>(i / 20)});
  }
  for (auto _ : state) {
    state.PauseTiming();
    app->friendships.back().second.pending_rows = g.pending_rows;
    for (auto& r : app->conversations.back().rows) r.delivered = false;
    qorvat::ui::StatusCall pass = call;
    state.ResumeTiming();
    qorvat::ui::apply_group_acks(*app, pass);
  }
  if (!app->friendships.back().second.pending_rows.empty()) state.SkipWithError("a group message stayed pending");
}
BENCHMARK(BM_GroupAcks1000Over50)->Unit(benchmark::kMillisecond);

}  // namespace
