// The deferred stage's chat kinds: rows and chains the arms changed are stored
// once per pass, held messages go out on freed slots or a fresh lane, and rows
// a friend lacks are served again while the window keeps a slot free.

#include "base/testing/bytes.hpp"
#include "inbound_fixture.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/app/network_events/chat_follow_ups.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;

// Most of these tests fill the work lists of a StatusCall by hand, as the handlers of a pass
// would, and run one follow-up on it; the last one sends real acknowledgements through the status
// channel instead. Results are read from the fixture's records of persists, flushes and sends, or
// from the chains loaded back out of the vault. SetUp clears the recorded persists so that those
// made while the fixture was built do not count.
class ChatFollowUps : public InboundTest {
 protected:
  void SetUp() override {
    InboundTest::SetUp();
    record.persists.clear();
  }
  std::vector<std::size_t> persisted_contacts() {
    std::vector<std::size_t> out;
    for (const auto& p : record.persists) out.push_back(p.contact);
    return out;
  }
  // Chain writes go through a queue, so the vault is read after the queue has drained. The wait
  // uses the real steady clock, up to 60 s, and not the test's clock. Nothing stored comes back as
  // nullopt.
  std::optional<types::FriendshipChains> stored_chains() {
    EXPECT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    auto stored = groups::gc_retired_lanes_at_load(filled(kInboundFriendship), *h.vault);
    if (!stored) return std::nullopt;
    return std::move(*stored);
  }
  // Puts rows in flight directly, without a send. Just the time is filled in.
  void add_pendings(const std::vector<std::int64_t>& times) {
    for (const std::int64_t t : times) {
      types::PendingRow p;
      p.orven_time = t;
      chains().pending_rows.push_back(p);
    }
  }
};

TEST_F(ChatFollowUps, RowsPersistDropsOnlyRepeatsThatFollowEachOther) {
  const types::Id32 f = app->contacts[kFriend].identity_key;
  const types::Id32 s = app->contacts[kSibling].identity_key;
  ui::StatusCall call;
  // Walks the rule through: the second f repeats its neighbour and is dropped, 0x0E matches no
  // contact, and the last f is stored again because it does not directly follow another f. The
  // result is friend, sibling, friend.
  call.ack_rows_changed = {f, f, s, filled(0x0E), f};
  ui::persist_acked_rows(*app, call);
  EXPECT_EQ(persisted_contacts(), (std::vector<std::size_t>{kFriend, kSibling, kFriend}));
}

TEST_F(ChatFollowUps, CutOverChainsAreStoredAndTheirFriendsHeldRowsFlushed) {
  struct Case {
    std::string name;
    bool friend_has_friendship;
    std::vector<std::size_t> flushed;
  };
  for (const Case& c : std::vector<Case>{{"friend", true, {kFriend}}, {"no friendship id", false, {}}}) {
    SCOPED_TRACE(c.name);
    flushed.clear();
    // The id is not put back, so this case has to come last. The chains are still stored, but with
    // no contact carrying their friendship id there is nobody to flush for.
    if (!c.friend_has_friendship) app->contacts[kFriend].friendship_id.reset();
    // 41 is a marker to recognise in the stored copy. The field is changed directly, so
    // mark_changed has to tell the chains that there is something to write.
    chains().rows_since_ratchet = 41;
    types::mark_changed(chains());
    ui::StatusCall call;
    // The second id belongs to no chains and must pass without effect.
    call.era_cut_over_chains = {filled(kInboundFriendship), filled(0x0E)};
    ui::persist_cut_over_chains(*app, call);
    EXPECT_EQ(flushed, c.flushed);
    const auto stored = stored_chains();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rows_since_ratchet, 41u);
  }
}

TEST_F(ChatFollowUps, AcknowledgedContactsAnswerTheProbeThenFlushAndAcknowledgedChainsAreStored) {
  types::Contact& f = app->contacts[kFriend];
  // With both flags already set, the acknowledgement completes the probe and chain_woven turns
  // true. The friend's held messages are flushed as well.
  f.weave_probe.heard = true;
  f.weave_probe.receive_proven = true;
  ui::StatusCall call;
  call.acked_contacts = {kFriend, 7};
  ui::answer_acked_contacts(*app, call);
  EXPECT_TRUE(app->contacts[kFriend].chain_woven);
  ASSERT_FALSE(flushed.empty());
  EXPECT_EQ(flushed.back(), kFriend);

  chains().rows_since_ratchet = 9;
  types::mark_changed(chains());
  call.acked_chains = {filled(kInboundFriendship), filled(0x0E)};
  ui::persist_acked_chains(*app, call);
  const auto stored = stored_chains();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->rows_since_ratchet, 9u);
}

