// The commit of an outgoing message: a message encrypted on the braid worker
// moves our lane one key on and becomes pending; its transmissions reach the
// network channel only once the chains carrying that lane position are on
// disk, never when the store fails; a commit against a lane that moved, is
// not ours or is missing changes nothing.

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "qorvat/conversation/express_body.hpp"

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/app/lifecycle/braid_jobs.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/network_events/braid_commit.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using network::status::ChatSendRequest;

constexpr std::uint8_t kCommitFriendship = 0x31;
constexpr std::uint8_t kOurLane = 0x77;
constexpr std::int64_t kSendTime = 5'000'000'000'000;

types::Key32 lane_key(std::uint8_t v) { return types::Key32(std::span<const std::uint8_t, 32>(filled(v))); }

// Chains under era key 0x51 with our lane and the friend's lane, ours advanced once.
types::FriendshipChains sending_chains() {
  auto c = types::make_friendship_chains(filled(kCommitFriendship), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.lane_root = lane_key(0x51);
  c.era_index = 1;
  // The friend's lane is opened first and ours second, so ours sits at index 1 of lane_labels,
  // lanes and positions. The case that removes our lane by erasing begin() + 1 depends on this
  // order.
  types::open_lane(c, filled(0x66), types::kCurrentEra);
  types::open_lane(c, filled(kOurLane), types::kCurrentEra);
  const base::Bytes data = {1, 2, 3};
  types::advance_lane(c, filled(kOurLane), qxd::OrvenTime::e6(1000), {}, data);
  // The label marks lane 0x77 as the one we may write. The commit refuses a lane other than the
  // one named here, and the tests change or drop this label to provoke that refusal.
  c.our_label = filled(kOurLane);
  return c;
}

// Everything in a route follows from one byte, so a test can rebuild the route it expects: 0x40
// gives port 4064 (4000 + 64) and 0x50 gives 4080. recipient_key and device_key are the same here;
// a group's targets come from device_key.
ui::BraidRoute route(std::uint8_t device) {
  ui::BraidRoute r;
  r.relay_keys = {filled(device), filled(device + 1)};
  r.addr = network::SocketAddr::v4({127, 0, 0, 1}, static_cast<std::uint16_t>(4000 + device));
  r.recipient_key = filled(device);
  r.device_key = filled(device);
  return r;
}

// One transmission as the network thread took it, with the lane position of
// the chains on disk at that moment (none: nothing stored).
struct Taken {
  ChatSendRequest request;
  std::optional<std::uint64_t> stored_position;
};

// Joins the braid worker and the chains writer to a chat channel the fixture itself reads. A test
// calls encrypt, which waits until the result is ready, then check_status_updates on its own
// thread to commit it; on_terminate or wait_for_chains_writer then settles the write before the
// outcome is compared.
class BraidCommit : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->worker_channels.emplace();
    auto [senders, receivers] = network::status::network_request_channels();
    auto [chat_tx, chat_rx] = base::channel<ChatSendRequest>([this] { take_chats(); });
    // Filled before the sender reaches the app, since take_chats dereferences chat_rx_ as soon as
    // something is sent. The channel's callback inspects each transmission when it is handed over,
    // not when the test gets round to it.
    chat_rx_.emplace(std::move(chat_rx));
    senders.chat = std::move(chat_tx);
    app->network_requests.emplace(std::move(senders));
    unused_receivers_.emplace(std::move(receivers));
    app->contacts[kFriend].friendship_id = filled(kCommitFriendship);
    app->friendships.emplace_back(filled(kCommitFriendship), sending_chains());
    app->messaging.flush_held = [this](ui::AppState&, std::size_t contact) { flushed.push_back(contact); };
  }
  void TearDown() override {
    // The writer goes first because its thread runs take_chats, which reads h.vault and this
    // fixture's members; those must outlive its last send. The check covers a test that has no app
    // by now.
    if (app) app->chains_writer.stop();
    ConversationAppTest::TearDown();
  }

  // Runs on the writer's thread as each transmission is sent.
  void take_chats() {
    while (auto t = chat_rx_->try_recv()) {
      // Reads the disk before taking the lock, so mu_ covers only the append and taken() is not
      // held up by a vault read. The loop empties the channel, as one wake-up may stand for
      // several transmissions.
      auto stored = groups::gc_retired_lanes_at_load(filled(kCommitFriendship), *h.vault);
      std::optional<std::uint64_t> position;
      if (stored) position = types::position_of(*stored, filled(kOurLane));
      std::lock_guard lock(mu_);
      taken_.push_back({*t, position});
    }
  }
  std::vector<Taken> taken() {
    std::lock_guard lock(mu_);
    return taken_;
  }

  // Finds the entry by place, not by id, so it still reaches the chains after a case has changed
  // their id. It needs at least one friendship in the list.
  types::FriendshipChains& chains() { return app->friendships.front().second; }

  // Encrypts `plaintext` on the program's braid worker and leaves the result
  // on the application's channel; the context's head is the lane's head now.
  void encrypt(base::Bytes plaintext, std::vector<ui::BraidRoute> routes, std::vector<base::Bytes> inputs = {},
               std::int64_t time = kSendTime) {
    ui::BraidSendContext context;
    context.friendship_id = filled(kCommitFriendship);
    context.token = chains().token;
    context.plaintext = plaintext;
    context.inputs = std::move(inputs);
    context.routes = std::move(routes);
    // Taken before the job is posted; the commit later compares it with the lane's head and is
    // voided if they differ. The lane is looked up by kOurLane, not by our_label, so this still
    // resolves when a test points our_label elsewhere.
    context.expected_head = *types::newest_key_of(chains(), filled(kOurLane));
    context.chars = plaintext.size();
    context.control = control;
    // std::function needs a callable that can be copied and a promise cannot be, hence the shared
    // pointer. Each call makes a new promise, because setting one twice throws.
    auto woke = std::make_shared<std::promise<void>>();
    auto ready = woke->get_future();
    crypto::ChainEncryptJob job{chains(), base::SecretBytes(plaintext.begin(), plaintext.end()), time,
                                app->worker_channels->chain_encryption.tx,
                                std::make_shared<const std::function<void(std::uint32_t)>>(
                                    [woke](std::uint32_t) { woke->set_value(); }),
                                base::Opaque::of(std::move(context))};
    // Marked by hand, as the job is posted directly; the tests then check that the drain clears
    // the mark after a commit, a voided commit and a failed encryption.
    app->braid_in_flight.insert(filled(kCommitFriendship));
    // A failed ASSERT leaves only this helper, not the test that called it. The wait is bounded,
    // so a lost wake-up becomes a failure after 60 seconds rather than a hang.
    ASSERT_TRUE(ui::post_braid_job(app->braid_worker, std::move(job)));
    ASSERT_EQ(ready.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }

  // Waits (bounded) until the chains writer has finished what it was handed.
  void wait_for_chains_writer() {
    ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  }

  std::vector<std::size_t> flushed;
  std::optional<conversation::ControlValue> control;  // of the next message encrypted

 private:
  std::optional<base::Receiver<ChatSendRequest>> chat_rx_;
  std::optional<network::status::NetworkRequestReceivers> unused_receivers_;
  std::mutex mu_;
  std::vector<Taken> taken_;
};

