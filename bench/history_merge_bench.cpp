// Pages and chain syncs taken into the application: a friend's 200-row page
// into a 10,000-row conversation (older rows it lacked, and the same rows
// again), and a sibling's copy of a 16-lane friendship with every lane moved
// on (the copy made outside the timing).

#include <benchmark/benchmark.h>

#include "base/clock.hpp"
#include "base/testing/bytes.hpp"
#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/conversations/chain_sync.hpp"
#include "qorvat/app/conversations/history_merge.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::conversation::MessageRow;
using qorvat::ui::AppState;
using qorvat::ui::QorvatApp;
using Id32 = std::array<std::uint8_t, 32>;

using base::testing::filled;

// An application with the friend as contact 0 and a sibling device as contact 1; the benchmarks
// rely on those indices and on the device keys 0xF1 and 0x5D. The friendship id and the token both
// come from the same pair of parties, ours and the friend's.
struct Friendship {
  base::ManualClock clock;
  std::unique_ptr<QorvatApp> app;
  Id32 ours{}, fid{}, token{};

  Friendship() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(clock));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    // Both hooks are replaced by empty ones, so neither storing rows nor pushing them on to other
    // devices is part of the measured time.
    app->messaging.persist_rows = [](AppState&, std::size_t, std::span<const MessageRow>, std::vector<std::uint64_t>) {};
    app->messaging.push_history = [](AppState&, std::size_t, std::span<const MessageRow>, bool,
                                     const std::optional<qorvat::conversation::Id32>&) {};
    qorvat::types::Contact friend_contact;
    friend_contact.id = filled(0xA1);
    friend_contact.identity_key = filled(0xB1);
    friend_contact.pubkey = filled(0xF1);
    friend_contact.clutch_state = qorvat::types::ClutchState::Complete;
    qorvat::types::Contact sibling;
    sibling.id = filled(0xA2);
    sibling.identity_key = filled(0xB2);
    sibling.pubkey = filled(0x5D);
    sibling.sibling = true;
    app->contacts = {friend_contact, sibling};
    ours = *qorvat::types::party_id(app->identity, false);
    const Id32 parties[] = {ours, filled(0xB1)};
    fid = qorvat::types::compute_friendship_id(parties);
    token = qorvat::types::conversation_token(parties);
  }
};

// The text depends on the time alone, so two rows built for the same time have equal content
// whichever side they are seen from.
MessageRow text_row(std::int64_t ts, bool out) {
  MessageRow r;
  r.timestamp = ts;
  r.is_outgoing = out;
  r.content = "a message of an ordinary length, number " + std::to_string(ts);
  return r;
}

