// Acknowledgements free the pending messages the friend has (the time decides,
// older ones go with it), and the retransmission routes skip unreachable LAN
// addresses for the alternate, then the relay, else the contact.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "qorvat/app/messaging/acks.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using network::SocketAddr;

// Runs apply_message_ack over hand-built chains, and retransmit_reachable and
// next_retransmit_route over hand-built contacts, checking the returned values together with the
// log lines. The log is shared by all cases, so the fixture clears it around each test and the
// tables that read it clear it again for each row; otherwise one row would see another's lines.
// The builders give fixed, distinct bytes to hashes and keys, so an expected value can be written
// from the same number as the input.
std::vector<std::string> lines_starting(std::string_view prefix) { return testing::log_lines_starting(prefix); }

// Rows are kept in the order given, which the expected lists rely on. Each row's hash follows from
// its time, so a test can name the matching hash without looking it up.
types::FriendshipChains with_pending(std::initializer_list<std::int64_t> times) {
  types::FriendshipChains c;
  for (std::int64_t t : times) {
    types::PendingRow r;
    r.orven_time = t;
    // The cast keeps the low byte: time 20 gets filled(20), and time -5 gets filled(0xFB), the
    // hash TimesCompareSigned passes.
    r.plaintext_hash = filled(static_cast<std::uint8_t>(t));
    c.pending_rows.push_back(r);
  }
  return c;
}

std::vector<std::int64_t> times_of(const types::FriendshipChains& c) {
  std::vector<std::int64_t> out;
  for (const auto& r : c.pending_rows) out.push_back(r.orven_time);
  return out;
}

struct MessageAcks : base::testing::SandboxTest {
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
};

