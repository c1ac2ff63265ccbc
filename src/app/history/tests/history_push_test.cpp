// History pushed to our own devices: the live push of changed rows to every
// live sibling (who is reached, who is counted unreachable, who is left out,
// which rows travel, and the page each gets), the fleet sweep that arms the
// walks again, and the re-delivery of rows this device cannot send itself.

#include <gtest/gtest.h>

#include <limits>

#include "base/testing/bytes.hpp"
#include "fleet_arm_fixture.hpp"
#include "qorvat/storage/history_page.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/app/conversations/history_merge.hpp"
#include "qorvat/app/history/history_push.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

// The top of the time range is where a freshly armed walk starts: no row is newer, so the first
// page asked for is the newest.
constexpr std::int64_t kHead = std::numeric_limits<std::int64_t>::max();

class HistoryPush : public FleetArmTest {
 protected:
  // A page a sibling got: its frame and its rows opened under the epoch's page key.
  struct Pushed {
    network::status::PtSendRequest send;
    network::wire::HistPageFrame frame;
    std::vector<MessageRow> rows;
  };
  // The worker is drained first, because the frames are built there and would otherwise be missed.
  // Frames that are not history pages are skipped; a page that does not open fails the test but is
  // still returned, without rows.
  std::vector<Pushed> pushed() {
    drain_worker();
    std::vector<Pushed> out;
    for (auto& r : sent()) {
      auto f = network::wire::parse_hist_page(r.frame);
      if (!f) continue;
      // Opened under the key of the fixture's present epoch, so a test must collect its pages
      // before it changes the epoch.
      auto page = storage::open_sealed_page(::zemk::epoch_seal_key(value_of(epoch()), "hist_page").span(), f->data);
      EXPECT_TRUE(page) << (page ? "" : page.error());
      out.push_back(Pushed{r, *f, page ? page->rows : std::vector<MessageRow>{}});
    }
    return out;
  }
  static MessageRow text_row(std::int64_t ts, std::string text = "text") {
    MessageRow r;
    r.timestamp = ts;
    r.content = std::move(text);
    r.is_outgoing = true;
    return r;
  }
  void push(std::vector<MessageRow> rows, std::optional<Id32> leave_out = std::nullopt) {
    sync::push_fleet_history_for_contact_now(*app, kFriend, rows, leave_out);
  }
  // The token the frames name: the friendship's conversation token.
  Id32 friend_token() {
    // The same two parties in the same order as the push itself uses, ours first.
    const Id32 parties[] = {*types::party_id(app->identity, false), app->contacts[kFriend].identity_key};
    return types::conversation_token(parties);
  }
  // A second friend contact, made like the first.
  std::size_t add_friend(std::uint8_t tag) {
    // A copy of the first friend with four ids derived from the tag up to tag + 3. Tags should lie
    // at least four apart, as 0x20, 0x30 and 0x40 do, or two contacts would share id bytes.
    types::Contact c = app->contacts[kFriend];
    c.id = filled(tag);
    c.identity_key = filled(static_cast<std::uint8_t>(tag + 1));
    c.identity_hash = filled(static_cast<std::uint8_t>(tag + 2));
    c.pubkey = filled(static_cast<std::uint8_t>(tag + 3));
    app->contacts.push_back(c);
    return app->contacts.size() - 1;
  }
};