// `held` rows from time 100,001 on; the page's 200 rows start at `first`.
void BM_FriendPageInto10000Rows(benchmark::State& state) {
  Friendship f;
  f.app->friendships.emplace_back(
      f.fid, qorvat::types::make_friendship_chains(f.fid, {f.ours, filled(0xB1)}, {}, {}, {}, {}, {}));
  const Id32 token = f.app->friendships.back().second.token;
  qorvat::conversation::Conversation* conv = qorvat::ui::materialize_conversation(*f.app, 0);
  // The rows run from 100,001 to 110,000, and those with even i are ours: 100,001 is outgoing,
  // 100,002 incoming.
  for (std::int64_t i = 0; i < 10'000; ++i) conv->rows.push_back(text_row(100'001 + i, i % 2 == 0));
  // A merge may change the rows, so this copy is what each pass starts from.
  const std::vector<MessageRow> held = conv->rows;
  // Argument 0 gives a page of older rows, times 1 to 200; argument 1 gives the first 200 held
  // rows again.
  const bool again = state.range(0) != 0;
  std::vector<MessageRow> page;
  for (std::int64_t i = 0; i < 200; ++i) {
    // The friend's view: our rows are its incoming ones.
    const std::int64_t ts = again ? 100'001 + i : 1 + i;
    // When the rows are sent again, the direction is the reverse of the held one: 100,001 is
    // outgoing here, so the page has it as incoming. In the older page the even i are the friend's
    // own rows, outgoing in its view.
    page.push_back(text_row(ts, (again ? i % 2 == 0 : i % 2 == 1) ? false : true));
  }
  const Id32 rid = filled(0x71);
  std::uint64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    conv = qorvat::ui::conversation_for_contact(*f.app, 0);
    conv->rows = held;
    // The history state is built anew, as if the page had just been asked for: the oldest row held
    // is 100,001, and the pending request carries the same rid as the result below.
    conv->history = qorvat::conversation::HistoryState{};
    conv->history->hist_oldest = 100'001;
    conv->history->pending_request = qorvat::conversation::HistoryRequest{rid, 1, 100'001};
    // The page is copied into the result, so moving the result into the merge leaves the original
    // for the next pass. The signer is the friend's device key.
    qorvat::ui::sync::HistoryPageResult result{token, rid, filled(0xF1), qorvat::ui::sync::HistoryPage{1, true, page}, 0};
    state.ResumeTiming();
    qorvat::ui::merge_history_page(*f.app, std::move(result));
    if (++passes % 1024 == 0) logging::clear_log();
  }
  benchmark::DoNotOptimize(qorvat::ui::conversation_for_contact(*f.app, 0)->rows.size());
  logging::clear_log();
}
BENCHMARK(BM_FriendPageInto10000Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two calls with the same friendship set the same keys, era and labels and differ only in the
// positions: 100 gives 101 to 116 and 200 gives 201 to 216, so each lane is 100 further on in the
// second.
qorvat::types::FriendshipChains sixteen_lanes(const Friendship& f, std::uint64_t position) {
  auto c = qorvat::types::make_friendship_chains(f.fid, {f.ours, filled(0xB1)}, {}, {}, {}, {}, {});
  c.lane_root = base::Secret<32>(filled(0x3A));
  c.history_key = base::Secret<32>(filled(0x4B));
  c.era_index = 4;
  c.era_lineage = filled(0x01);
  // The per-lane lists run in parallel, with one index standing for one lane, so each round
  // appends exactly one entry to every list. A list left out would be shorter than the others.
  for (std::uint8_t l = 1; l <= 16; ++l) {
    c.lane_labels.push_back(filled(l));
    c.positions.push_back(position + l);
    c.lanes.push_back(qorvat::types::Lane{std::nullopt, base::SecretBytes(qorvat::types::kLaneWindowBytes, l)});
    c.era_tags.push_back(0);
    c.last_ident.push_back({});
    c.last_received_hash.push_back(std::nullopt);
    c.last_received_time.push_back(std::int64_t{1});
    c.anchors.push_back({});
  }
  return c;
}

void BM_ApplyChainSync16Lanes(benchmark::State& state) {
  Friendship f;
  const qorvat::types::FriendshipChains ours = sixteen_lanes(f, 100);
  const qorvat::types::FriendshipChains theirs = sixteen_lanes(f, 200);
  std::uint64_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The friendship is put back to the lower positions before each pass; otherwise the second
    // pass would meet lanes already at the incoming positions.
    f.app->friendships.clear();
    f.app->friendships.emplace_back(f.fid, ours);
    // The entry is signed with 0x5D, the device key of the sibling contact, and takes its own copy
    // of the chains because the call moves it away.
    qorvat::ui::sync::ChainSyncResult entry{f.token, filled(0x5D), theirs};
    state.ResumeTiming();
    qorvat::ui::apply_chain_sync(*f.app, std::move(entry));
    // Every 256 passes the writer's stored results and the log are thrown out, with the timer
    // paused, so they neither pile up over a long run nor count in the time.
    if (++passes % 256 == 0) {
      state.PauseTiming();
      f.app->chains_writer.stop();
      (void)f.app->chains_writer.take_stored();
      logging::clear_log();
      state.ResumeTiming();
    }
  }
  // Covers the passes since the last multiple of 256.
  f.app->chains_writer.stop();
  logging::clear_log();
}
BENCHMARK(BM_ApplyChainSync16Lanes)->Unit(benchmark::kMicrosecond);

}  // namespace