// The time picks the row and the hash only adds a log line when it differs. With 10, 20 and 30
// pending, an acknowledgement for 20 leaves 30 whether its hash is filled(20) or filled(99). A
// time no row holds, such as 25, changes nothing: even the older 10 and 20 stay, so an unknown
// time must not be used as a cut-off.
TEST_F(MessageAcks, AnAcknowledgementSettlesItsMessageAndEveryOlderOne) {
  const std::string mismatch =
      "CHAT: ACK hash mismatch for orven_time 20 \u2014 clearing on orven_time (the pad differs or a re-encrypt "
      "raced); the message is delivered either way";
  const struct {
    const char* what;
    std::int64_t time;
    std::uint8_t hash;
    bool applied;
    std::vector<std::int64_t> left;
    std::vector<std::string> lines;
  } cases[] = {
      {"the middle one", 20, 20, true, {30},
       {"CHAT: 1 older pending(s) implied-delivered by the ACK for orven_time 20 (in-order lane)"}},
      {"the oldest", 10, 10, true, {20, 30}, {}},
      {"a time never sent", 25, 25, false, {10, 20, 30}, {}},
      {"another hash", 20, 99, true, {30},
       {mismatch, "CHAT: 1 older pending(s) implied-delivered by the ACK for orven_time 20 (in-order lane)"}},
      {"the newest", 30, 30, true, {},
       {"CHAT: 2 older pending(s) implied-delivered by the ACK for orven_time 30 (in-order lane)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // Built anew for each case, because apply_message_ack removes rows from the chains it is
    // given.
    auto chains = with_pending({10, 20, 30});
    EXPECT_EQ(apply_message_ack(chains, c.time, filled(c.hash)), c.applied);
    EXPECT_EQ(times_of(chains), c.left);
    // The lines are gathered in two passes, ACK lines first and the rest after, so the expected
    // lists have a fixed order whatever order the two kinds were logged in.
    std::vector<std::string> lines = lines_starting("CHAT: ACK");
    for (auto& l : lines_starting("CHAT: ")) {
      // The prefix "CHAT: " also matches the ACK lines; without this test the mismatch line would
      // be listed twice.
      if (!l.starts_with("CHAT: ACK")) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// Read as unsigned, -5 would be larger than 3, and acknowledging it would clear 3 as an older
// message. Signed order keeps 3 pending.
TEST_F(MessageAcks, TimesCompareSigned) {
  auto chains = with_pending({-5, 3});
  EXPECT_TRUE(apply_message_ack(chains, -5, filled(0xFB)));
  EXPECT_EQ(times_of(chains), std::vector<std::int64_t>{3});
}

// The lan argument becomes the public address of one listed device, and may be any address: the
// route cases pass an IPv6 one. The identity hash of 0xAB bytes is what shows as "abababab" in the
// retransmit log prefix.
types::Contact reachable_contact(std::optional<SocketAddr> primary, std::optional<SocketAddr> lan = std::nullopt,
                                 bool device_keys = false) {
  types::Contact c;
  c.friendship_id = filled(0xF1);
  c.pubkey = filled(0xD1);
  c.identity_hash = filled(0xAB);
  c.ip = primary;
  // With device_keys alone the device is added with its key but no address, so it offers a relay
  // key and nothing to send to directly.
  if (lan || device_keys) {
    types::ContactDevice d;
    d.device_key = filled(0xD2);
    d.public_addr = lan;
    c.devices.push_back(d);
  }
  return c;
}

TEST_F(MessageAcks, AnAddressIsReachableUnlessItLiesOnAForeignLan) {
  const network::Ipv4Octets ours = {192, 168, 1, 20};
  const struct {
    SocketAddr address;
    std::optional<network::Ipv4Octets> our_lan;
    bool reachable;
  } cases[] = {
      {SocketAddr::v4({192, 168, 1, 7}, 1), ours, true},
      {SocketAddr::v4({192, 168, 2, 7}, 1), ours, false},
      {SocketAddr::v4({192, 168, 49, 1}, 1), ours, true},
      {SocketAddr::v4({192, 168, 49, 1}, 1), std::nullopt, true},
      {SocketAddr::v4({100, 64, 0, 1}, 1), ours, false},
      {SocketAddr::v4({100, 64, 0, 1}, 1), network::Ipv4Octets{100, 64, 0, 9}, true},
      {SocketAddr::v4({100, 128, 0, 1}, 1), ours, true},
      {SocketAddr::v4({172, 16, 0, 1}, 1), ours, false},
      {SocketAddr::v4({172, 31, 255, 1}, 1), ours, false},
      {SocketAddr::v4({172, 32, 0, 1}, 1), ours, true},
      {SocketAddr::v4({10, 0, 0, 1}, 1), std::nullopt, false},
      {SocketAddr::v4({10, 0, 0, 1}, 1), network::Ipv4Octets{10, 0, 0, 2}, true},
      {SocketAddr::v4({192, 168, 1, 7}, 1), std::nullopt, false},
      {SocketAddr::v4({8, 8, 8, 8}, 1), std::nullopt, true},
      {SocketAddr::v6({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 1), std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.to_text());
    EXPECT_EQ(retransmit_reachable(c.address, c.our_lan), c.reachable);
  }
}

TEST_F(MessageAcks, RoutesFallBackToTheAlternateThenTheRelayThenSkip) {
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 7}, 4383);
  const SocketAddr v6 = SocketAddr::v6({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4383);
  // The all-zero address and port is what a route carries as its primary when it goes by the
  // relay, so the rows compare against it like any other address.
  const SocketAddr relay = SocketAddr::v4({0, 0, 0, 0}, 0);
  const struct {
    const char* what;
    types::Contact contact;
    std::optional<network::Ipv4Octets> our_lan;
    std::optional<SocketAddr> primary;
    std::optional<SocketAddr> alternate;
    bool skipped_line;
  } cases[] = {
      {"same LAN", reachable_contact(lan), network::Ipv4Octets{192, 168, 1, 20}, lan, std::nullopt, false},
      {"foreign LAN, reachable alternate", reachable_contact(lan, v6), network::Ipv4Octets{192, 168, 2, 20}, v6,
       std::nullopt, false},
      {"both reachable: IPv6 ranks first", reachable_contact(lan, v6), network::Ipv4Octets{192, 168, 1, 20}, v6, lan,
       false},
      {"foreign LAN, relay", reachable_contact(lan, std::nullopt, true), network::Ipv4Octets{192, 168, 2, 20}, relay,
       std::nullopt, false},
      // The device key itself is a relay key: a route always remains.
      {"foreign LAN, the device key alone", reachable_contact(lan), network::Ipv4Octets{192, 168, 2, 20}, relay,
       std::nullopt, false},
      {"LAN address unknown", reachable_contact(lan), std::nullopt, relay, std::nullopt, false},
      // A friend found through the service: no address heard, only its devices' keys.
      {"no address heard, relay", reachable_contact(std::nullopt, std::nullopt, true),
       network::Ipv4Octets{192, 168, 1, 20}, relay, std::nullopt, false},
      {"no address heard, no LAN address, relay", reachable_contact(std::nullopt, std::nullopt, true), std::nullopt,
       relay, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    const types::Contact contacts[] = {c.contact};
    RetransmitRoutes routes{contacts, c.our_lan};
    const auto route = next_retransmit_route(routes);
    // One call uses up the only contact, even though it yields a route; the contacts left in the
    // routes object are the cursor.
    EXPECT_TRUE(routes.contacts.empty());
    if (!c.primary) {
      EXPECT_FALSE(route);
    } else {
      ASSERT_TRUE(route);
      EXPECT_EQ(route->primary, *c.primary);
      EXPECT_EQ(route->alternate, c.alternate);
      EXPECT_EQ(route->friendship_id, filled(0xF1));
      // The route names the contact's own key, 0xD1, and not the listed device's 0xD2, even in the
      // rows where that device's IPv6 address is the primary.
      EXPECT_EQ(route->device_key, filled(0xD1));
    }
    const auto skipped = lines_starting("CHAT: abababab retransmit");
    if (c.skipped_line) {
      EXPECT_EQ(skipped, std::vector<std::string>{"CHAT: abababab retransmit has no reachable path (foreign LAN "
                                                  "192.168.1.7:4383, no relay) \u2014 skipping"});
    } else {
      EXPECT_TRUE(skipped.empty());
    }
  }
}

// Five contacts give three routes: those lacking a friendship or a key are passed over within the
// same call, so the loop does not end early at them.
TEST_F(MessageAcks, TheIteratorSkipsContactsItCannotRouteAndGoesOn) {
  types::Contact no_friendship = reachable_contact(SocketAddr::v4({8, 8, 8, 8}, 1));
  no_friendship.friendship_id.reset();
  types::Contact no_key = reachable_contact(SocketAddr::v4({8, 8, 8, 8}, 1));
  no_key.pubkey.reset();
  types::Contact no_address = reachable_contact(std::nullopt);
  types::Contact good = reachable_contact(SocketAddr::v4({8, 8, 4, 4}, 9));
  good.friendship_id = filled(0xF2);
  const types::Contact contacts[] = {no_friendship, no_key, no_address, good, good};
  RetransmitRoutes routes{contacts, std::nullopt};
  std::vector<types::Id32> seen;
  while (auto r = next_retransmit_route(routes)) seen.push_back(r->friendship_id);
  // no_key and no_address both carry 0xF1, so a single 0xF1 shows that one of them was dropped.
  // The good contact is listed twice and is returned twice: duplicates are not merged.
  EXPECT_EQ(seen, (std::vector<types::Id32>{filled(0xF1), filled(0xF2), filled(0xF2)})) << "no address: the relay";
  EXPECT_TRUE(lines_starting("CHAT:").empty());
}

}  // namespace
}  // namespace qorvat::ui
