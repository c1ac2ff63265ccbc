// The UI thread's share of presence: one sync record against a conversation
// of 1,000 rows with its digest computed afresh, the verdict of one device's
// answer among 1,000 contacts, and a pass of 1,000 attention and focus frames
// from our siblings with the later kinds that act on them.

#include <benchmark/benchmark.h>

#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/presence_verdict.hpp"
#include "qorvat/app/network_events/handlers/sync_records.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;

using qorvat::ui::QorvatApp;
using qorvat::ui::StatusCall;
namespace types = qorvat::types;
namespace ns = qorvat::network::status;

// Measures handlers working on a QorvatApp built from test services with a fixed identity seed.
// Each benchmark fills the app's lists first, then feeds prepared updates to the handlers with a
// fresh StatusCall per iteration. The app itself is kept between iterations, so later ones start
// from the state earlier ones left. Where a handler could return early and still look fast, a
// check after the loop reads that state and marks the run as failed.
std::unique_ptr<QorvatApp> signed_in_app() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(1, 0x11)));
  return app;
}

// Each field passes a different second argument to id_of, and n tells the contacts apart. The
// benchmarks name a contact by its pubkey, which they copy into update.device.
types::Contact friend_contact(std::uint32_t n) {
  types::Contact f;
  f.id = id_of(n, 0xA1);
  f.identity_key = id_of(n, 0xB1);
  f.identity_hash = id_of(n, 0xC1);
  f.pubkey = id_of(n, 0xD1);
  f.friendship_id = id_of(n, 0xF1);
  f.clutch_state = types::ClutchState::Complete;
  return f;
}

void BM_SyncRecordOver1000Rows(benchmark::State& state) {
  auto app = signed_in_app();
  app->contacts.push_back(friend_contact(0));
  const types::Id32 own = *types::party_id(app->identity, false);
  auto conv = qorvat::session::contact_conversation(app->contacts[0], own);
  conv.hydrated = true;
  for (std::int64_t i = 1; i <= 1000; ++i) {
    qorvat::conversation::MessageRow r;
    // Timestamps rise from 1,000 to 1,000,000 in steps of 1,000, and the even rows are outgoing,
    // so the newest row is one of ours.
    r.timestamp = i * 1000;
    r.is_outgoing = i % 2 == 0;
    r.content = "a message of an ordinary length, about fifty bytes";
    conv.rows.push_back(std::move(r));
  }
  const types::Id32 label = id_of(7, 0x77);
  const types::Id32 friendship = *app->contacts[0].friendship_id;
  auto chains = types::make_friendship_chains(friendship, {own, app->contacts[0].identity_key}, {}, {}, {}, {}, {});
  // Conversation, chains and record all carry this same token; a change to one must be made to all
  // three.
  chains.token = conv.token;
  chains.our_label = label;
  // Taken once the rows are complete and before conv is moved into the app. The record then
  // carries our own count and digest, so the comparison is between equal sides.
  const auto digest = qorvat::conversation::conversation_row_digest(conv);
  ns::SyncRecord record;
  record.tok = conv.token;
  // The head under our own label is 1,000,000, the timestamp of the last outgoing row (row 1,000
  // times 1,000).
  record.lane_heads = {{id_of(8, 0x44), 7}, {label, 1'000'000}};
  record.number = digest.count;
  record.hash = digest.digest;
  app->conversations.push_back(std::move(conv));
  app->friendships.emplace_back(friendship, std::move(chains));
  ns::Online update;
  update.device = *app->contacts[0].pubkey;
  update.online = true;
  update.tail.sync = {record};
  for (auto _ : state) {
    app->conversations[0].row_digest.reset();  // the digest is part of what is measured
    StatusCall call;
    qorvat::ui::apply_sync_records(*app, call, update);
    benchmark::DoNotOptimize(call);
  }
  // Every iteration clears the digest, so a value here can only have been set by the last call.
  if (!app->conversations[0].row_digest) state.SkipWithError("the record was not compared with our rows");
}
BENCHMARK(BM_SyncRecordOver1000Rows)->Unit(benchmark::kMicrosecond);

void BM_PresenceVerdictOver1000Contacts(benchmark::State& state) {
  auto app = signed_in_app();
  for (std::uint32_t n = 0; n < 1000; ++n) app->contacts.push_back(friend_contact(n));
  ns::Online update;
  // Contact 500 sits in the middle of the list, so a search from either end passes about half the
  // contacts.
  update.device = *app->contacts[500].pubkey;
  update.online = true;
  update.addr = qorvat::network::SocketAddr::v4({192, 0, 2, 7}, 4444);
  for (auto _ : state) {
    StatusCall call;
    qorvat::ui::apply_presence_verdict(*app, call, update);
    benchmark::DoNotOptimize(call);
  }
  if (!app->contacts[500].online) state.SkipWithError("the contact did not come online");
}
BENCHMARK(BM_PresenceVerdictOver1000Contacts)->Unit(benchmark::kMicrosecond);

void BM_AttentionAndFocusPassOf1000(benchmark::State& state) {
  auto app = signed_in_app();
  std::vector<types::Id32> siblings;
  for (std::uint32_t n = 0; n < 4; ++n) {
    types::Contact s;
    s.id = id_of(n, 0x5A);
    s.identity_key = id_of(n, 0x5B);
    s.pubkey = id_of(n, 0x5C);
    s.sibling = true;
    siblings.push_back(*s.pubkey);
    app->contacts.push_back(s);
  }
  std::vector<ns::StatusUpdate> updates;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // With four siblings, i % 4 has the parity of i: attention frames come from siblings 0 and 2,
    // focus frames from 1 and 3.
    const types::Id32& from = siblings[i % siblings.size()];
    // Rises by one per frame, from 1000 to 1999, so no two frames of a pass share a value.
    const std::int64_t osc = 1000 + i;
    if (i % 2 == 0) {
      updates.push_back(ns::AttentionReceived{qorvat::network::wire::AttnFrame{osc, from}, from});
    } else {
      // Only odd i arrive here, so i % 16 gives eight different ids. The flag is false when i
      // divides by 3, as for i = 3, 9 and 15.
      updates.push_back(ns::FocusClaimReceived{
          qorvat::network::wire::FocusFrame{id_of(i % 16, 0x70), osc, i % 3 != 0, from}, from});
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Handlers take the update by mutable reference, so each pass works on a copy, made while the
    // clock is stopped. From the second pass on, the app meets the same frames again.
    auto pass = updates;
    StatusCall call;
    state.ResumeTiming();
    // The update's alternative index picks its handler, so the table must keep the order of the
    // alternatives in StatusUpdate.
    for (ns::StatusUpdate& u : pass) app->status_handlers[u.index()](*app, call, u);
    // Runs the later steps in their listed order up to the one labelled "retransmissions", which
    // is left out with all that follow it. Steps without a function are passed over. Renaming that
    // label would let the loop run on to the end.
    for (const qorvat::ui::DrainStep& kind : app->drain_steps.later) {
      if (kind.label == "retransmissions") break;
      if (kind.run) kind.run(*app, call);
    }
    benchmark::DoNotOptimize(call);
  }
}
BENCHMARK(BM_AttentionAndFocusPassOf1000)->Unit(benchmark::kMicrosecond);

}  // namespace