TEST_F(BraidCommit, TheCommitAdvancesOurLaneAndSendsOnlyOnceTheChainsAreStored) {
  const base::Bytes plaintext = {'h', 'e', 'l', 'l', 'o'};
  const std::vector<base::Bytes> inputs = {{9, 9}, {8}};
  // A copy advanced by hand with the same time, inputs and plaintext acts as the reference: the
  // commit has to arrive at the same newest key. It must be taken before the commit, while the
  // lane is still at the old position.
  types::FriendshipChains expected = chains();
  const std::uint64_t position = *types::position_of(expected, filled(kOurLane));
  std::vector<base::ByteView> input_views(inputs.begin(), inputs.end());
  types::advance_lane(expected, filled(kOurLane), qxd::OrvenTime::e6(kSendTime), input_views, plaintext);

  encrypt(plaintext, {route(0x40), route(0x50)}, inputs);
  ui::check_status_updates(*app);

  auto& c = chains();
  EXPECT_EQ(*types::position_of(c, filled(kOurLane)), position + 1);
  EXPECT_EQ(*types::newest_key_of(c, filled(kOurLane)), *types::newest_key_of(expected, filled(kOurLane)));
  EXPECT_EQ(types::last_ident_of(c, filled(kOurLane)).size(), plaintext.size());
  ASSERT_EQ(c.pending_rows.size(), 1u);
  const types::PendingRow& row = c.pending_rows[0];
  // The row is stamped with the time given to the job, and its next attempt is counted from that
  // stamp, not from the clock. attempts starts at 1 because the first transmission is counted at
  // commit.
  EXPECT_EQ(row.orven_time, kSendTime);
  EXPECT_EQ(row.next_attempt, kSendTime + 1'420'407'826);
  EXPECT_EQ(row.attempts, 1);
  EXPECT_EQ(row.ident, plaintext);
  EXPECT_EQ(row.ciphertext.size(), plaintext.size());
  EXPECT_TRUE(row.targets.empty());
  EXPECT_EQ(c.last_sent_hash, row.msg_hp);
  EXPECT_FALSE(app->braid_in_flight.contains(filled(kCommitFriendship)));
  EXPECT_EQ(flushed, std::vector<std::size_t>{kFriend});
  EXPECT_EQ(lines_starting("CHAT: message ("),
            std::vector<std::string>{"CHAT: message (5 chars) committed \u2014 transmit to 2 route(s) rides the "
                                     "durable chains write"});

  app->on_terminate();  // the quit waits for the chains write and its frames
  const auto out = taken();
  ASSERT_EQ(out.size(), 2u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    const ui::BraidRoute r = route(i == 0 ? 0x40 : 0x50);
    // On disk before it left: the lane position the message was sent under.
    EXPECT_EQ(out[i].stored_position, position + 1);
    const ChatSendRequest& t = out[i].request;
    EXPECT_EQ(t.data, row.ciphertext);
    EXPECT_EQ(t.relay_keys, r.relay_keys);
    EXPECT_EQ(t.era, types::era_tag(c));
    EXPECT_EQ(t.addr, r.addr);
    EXPECT_EQ(t.recipient_key, r.recipient_key);
    EXPECT_EQ(t.tok, c.token);
    EXPECT_EQ(t.lane, filled(kOurLane));
    EXPECT_EQ(t.prev, row.prev_msg_hp);
    EXPECT_EQ(t.orven_time, static_cast<std::uint64_t>(kSendTime));
  }
}

TEST_F(BraidCommit, ACallOffersCommitCapturesItsLaneKeyOnceAndFiresTheExpressOffer) {
  struct Fired {
    std::size_t contact;
    ui::ExpressFire fire;
  };
  std::vector<Fired> fired;
  app->call_seams.fire_express_signal = [&](ui::AppState&, std::size_t contact, const ui::ExpressFire& f) {
    fired.push_back({contact, f});
  };
  conversation::ControlValue offer;
  offer.tag = conversation::kCallSignalTag;
  offer.sub_kind = static_cast<std::uint8_t>(conversation::CallSignalKind::offer);
  offer.id.fill(0x0C);
  app->call.emplace();  // the wave this device is dialling
  app->call->phase = wave::WavePhase::Outgoing;
  app->call->outgoing = true;
  app->call->call_id = offer.id;
  control = offer;
  ui::CallKey head{};
  // Read before the commit: once that has run, the lane's newest key is the next one, and
  // comparing with that would miss a key captured too late.
  std::copy_n(types::newest_key_of(chains(), filled(kOurLane))->data(), head.size(), head.begin());
  encrypt({'o'}, {route(0x40)});
  ui::check_status_updates(*app);
  EXPECT_EQ(app->call->offer_lane_key, std::optional<ui::CallKey>(head));
  EXPECT_EQ(lines_starting("WAVE: offer lane key captured at commit \u2014 basket egg secured").size(), 1u);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].contact, kFriend);
  EXPECT_EQ(fired[0].fire.signal, offer);
  EXPECT_EQ(fired[0].fire.lane_key, std::optional<ui::CallKey>(head));
  EXPECT_EQ(fired[0].fire.now, kSendTime);

  // The same offer's row again: the key stays the first one, nothing fires.
  encrypt({'o', 'o'}, {route(0x40)}, {}, kSendTime + 10);
  ui::check_status_updates(*app);
  // control still holds the offer, so this was a second commit with the same id. The lane's head
  // has moved since the first, which is what shows that offer_lane_key keeps its first value.
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(app->call->offer_lane_key, std::optional<ui::CallKey>(head));
  EXPECT_EQ(lines_starting("WAVE: offer").size(), 1u);

  // A wave this device dialed that is no longer the call: only told. A plain
  // message and another kind of call signal: nothing.
  app->call.reset();
  app->dialed_waves.insert(offer.id);
  encrypt({'o', 'o', 'o'}, {route(0x40)}, {}, kSendTime + 20);
  ui::check_status_updates(*app);
  EXPECT_EQ(lines_starting("WAVE: offer 0c0c0c0c committed with no matching outgoing wave \u2014 lane key NOT "
                           "captured, the express offer will never fire")
                .size(),
            1u);
  conversation::ControlValue hangup = offer;
  hangup.sub_kind = static_cast<std::uint8_t>(conversation::CallSignalKind::hangup);
  for (const std::optional<conversation::ControlValue>& other : {std::optional<conversation::ControlValue>(),
                                                                 std::optional<conversation::ControlValue>(hangup)}) {
    control = other;
    encrypt({'p'}, {route(0x40)}, {}, kSendTime + 30 + (other ? 1 : 0));
    ui::check_status_updates(*app);
  }
  EXPECT_EQ(lines_starting("WAVE: offer").size(), 2u);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(BraidCommit, TheDecryptionsDrainTellsWhetherAnyFrameCame) {
  std::size_t handed = 0;
  app->messaging.chat_frame = [&](ui::AppState&, crypto::ChainDecryptResult) { ++handed; };
  EXPECT_FALSE(ui::drain_braid_rx(*app)) << "nothing came";
  // Counting frames as well as checking the return value shows that a single call empties the
  // channel: two results go in and both are handed on.
  ASSERT_TRUE(app->worker_channels->chain_decryption.tx.send(crypto::ChainDecryptResult{}));
  ASSERT_TRUE(app->worker_channels->chain_decryption.tx.send(crypto::ChainDecryptResult{}));
  EXPECT_TRUE(ui::drain_braid_rx(*app));
  EXPECT_EQ(handed, 2u);
}