TEST_F(HistoryPush, EveryLiveSiblingGetsTheSealedPageAndTheUnreachableAreCounted) {
  types::Contact quiet = app->contacts[kSibling];  // neither address nor a key to relay to
  quiet.id = filled(0xA4);
  quiet.sibling_conversation_id = filled(0xE4);
  quiet.pubkey = filled(0xF4);
  quiet.ip.reset();
  // Refusing its own device key is what takes the relay away; with the address gone as well,
  // nothing is left to reach this sibling by.
  quiet.refused_devices = {filled(0xF4)};
  types::Contact relayed = quiet;  // no address, reached through the relay
  relayed.id = filled(0xA5);
  relayed.sibling_conversation_id = filled(0xE5);
  relayed.pubkey = filled(0xF5);
  relayed.refused_devices.clear();
  // Of the six siblings three are reached and one is counted unreachable. This one, locked out,
  // and the next, without a device key, appear in neither number.
  types::Contact booted = app->contacts[kSibling];
  booted.id = filled(0xA6);
  booted.pubkey = filled(0xF6);
  booted.locked_out = true;
  types::Contact keyless = app->contacts[kSibling];
  keyless.id = filled(0xA7);
  keyless.pubkey.reset();
  for (const auto& c : {quiet, relayed, booted, keyless}) app->contacts.push_back(c);

  // Given newest first: the page keeps this order, yet it must state 10 as its oldest time.
  push({text_row(20, "b"), text_row(10, "a")});
  EXPECT_EQ(log_lines_starting("FLEET-HIST:"),
            std::vector<std::string>{"FLEET-HIST: live push 2 row(s) for deadbeef \u2192 3 sibling(s) (1 unreachable)"});
  const std::vector<Pushed> pages = pushed();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].send.recipient_key, filled(kSiblingDev));
  EXPECT_EQ(pages[0].send.addr, network::SocketAddr::v4({10, 0, 0, 2}, 4383));
  EXPECT_EQ(pages[1].send.recipient_key, filled(kSibling2Dev));
  EXPECT_EQ(pages[2].send.recipient_key, filled(0xF5));
  // With no address the request carries the zero address, and the device's own key serves as the
  // relay key.
  EXPECT_EQ(pages[2].send.addr, network::SocketAddr::v4({0, 0, 0, 0}, 0));
  EXPECT_EQ(pages[2].send.relay_keys, (std::vector<std::array<std::uint8_t, 32>>{filled(0xF5)}));
  for (const Pushed& p : pages) {
    EXPECT_EQ(p.frame.tok, friend_token());
    EXPECT_EQ(p.frame.ek, 7u);
    EXPECT_EQ(p.frame.skf, sync::key_fingerprint(::zemk::epoch_seal_key(value_of(7), "hist_page")));
    EXPECT_EQ(p.frame.sender, app->services->device_keys()->ed25519_public_key());
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].content, "b");
  }
  EXPECT_EQ(pages[0].frame.rid, pages[2].frame.rid) << "one page, one request id";

  // The page says its oldest row and that nothing older follows.
  auto f = network::wire::parse_hist_page(pages[0].send.frame);
  auto page = storage::open_sealed_page(::zemk::epoch_seal_key(value_of(7), "hist_page").span(), f->data);
  EXPECT_EQ(page->oldest, 10);
  EXPECT_FALSE(page->more);

  push({text_row(30)});
  const std::vector<Pushed> again = pushed();
  ASSERT_FALSE(again.empty());
  EXPECT_NE(again[0].frame.rid, pages[0].frame.rid) << "a fresh request id per push";
}

TEST_F(HistoryPush, TheDeviceLeftOutGetsNothing) {
  // Both siblings of the fixture are live, so leaving one out must leave a single page for the
  // other.
  push({text_row(10)}, filled(kSiblingDev));
  const std::vector<Pushed> pages = pushed();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].send.recipient_key, filled(kSibling2Dev));
  EXPECT_EQ(log_lines_starting("FLEET-HIST:"),
            std::vector<std::string>{"FLEET-HIST: live push 1 row(s) for deadbeef \u2192 1 sibling(s) (0 unreachable)"});
}

TEST_F(HistoryPush, OnlyRowsWithoutAControlOrWithACallSignalTravel) {
  MessageRow probe = text_row(11);
  probe.control = conversation::ControlValue{.tag = 0};
  MessageRow call_signal = text_row(12);
  call_signal.control = conversation::ControlValue{.tag = 2, .id = {7}, .nonce = filled(1)};
  MessageRow era_step = text_row(13);
  era_step.control = conversation::ControlValue{.tag = 3, .sub_kind = 2, .ctl_tag = 4};
  // With no row fit to travel, the push ends before its log line and before a job is posted.
  push({probe, era_step});
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(log_lines_starting("FLEET-HIST:").empty()) << "no line for rows that do not travel";

  push({probe, call_signal, text_row(14, "plain"), era_step});
  const std::vector<Pushed> pages = pushed();
  // Four rows go in and two come out, for both siblings: the one with tag 2 and the one without a
  // control, in the order given.
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].rows.size(), 2u);
  EXPECT_EQ(pages[0].rows[0].control, call_signal.control);
  EXPECT_EQ(pages[0].rows[1].content, "plain");
}

