// From the program's own start, against the in-process discovery service: a
// friend without an address is hunted, the seed lookup init wired finds the
// address the friend published, the address becomes the friend's device
// entry and its `ip`, the network tick pings it and a redraw is asked.

#include <gtest/gtest.h>

#include "base/testing/eventually.hpp"
#include "fleet_app_fixture.hpp"
#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using network::SocketAddr;

class SeedResolveEndToEnd : public testing::FleetAppTest {
 protected:
  // The friend's device writes its address record, as its program does.
  void friend_publishes(const SocketAddr& at) {
    service_client::ProcessRuntime runtime{1, 1};
    auto keys = std::make_shared<const ::zemk::DeviceSigner>(::zemk::DeviceSigner::ed25519_only(friend_device));
    runtime.block_on(network::phonebook_seed_publish_task(network::PhonebookEnv{service.endpoint(), &runtime, &clock},
                                                          keys, at, friend_hp, std::nullopt));
  }

  const ::zemk::Key32 friend_hp = filled(0x0F);
  const primitives::Ed25519KeyPair friend_device = primitives::Ed25519KeyPair::from_seed(filled(0x2F));
};

TEST_F(SeedResolveEndToEnd, AFriendsPublishedAddressIsAdoptedAndPinged) {
  const SocketAddr at = SocketAddr::v4({203, 0, 113, 40}, 4390);
  friend_publishes(at);
  ASSERT_EQ(service.count("pb_put"), 1u);

  auto requests = attach_network_requests();
  types::Contact c;
  c.identity_key = filled(0x1F);
  c.identity_hash = friend_hp;
  c.pubkey = friend_device.public_key();
  c.clutch_state = types::ClutchState::Pending;
  app->contacts.push_back(c);
  // A Settings page that is not the Fleet page: the pump hunts there, and
  // only the resolve runs the network tick.
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::you));

  ASSERT_TRUE(base::testing::eventually([&] {
    tick();
    return app->contacts[0].ip.has_value();
  }));
  EXPECT_EQ(app->contacts[0].ip, at);
  const auto entry = std::ranges::find(app->contacts[0].devices, c.pubkey.value(), &types::ContactDevice::device_key);
  ASSERT_NE(entry, app->contacts[0].devices.end());
  EXPECT_EQ(entry->public_addr, at);
  EXPECT_EQ(testing::log_lines_starting("ZEMK: a Pending contact has no address").size(), 1u);
  EXPECT_EQ(testing::log_lines_starting("PHONEBOOK: resolved"),
            std::vector<std::string>{"PHONEBOOK: resolved 1 device endpoint(s) from the seed registry \u2014 punching"});
  EXPECT_NE(std::ranges::find(app->redraw_asks, redraw_code::kRefoldAdopt), app->redraw_asks.end());
  std::vector<SocketAddr> pinged;
  while (auto p = requests.ping.try_recv()) pinged.push_back(p->addr);
  EXPECT_NE(std::ranges::find(pinged, at), pinged.end());
}

}  // namespace
}  // namespace qorvat::ui
