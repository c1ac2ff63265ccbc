// Two applications, each with the program's own network thread on 127.0.0.1,
// as friends. A's network tick pings B at the address B's contact ranks
// first, B's network thread answers, and the pong marks B online at A.
// Only A ticks: B's application never pings, so A hears B only through the
// answer to its own ping.

#include <gtest/gtest.h>

#include "peer_apps_fixture.hpp"

namespace qorvat::testing {
namespace {

using network::SocketAddr;
using network::status::PingRequest;

class ReachEndToEnd : public PeerAppsTest {
 protected:
  // Each start shows Ready, where the presence step runs the network tick,
  // and records what the application hands its ping sender.
  void started(Peer& p) override {
    p.app->screen = ui::Screen::ready();
    pings[&p] = std::make_shared<Relay<PingRequest>>();
    auto& senders = *p.app->network_requests;
    senders.ping = Relay<PingRequest>::between(pings[&p], std::move(senders.ping));
  }

  Peer a, b;
  std::map<Peer*, std::shared_ptr<Relay<PingRequest>>> pings;
};

TEST_F(ReachEndToEnd, ATickPingsTheFriendAtItsRankedAddressAndTheAnswerMarksItOnline) {
  start_friends(a, b);
  const SocketAddr b_at = SocketAddr::v4({127, 0, 0, 1}, b.app->peer_port);
  ASSERT_FALSE(a.app->contacts[0].online);

  ASSERT_TRUE(tick_until({&a}, [&] { return a.app->contacts[0].last_pong.has_value(); }));

  const std::vector<PingRequest> sent = pings[&a]->values();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().addr, b_at);
  EXPECT_EQ(sent.front().device_key, b.device);
  const types::Contact& seen = a.app->contacts[0];
  EXPECT_TRUE(seen.online);
  // The answered address is kept as the device's LAN address (127.0.0.1 is local).
  const auto entry = std::ranges::find(seen.devices, b.device, &types::ContactDevice::device_key);
  ASSERT_NE(entry, seen.devices.end());
  EXPECT_EQ(entry->lan_addr, b_at);
  EXPECT_TRUE(pings[&b]->values().empty());
}

}  // namespace
}  // namespace qorvat::testing