TEST_F(BraidCommit, AFailedChainsWriteNeverSendsTheMessage) {
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  encrypt({'x'}, {route(0x40)});
  ui::check_status_updates(*app);
  // The commit does not wait for the disk: the row is pending in memory although the write fails.
  // on_terminate settles the write, so an empty list after it means the message was never sent,
  // not that it is still on its way.
  ASSERT_EQ(chains().pending_rows.size(), 1u);
  app->on_terminate();
  EXPECT_TRUE(taken().empty());
  EXPECT_FALSE(app->chains_durable.contains(filled(kCommitFriendship)));
}

TEST_F(BraidCommit, WithoutTheNetworkThreadTheChainsAreStillStored) {
  // With no request channel there is nothing to transmit, yet the lane has moved on and that
  // position must still reach the disk. The usual commit line is absent, as it reports a
  // transmission.
  app->network_requests.reset();
  encrypt({'x'}, {route(0x40)});
  ui::check_status_updates(*app);
  app->on_terminate();
  auto stored = groups::gc_retired_lanes_at_load(filled(kCommitFriendship), *h.vault);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->pending_rows.size(), 1u);
  EXPECT_TRUE(lines_starting("CHAT: message (").empty());
}

TEST_F(BraidCommit, GroupTargetsAreTheRoutesDeviceKeysSortedOnce) {
  chains().group = true;
  auto no_key = route(0x10);
  no_key.device_key.reset();
  // Four routes give two targets: 0x50 appears twice and is kept once, the route without a device
  // key is left out, and 0x40 comes before 0x50 after sorting.
  encrypt({'g'}, {route(0x50), route(0x40), route(0x50), no_key});
  ui::check_status_updates(*app);
  ASSERT_EQ(chains().pending_rows.size(), 1u);
  EXPECT_EQ(chains().pending_rows[0].targets, (std::vector<types::Id32>{filled(0x40), filled(0x50)}));
}