TEST_F(HistoryPush, NothingIsPushedWithoutAnEpochForASiblingsConversationOrWithoutTheNetwork) {
  app->fleet_epoch_seal.reset();
  push({text_row(10)});
  EXPECT_TRUE(pushed().empty());
  // The epoch is put back so that the next push is stopped by the contact being a sibling and by
  // nothing else.
  set_epoch(7, std::nullopt);
  sync::push_fleet_history_for_contact_now(*app, kSibling, std::vector<MessageRow>{text_row(10)}, std::nullopt);
  EXPECT_TRUE(pushed().empty());
  // With the network gone there is nothing to collect a page from, so the missing log line is the
  // evidence.
  app->network_requests.reset();
  push({text_row(10)});
  EXPECT_TRUE(log_lines_starting("FLEET-HIST:").empty());
}

TEST_F(HistoryPush, TheSweepArmsAbsentAndFinishedWalksAtTheNewestRowsAndLeavesRunningOnes) {
  const std::size_t finished = add_friend(0x20);
  const std::size_t behind = add_friend(0x30);
  const std::size_t running = add_friend(0x40);
  // Returned by reference, so the same helper sets a walk before the sweep and reads it
  // afterwards.
  auto walk_of = [&](std::size_t contact) -> std::optional<conversation::HistoryState>& {
    return conversation_of(contact).history;
  };
  // A finished walk whose oldest time is 500. Both contacts start from the same state, which
  // leaves the history_behind flag as the difference between them.
  walk_of(finished) = conversation::HistoryState::stored(500, true);
  walk_of(behind) = conversation::HistoryState::stored(500, true);
  conversation_of(behind).history_behind = true;
  conversation::HistoryState busy = conversation::HistoryState::stored(500, false);
  // The pending request and the position of 500 make this walk easy to tell from an armed one,
  // should the sweep touch it.
  busy.pending_request = conversation::HistoryRequest{filled(9), 1, 500};
  walk_of(running) = busy;

  sync::sweep_history_walks(*app, "sibling online");
  // The three are the friend with no walk yet, the finished one and the one known to be behind;
  // the running walk is not counted.
  EXPECT_EQ(log_lines_starting("HISTORY: fleet sweep"),
            std::vector<std::string>{"HISTORY: fleet sweep armed 3 conversation(s) (sibling online)"});
  for (const std::size_t c : {kFriend, finished, behind}) {
    SCOPED_TRACE(c);
    const auto& h = walk_of(c);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->hist_oldest, kHead);
    // Position, request and retry state all start over. Had the position of 500 survived, the walk
    // would not begin at the newest rows.
    EXPECT_FALSE(h->pending_request || h->hist_complete || h->at_once || h->parked);
    EXPECT_EQ(h->next_attempt, 0u);
    EXPECT_EQ(h->expiry_streak, 0u);
  }
  EXPECT_FALSE(walk_of(kFriend)->resync) << "an absent walk goes to the beginning";
  EXPECT_TRUE(walk_of(finished)->resync) << "a finished walk stops at the first page that brings nothing";
  EXPECT_FALSE(walk_of(behind)->resync) << "unless a peer holds more rows";
  EXPECT_EQ(*walk_of(running), busy);

  logging::clear_log();
  // The walks armed a moment ago are no longer complete, so a second sweep finds none to arm.
  sync::sweep_history_walks(*app, "again");
  EXPECT_TRUE(log_lines_starting("HISTORY: fleet sweep").empty()) << "every walk still runs";
}

class FleetForwards : public HistoryPush {
 protected:
  void SetUp() override {
    HistoryPush::SetUp();
    const Id32 ours = *types::party_id(app->identity, false);
    const Id32 parties[] = {ours, app->contacts[kFriend].identity_key};
    fid = types::compute_friendship_id(parties);
    // The chains are made without a lane root and the friend is not linked to them here; a test
    // that wants them in play sets friendship_id itself.
    app->friendships.emplace_back(fid,
                                  types::make_friendship_chains(fid, {parties[0], parties[1]}, {}, {}, {}, {}, {}));
  }
  std::vector<std::int64_t> pushed_times() {
    std::vector<std::int64_t> out;
    const std::vector<Pushed> pages = pushed();
    // The siblings all get the same page, so the first one stands for the rest; no page gives an
    // empty list.
    if (!pages.empty()) {
      for (const MessageRow& r : pages[0].rows) out.push_back(r.timestamp);
    }
    return out;
  }
  Id32 fid{};
};