TEST_F(ChatFollowUps, AReServeLeavesTheLastWindowSlotAndSpendsItsTestimony) {
  // The gate stands in: each accepted row becomes a pending one, as a send would.
  app->messaging.send = [this](ui::AppState&, std::size_t, const ui::ChatMessage& m) {
    record.sends.push_back({kFriend, m.timestamp, m});
    // Without this the in-flight count would not grow during the pass, and the stop at 3 would not
    // be reached from a start of one.
    add_pendings({m.timestamp});
    return true;
  };
  struct Case {
    std::string name;
    std::vector<std::int64_t> in_flight;
    std::vector<std::int64_t> sent;
    std::uint32_t serves;
  };
  // Starting with one in flight, two rows go out, 1 + 2 = 3, and the other six of the batch stay
  // behind. Starting with three, none go out. The serve count rises by 2 in the first case, and by
  // 1 in the second, where nothing was sent.
  const std::vector<Case> cases{
      {"one in flight", {1}, {100, 101}, 2},
      {"window already at three", {1, 2, 3}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chains().pending_rows.clear();
    add_pendings(c.in_flight);
    // These records live in the app and the fixture, so they are emptied for every case.
    record.sends.clear();
    app->reserved_rows.clear();
    app->reserve_testimony.clear();
    const ui::ChainsDevice testimony_key{filled(kInboundFriendship), filled(kFriendDevice)};
    app->reserve_testimony[testimony_key].serve_count = 3;
    // A second device on the same chains, there to show that testimony is kept per device and not
    // per friendship.
    app->reserve_testimony[ui::ChainsDevice{filled(kInboundFriendship), filled(0x0E)}].serve_count = 3;
    logging::clear_log();
    ui::ReserveBatch batch{filled(kInboundFriendship), filled(kFriendDevice), kFriend, {}};
    for (int i = 0; i < 8; ++i) batch.rows.push_back({"row", static_cast<std::uint64_t>(100 + i), 0, 0});
    ui::StatusCall call;
    call.reserve_batches.push_back(batch);

    ui::reserve_rows(*app, call);

    std::vector<std::int64_t> sent;
    for (const auto& s : record.sends) sent.push_back(s.stamp);
    EXPECT_EQ(sent, c.sent);
    std::vector<std::int64_t> marked;
    for (const ui::ReservedRow& r : app->reserved_rows) {
      EXPECT_EQ(r.chains_id, filled(kInboundFriendship));
      marked.push_back(r.orven_time);
    }
    // The order of the reserved rows is not part of what is tested, so they are sorted before the
    // comparison.
    std::ranges::sort(marked);
    EXPECT_EQ(marked, c.sent);
    EXPECT_EQ(lines_starting("CHAT: re-serve stops at 3 in flight").size(), 1u);
    // Only the serving device's testimony is spent.
    EXPECT_EQ(app->reserve_testimony[testimony_key].serve_count, 3 + c.serves);
    EXPECT_EQ((app->reserve_testimony[ui::ChainsDevice{filled(kInboundFriendship), filled(0x0E)}].serve_count), 3u);
    EXPECT_EQ(lines_starting("CHAT: re-served ").size(), c.sent.empty() ? 0u : 1u);
  }
}

// A pass cut short by its budget still stores, in the same call, the rows of
// the acknowledgements it applied; the carried ones are stored by the next call.
TEST_F(ChatFollowUps, ABudgetExitStoresEachChangedConversationOncePerPassThatAppliedItsAcknowledgements) {
  auto [tx, rx] = ns::status_channel();
  app->network_events.emplace(std::move(rx));
  app->peer_port = 4383;
  add_pendings({10, 20, 30});
  for (const std::int64_t t : {10, 20, 30}) add_row(kFriend, t, true);
  constexpr std::size_t kSlow = 2;  // a kind no arm of this test handles: it takes the whole budget
  // Moves the clock by 300 ms from inside a handler, which ends the pass with the last
  // acknowledgement still waiting in the channel.
  app->status_handlers[kSlow] = [this](ui::AppState&, ui::StatusCall&, ns::StatusUpdate&) {
    clock.advance(std::chrono::milliseconds(300));
  };
  auto ack = [&](std::int64_t t) {
    ns::MessageAck m;
    m.tok = chains().token;
    m.time = static_cast<std::uint64_t>(t);
    m.signer = filled(kFriendDevice);
    return m;
  };
  ns::StatusUpdate slow;
  // The kind is chosen by its index in the variant, the same index the handler above is registered
  // under.
  slow.emplace<kSlow>();
  ns::send_wake_event(tx, ack(10));
  ns::send_wake_event(tx, ack(20));
  ns::send_wake_event(tx, std::move(slow));
  // Queued behind the slow update, so the first call applies 10 and 20 and this one waits for the
  // second.
  ns::send_wake_event(tx, ack(30));

  ui::check_status_updates(*app);
  // Two acknowledgements for the same friend in one pass give one store. The second call then
  // applies 30 and stores once more, which makes two.
  EXPECT_EQ(persisted_contacts(), std::vector<std::size_t>{kFriend});
  EXPECT_TRUE(friend_conversation().rows[1].delivered);
  EXPECT_FALSE(friend_conversation().rows[2].delivered);

  ui::check_status_updates(*app);
  EXPECT_EQ(persisted_contacts(), (std::vector<std::size_t>{kFriend, kFriend}));
  EXPECT_TRUE(friend_conversation().rows[2].delivered);
  EXPECT_TRUE(chains().pending_rows.empty());
}

}  // namespace
}  // namespace qorvat::testing