// What goes wrong between posting the job and its result.
TEST_F(BraidCommit, AVoidedCommitChangesNothingAndSendsNothing) {
  const std::string voided =
      "CHAT: send commit CAS voided \u2014 the lane moved while encrypting (era adopt); the held-row sweep "
      "re-encrypts at the fresh position";
  const struct {
    const char* what;
    std::function<void(types::FriendshipChains&, ui::QorvatApp&)> meanwhile;
    std::vector<std::string> lines;
  } cases[] = {
      {"our lane moved",
       [](types::FriendshipChains& c, ui::QorvatApp&) {
         const base::Bytes other = {7};
         types::advance_lane(c, filled(kOurLane), qxd::OrvenTime::e6(2000), {}, other);
       },
       {voided}},
      {"our label absent", [](types::FriendshipChains& c, ui::QorvatApp&) { c.our_label.reset(); },
       {"LANE VIOLATION: send-commit on non-minted lane 77777777 (ours: none) \u2014 refused, single-writer rule",
        voided}},
      {"another lane is ours", [](types::FriendshipChains& c, ui::QorvatApp&) { c.our_label = filled(0x66); },
       {"LANE VIOLATION: send-commit on non-minted lane 77777777 (ours: 66666666) \u2014 refused, single-writer "
        "rule",
        voided}},
      {"our lane gone",
       [](types::FriendshipChains& c, ui::QorvatApp&) {
         // The three vectors run in parallel, so the same index goes from each; erasing from one
         // only would pair labels with the wrong lanes.
         c.lane_labels.erase(c.lane_labels.begin() + 1);
         c.lanes.erase(c.lanes.begin() + 1);
         c.positions.erase(c.positions.begin() + 1);
       },
       {voided}},
      {"chains gone", [](types::FriendshipChains&, ui::QorvatApp& a) { a.friendships.front().first = filled(0x99); },
       {voided}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app->friendships.clear();
    app->friendships.emplace_back(filled(kCommitFriendship), sending_chains());
    flushed.clear();
    encrypt({'v'}, {route(0x40)});
    c.meanwhile(chains(), *app);
    // The snapshot follows the case's own change, so any difference found later was made by the
    // drain.
    const types::FriendshipChains before = chains();
    logging::clear_log();
    ui::check_status_updates(*app);

    EXPECT_EQ(chains().pending_rows.size(), 0u);
    EXPECT_EQ(chains().positions, before.positions);
    EXPECT_EQ(chains().mutated_osc, before.mutated_osc);
    EXPECT_FALSE(chains().last_sent_hash);
    EXPECT_FALSE(app->braid_in_flight.contains(filled(kCommitFriendship)));
    std::vector<std::string> lines = lines_starting("LANE VIOLATION");
    for (auto& l : lines_starting("CHAT: send commit")) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
    // A voided message still needs to go out, so the flush is asked for in every case, even when
    // the chains are gone.
    EXPECT_EQ(flushed, std::vector<std::size_t>{kFriend});
  }
  app->on_terminate();
  EXPECT_TRUE(taken().empty());
  EXPECT_FALSE(groups::gc_retired_lanes_at_load(filled(kCommitFriendship), *h.vault));
}

TEST_F(BraidCommit, AFailedEncryptionLeavesTheRowHeldWithoutAFlush) {
  chains().our_label = filled(0x42);  // names no lane: the job gives no ciphertext
  encrypt({'n'}, {route(0x40)});
  ui::check_status_updates(*app);
  EXPECT_EQ(lines_starting("CHAT: braid encrypt failed off-thread"),
            std::vector<std::string>{"CHAT: braid encrypt failed off-thread (lane vanished mid-flight) \u2014 row "
                                     "stays held for the sweep"});
  EXPECT_TRUE(chains().pending_rows.empty());
  EXPECT_FALSE(app->braid_in_flight.contains(filled(kCommitFriendship)));
  // A voided commit asks for a flush at once; a failed encryption does not, and its row waits for
  // the sweep the log line names.
  EXPECT_TRUE(flushed.empty());
}

// A message whose chains write failed is not sent again when it falls due: only
// once a later write of its friendship's chains lands.
TEST_F(BraidCommit, ARetransmissionWaitsForTheChainsItWasCommittedUnder) {
  app->peer_port = 4383;  // the drain's deferred stage runs with a network link
  auto& friend_contact = app->contacts[kFriend];
  // The retransmission is addressed from the contact, not from the route of the first send: port
  // 4999 and key 0xD5 here, against 4064 and 0x40 in the route.
  friend_contact.pubkey = filled(0xD5);
  friend_contact.ip = network::SocketAddr::v4({127, 0, 0, 1}, 4999);
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  // Stamped from the test clock rather than with kSendTime, since the due time counts from this
  // stamp and the loop below advances that clock.
  encrypt({'r'}, {route(0x40)}, {}, qxd::OrvenTime::now(clock));
  ui::check_status_updates(*app);
  wait_for_chains_writer();
  ASSERT_EQ(chains().pending_rows.size(), 1u);

  for (int i = 0; i < 3; ++i) {
    clock.advance(std::chrono::seconds(5));
    ui::check_status_updates(*app);
  }
  EXPECT_TRUE(lines_starting("CHAT: retransmit").empty());
  EXPECT_EQ(chains().pending_rows[0].attempts, 1) << "a try counted for a message that did not leave";

  // A later write of the same friendship's chains lands; the next pass sends it.
  types::mark_changed(chains(), clock);
  ui::persist_chains(*app, chains(), {});
  wait_for_chains_writer();
  // The clock has not moved since the loop, so the row was already due during it; only the missing
  // write held it back.
  ui::check_status_updates(*app);
  EXPECT_EQ(lines_starting("CHAT: retransmit"),
            std::vector<std::string>{"CHAT: retransmit msg orven_time " +
                                     std::to_string(chains().pending_rows[0].orven_time) + " (attempt 1)"});
  app->on_terminate();
  const auto out = taken();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].request.data, chains().pending_rows[0].ciphertext);
  EXPECT_EQ(out[0].request.recipient_key, filled(0xD5));
  EXPECT_EQ(out[0].request.addr, network::SocketAddr::v4({127, 0, 0, 1}, 4999));
  EXPECT_TRUE(out[0].stored_position.has_value());
}

}  // namespace
}  // namespace qorvat::testing