TEST_F(FleetForwards, TheEightOldestOfTwentyUndeliveredRowsGoToTheSiblings) {
  // Added newest first, so the expected result shows both that the rows are sorted and that the
  // cut comes afterwards.
  for (int i = 20; i >= 1; --i) add_row(kFriend, 100 * i, true, "forward " + std::to_string(i));
  // These four rows have the earliest times of all, so one that slipped through the filter would
  // head the batch and push 800 out of it.
  add_row(kFriend, 1, true, "delivered").delivered = true;
  add_row(kFriend, 2, true, "deleted").deleted = true;
  add_row(kFriend, 3, false, "received");
  add_row(kFriend, 4, true, "");
  sync::redeliver_chainless_forwards(*app);
  EXPECT_EQ(pushed_times(), (std::vector<std::int64_t>{100, 200, 300, 400, 500, 600, 700, 800}));
  EXPECT_EQ(log_lines_starting("FLEET-HIST: re-serving"),
            std::vector<std::string>{"FLEET-HIST: re-serving 8 undelivered forward(s) for deadbeef (chainless origin)"});
}

TEST_F(FleetForwards, AUsableChainACeremonyAwaitingProofOrNoLiveSiblingSendsNothing) {
  add_row(kFriend, 100, true, "forward");
  app->contacts[kFriend].friendship_id = fid;

  app->friendships.back().second.lane_root = base::Secret<32>(filled(0x10));
  sync::redeliver_chainless_forwards(*app);
  EXPECT_TRUE(pushed().empty()) << "this device delivers them itself";

  app->friendships.back().second.lane_root.reset();
  sync::redeliver_chainless_forwards(*app);
  EXPECT_EQ(pushed_times(), std::vector<std::int64_t>{100}) << "chains without their sending key take part";

  // The chains still lack their lane root at this point, so the awaited proof alone is what stops
  // the re-delivery.
  app->contacts[kFriend].clutch_state = types::ClutchState::AwaitingProof;
  sync::redeliver_chainless_forwards(*app);
  EXPECT_TRUE(pushed().empty());
  // Back to Complete, so that the last part can be stopped only by both siblings being locked out.
  app->contacts[kFriend].clutch_state = types::ClutchState::Complete;

  logging::clear_log();
  app->contacts[kSibling].locked_out = true;
  app->contacts[kSibling2].locked_out = true;
  sync::redeliver_chainless_forwards(*app);
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(log_lines_starting("FLEET-HIST:").empty());
}

// A sibling's page for a group goes on to our other siblings under the
// group's token, never back to the one that sent it.
TEST_F(HistoryPush, AGroupPageFromASiblingGoesOnToTheOtherSiblings) {
  const Id32 group = filled(0x5A);
  app->molecules.push_back(groups::MoleculeRoster{.molecule_id = group});
  const Id32 token = types::molecule_token_key(group);
  // The third field is the device the page came from, and that device is the one left out when the
  // rows are passed on.
  ui::merge_history_page(*app, ui::sync::HistoryPageResult{token, filled(0x71), filled(kSiblingDev),
                                                           ui::sync::HistoryPage{1, false, {text_row(10, "hi")}}});
  const std::vector<Pushed> pages = pushed();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].send.recipient_key, filled(kSibling2Dev));
  EXPECT_EQ(pages[0].frame.tok, token);
  ASSERT_EQ(pages[0].rows.size(), 1u);
  EXPECT_EQ(pages[0].rows[0].content, "hi");
  EXPECT_EQ(log_lines_starting("FLEET-HIST:"),
            std::vector<std::string>{"FLEET-HIST: live push 1 row(s) for 5a5a5a5a \u2192 1 sibling(s) (0 unreachable)"});

  // The same page again changes nothing and goes nowhere.
  ui::merge_history_page(*app, ui::sync::HistoryPageResult{token, filled(0x72), filled(kSiblingDev),
                                                           ui::sync::HistoryPage{1, false, {text_row(10, "hi")}}});
  // The request id is new but the row is already held, so the merge has no change to push. This
  // keeps two siblings from passing the same page back and forth.
  EXPECT_TRUE(pushed().empty());
}

}  // namespace
}  // namespace qorvat::testing
