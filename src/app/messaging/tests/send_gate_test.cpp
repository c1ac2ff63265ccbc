// The send gate and the flush of held rows: which contacts can be sent to at
// all, the one route the gate builds, and which stored rows a flush offers
// again and how.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "send_testing.hpp"

namespace qorvat::testing {
namespace {

using ui::BraidRoute;
using ui::BraidSendContext;

// Sends through send_chat_message and looks at what it leaves behind: the refusal line, the
// contacts and chains, and the encryption result, whose send context carries the route. For a send
// that should pass, typed() first stores the row whose time the message then names. HeldFlush,
// built on this fixture, swaps the app's send hook for a recorder, so flush_held_messages can be
// judged by what it offers and how it counts refusals, without the gate having a say.
class SendGate : public SendTest {
 protected:
  // The route of the single encryption the send started.
  std::optional<BraidRoute> route_of_send() {
    auto results = take_results();
    // Anything but one result with one route gives nullopt, so a test that finds a route has also
    // shown that the send started a single encryption.
    if (results.size() != 1) return std::nullopt;
    const BraidSendContext* c = results[0].send_context.get<BraidSendContext>();
    if (c == nullptr || c->routes.size() != 1) return std::nullopt;
    return c->routes[0];
  }
};

TEST_F(SendGate, EachRefusalIsLoggedAndChangesNothing) {
  const std::string prefix = "CHAT: cannot send \u2014 ";
  const struct {
    const char* what;
    std::function<void(ui::QorvatApp&, types::Contact&)> arrange;
    std::size_t index;
    const char* reason;
  } cases[] = {
      {"index past the contacts", [](ui::QorvatApp&, types::Contact&) {}, 2, "contact index out of range"},
      {"no friendship id", [](ui::QorvatApp&, types::Contact& c) { c.friendship_id.reset(); }, kFriend,
       "no friendship chain"},
      {"pending without chains",
       [](ui::QorvatApp& a, types::Contact& c) {
         c.clutch_state = types::ClutchState::Pending;
         a.friendships.clear();
       },
       kFriend, "CLUTCH not complete"},
      {"pending with chains lacking a lane root",
       [](ui::QorvatApp& a, types::Contact& c) {
         c.clutch_state = types::ClutchState::Pending;
         a.friendships.front().second.lane_root.reset();
       },
       kFriend, "CLUTCH not complete"},
      {"no identity seed", [](ui::QorvatApp& a, types::Contact&) { a.identity.user_identity_seed.reset(); }, kFriend,
       "no party id (no session, or a sibling without a fleet pid)"},
      {"no device key", [](ui::QorvatApp&, types::Contact& c) { c.pubkey.reset(); }, kFriend,
       "no device key for contact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open_vault();
    prepare_send_app();
    typed(100);
    c.arrange(*app, app->contacts[kFriend]);
    // Copies, because the refused send works on the originals: contacts are compared in full,
    // friendships by their number and by the label that must still be unset.
    const auto contacts_before = app->contacts;
    const auto chains_before = app->friendships;
    logging::clear_log();
    EXPECT_FALSE(ui::send_chat_message(*app, c.index, message_at(100)));
    EXPECT_EQ(lines_starting("CHAT: cannot send"), std::vector<std::string>{prefix + c.reason});
    EXPECT_EQ(app->contacts, contacts_before);
    EXPECT_EQ(app->friendships.size(), chains_before.size());
    // The case that clears the friendships leaves no chains to look at, so chains() must not be
    // called there.
    if (!app->friendships.empty()) {
      EXPECT_FALSE(chains().our_label);
    }
    EXPECT_TRUE(app->braid_in_flight.empty());
    EXPECT_TRUE(take_results().empty());
    app->chains_writer.stop();
  }
}

TEST_F(SendGate, APendingFriendWhoseChainsHoldALaneRootIsSentToButASiblingIsNot) {
  // Pending alone does not refuse: these chains still have their lane root, unlike those in the
  // refusal case that resets it.
  app->contacts[kFriend].clutch_state = types::ClutchState::Pending;
  typed(100);
  EXPECT_TRUE(ui::send_chat_message(*app, kFriend, message_at(100)));
  EXPECT_TRUE(route_of_send());

  // The sibling holds the same chains, and still needs its ceremony.
  types::Contact& sibling = app->contacts[kSibling];
  // The sibling gets a friendship, a device key and an address, so that none of these can be the
  // reason for the refusal.
  sibling.friendship_id = filled(kSendFriendship);
  sibling.pubkey = filled(0xE7);
  sibling.ip = network::SocketAddr::v4({203, 0, 113, 10}, 4383);
  logging::clear_log();
  EXPECT_FALSE(ui::send_chat_message(*app, kSibling, message_at(101)));
  EXPECT_EQ(lines_starting("CHAT: cannot send"),
            std::vector<std::string>{"CHAT: cannot send \u2014 CLUTCH not complete"});
}

TEST_F(SendGate, TheRouteCarriesTheFriendsAddressesAndKeys) {
  types::Contact& f = app->contacts[kFriend];
  typed(100);
  ASSERT_TRUE(ui::send_chat_message(*app, kFriend, message_at(100)));
  auto route = route_of_send();
  ASSERT_TRUE(route);
  EXPECT_EQ(route->addr, network::SocketAddr::v4({203, 0, 113, 9}, 4383));
  EXPECT_FALSE(route->alt);
  EXPECT_EQ(route->recipient_key, filled(kSendFriendDevice));
  EXPECT_EQ(route->relay_keys, ui::sync::contact_device_keys(f));
}

TEST_F(SendGate, DeviceKeysWithoutAnAddressRouteThroughTheRelay) {
  types::Contact& f = app->contacts[kFriend];
  f.ip.reset();
  types::ContactDevice device;
  device.device_key = filled(0xD8);
  f.devices.push_back(device);
  typed(100);
  ASSERT_TRUE(ui::send_chat_message(*app, kFriend, message_at(100)));
  auto route = route_of_send();
  ASSERT_TRUE(route);
  EXPECT_EQ(route->addr, network::SocketAddr::v4({0, 0, 0, 0}, 0));
  EXPECT_FALSE(route->alt);
  EXPECT_EQ(route->relay_keys, (std::vector<network::status::Key32>{*f.pubkey, filled(0xD8)}));
}

// What one flush offers, through a recorder in place of the gate.
class HeldFlush : public SendGate {
 protected:
  void SetUp() override {
    SendGate::SetUp();
    app->messaging.send = [this](ui::AppState&, std::size_t, const ui::ChatMessage& m) {
      offered.push_back(m);
      // False for the one chosen time plays a refusal by the gate; the default -1 equals none of
      // the row times used here.
      return m.timestamp != refused_at;
    };
  }
  std::vector<ui::ChatMessage> offered;
  std::int64_t refused_at = -1;
};

TEST_F(HeldFlush, OnlyHeldRowsAreOfferedAndTheFlushCountsWhatWasTaken) {
  typed(10, "one");
  MessageRow& delivered = typed(20, "delivered");
  // The fields are set before the next row is added, as adding one may move the earlier rows and
  // leave this reference dangling.
  delivered.delivered = true;
  add_row(kFriend, 30, false, "theirs");
  typed(40, "");  // nothing to send
  MessageRow& reply = typed(50, "");
  // A reference makes an empty body worth sending: this row is offered, while the row at 40 with
  // neither text nor reference is not.
  reply.ref_kind = 2;
  reply.ref_ts = 30;
  MessageRow& era = typed(60, "");
  // The tag is one less than the control kind: 3 is kind 4, 4 is kind 5 and 1 is kind 2. Of these
  // three rows the flush offers just the last.
  era.control = conversation::ControlValue{.tag = 3};  // control kind 4
  MessageRow& group = typed(70, "");
  group.control = conversation::ControlValue{.tag = 4};  // control kind 5
  MessageRow& marker = typed(80, "");
  marker.control = conversation::ControlValue{.tag = 1, .ts = 10};  // control kind 2
  // The row at 50 is offered and turned down, so the line reads 2 of 3: refused rows count as held
  // but not as flushed.
  refused_at = 50;

  ui::flush_held_messages(*app, kFriend);
  std::vector<std::int64_t> times;
  for (const ui::ChatMessage& m : offered) times.push_back(m.timestamp);
  EXPECT_EQ(times, (std::vector<std::int64_t>{10, 50, 80}));
  EXPECT_EQ(offered[0].body, "one");
  EXPECT_EQ(offered[1].ref_kind, 2);
  EXPECT_EQ(offered[1].ref_ts, 30);
  ASSERT_TRUE(offered[2].control);
  EXPECT_EQ(offered[2].control->tag, 1);
  EXPECT_FALSE(offered[0].shell);
  EXPECT_EQ(lines_starting("CHAT: chain ready"),
            std::vector<std::string>{"CHAT: chain ready \u2014 flushed 2/3 held message(s)"});
}

TEST_F(HeldFlush, NothingHeldLogsNothing) {
  MessageRow& delivered = typed(20, "delivered");
  delivered.delivered = true;
  ui::flush_held_messages(*app, kFriend);
  ui::flush_held_messages(*app, kSibling);  // no conversation at all
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(lines_starting("CHAT: chain ready").empty());
}

TEST_F(HeldFlush, BridgeOutputIsSentAgainAsADeltaWithItsSequenceAndExit) {
  MessageRow& out = typed(10, "ls output");
  out.ref_kind = 4;
  out.stream_seq = 7;
  out.stream_end = 2;
  MessageRow& first = typed(20, "more");
  // With no sequence and no exit stored, both fields of the block keep their defaults; delta is
  // set all the same, as for the row with sequence 7.
  first.ref_kind = 4;  // sequence 0: none sent, and no exit yet
  ui::flush_held_messages(*app, kFriend);
  ASSERT_EQ(offered.size(), 2u);
  conversation::ShellBlock expected;
  expected.seq = 7;
  expected.exit = 2;
  expected.delta = true;
  EXPECT_EQ(offered[0].shell, expected);
  conversation::ShellBlock bare;
  bare.delta = true;
  EXPECT_EQ(offered[1].shell, bare);
}

}  // namespace
}  // namespace qorvat::testing
