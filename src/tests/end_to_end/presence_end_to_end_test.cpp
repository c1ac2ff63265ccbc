// Two applications, each with its own network thread on 127.0.0.1, know each
// other as friends and ping each other through the network tick. A's contact
// for B goes online with B's address and published name when B answers, and
// offline once B's thread is gone and three pings in a row went late; its
// active device then moves to a device of B that is not locked.

#include <gtest/gtest.h>

#include <future>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/status/peer_socket.hpp"
#include "qorvat/network/status/liveness.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/app/reach/network_tick.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using network::SocketAddr;

struct Side {
  std::uint8_t tag = 0;
  base::ManualClock network_clock;
  std::unique_ptr<QorvatApp> app;
  types::Id32 party{};
  types::Id32 device{};
};

class PresenceEndToEnd : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    start(a, 0x61);
    start(b, 0x62);
  }
  void TearDown() override {
    a.app.reset();
    b.app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  void start(Side& s, std::uint8_t tag) {
    s.tag = tag;
    auto services = std::make_shared<services::Services>(std::shared_ptr<yelb::DeviceVault>(), clock);
    const auto keys = primitives::Ed25519KeyPair::from_seed(filled(static_cast<std::uint8_t>(tag + 0x20)));
    s.device = keys.public_key();
    services->install_device_keys(zemk::DeviceSigner::ed25519_only(keys));
    s.app = testing::make_test_app(std::move(services));
    s.app->session_file.open = [] { return std::optional<SessionRoots>(); };
    s.app->peer_port_binder = [] { return network::status::bind_peer_port(std::span<const std::uint16_t>()); };
    s.app->network_starter = [&s](network::status::NetworkStart start, base::UniqueFd socket) {
      start.clock = &s.network_clock;
      return network::status::start_network_thread(std::move(start), std::move(socket));
    };
    s.app->ui_random = [] { return std::uint64_t{0}; };
    s.app->init(ctx);
    ASSERT_TRUE(s.app->network_requests);
    s.app->identity.user_identity_seed = base::Secret<32>(filled(tag));
    s.party = primitives::Ed25519KeyPair::from_seed(filled(tag)).public_key();
  }

  // `s` knows `peer` as a friend reached at its port on 127.0.0.1.
  void befriend(Side& s, const Side& peer, std::vector<types::ContactDevice> more = {}) {
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(peer.tag + 0x10));
    c.identity_key = peer.party;
    c.identity_hash = filled(static_cast<std::uint8_t>(peer.tag + 0x30));
    c.pubkey = peer.device;
    c.fleet_members = {peer.device};
    for (const types::ContactDevice& d : more) c.fleet_members.push_back(d.device_key);
    c.ip = SocketAddr::v4({127, 0, 0, 1}, peer.app->peer_port);
    c.devices = std::move(more);
    s.app->contacts.push_back(std::move(c));
    rebuild_sibling_device_table(*s.app);
  }

  // Every job `s`'s seal worker holds has run: the pong-seal keys a befriend
  // asked for are in its network thread's table.
  static void settle_seal_worker(Side& s) {
    std::promise<void> ran;
    if (s.app->seal_worker.post([&ran] { ran.set_value(); })) ran.get_future().wait();
  }

  // One ping of the contact through the network tick, then B's side drains.
  void ping_round(Side& s) {
    types::Contact& c = s.app->contacts[0];
    if (c.last_ping_at) clock.advance(sync::ping_interval(c.ping_backoff));
    sync::network_tick(*s.app);
  }

  base::ManualClock clock;
  vimra::host::HostCtx ctx;
  Side a, b;
};

TEST_F(PresenceEndToEnd, AFriendGoesOnlineWhenItAnswersAndOfflineWhenItsThreadIsGone) {
  const types::Id32 locked = filled(0xD2);
  const types::Id32 spare = filled(0xD3);
  befriend(a, b, {types::ContactDevice{SocketAddr::v4({127, 0, 0, 1}, 9), std::nullopt, locked},
                  types::ContactDevice{SocketAddr::v4({203, 0, 113, 3}, 4383), std::nullopt, spare}});
  befriend(b, a);
  b.app->services->profile_slots()->set_profile_name(base::Bytes{'B', 'o', 'b'});
  a.app->settings.emplace();
  a.app->settings->globals.push_back(storage::GlobalsRow{
      "fleet.locked." + base::to_hex(locked), qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(locked.begin(), locked.end())),
      1, false});

  // B's answer carries its profile only once B holds A's pong-seal key.
  for (Side* s : {&a, &b}) settle_seal_worker(*s);
  ping_round(a);
  ASSERT_TRUE(base::testing::eventually([&] {
    check_status_updates(*b.app);
    check_status_updates(*a.app);
    return a.app->contacts[0].online;
  })) << "B's answer made A's contact online";
  EXPECT_TRUE(testing::log_lines_starting("Status: 92929292 is now ONLINE (device ").size() == 1u);
  const types::Contact& seen = a.app->contacts[0];
  const SocketAddr b_addr = SocketAddr::v4({127, 0, 0, 1}, b.app->peer_port);
  EXPECT_EQ(seen.active_device, b.device);
  EXPECT_EQ(seen.devices.back().device_key, b.device);
  EXPECT_EQ(seen.devices.back().lan_addr, b_addr);
  EXPECT_EQ(seen.lan_port, b.app->peer_port);
  EXPECT_EQ(seen.published_name, "Bob");
  EXPECT_FALSE(seen.relay_only);

  b.app.reset();  // B's network thread stops with it
  // Each round's ping is late by the next one; the third late one in a row
  // reports B's device offline.
  for (int round = 0; round < 10 && a.app->contacts[0].online; ++round) {
    a.network_clock.advance(network::status::kPingLate);
    ping_round(a);
    base::testing::eventually(
        [&] {
          check_status_updates(*a.app);
          return !a.app->contacts[0].online;
        },
        std::chrono::milliseconds(300));
  }
  ASSERT_TRUE(base::testing::eventually([&] {
    check_status_updates(*a.app);
    return !a.app->contacts[0].online;
  })) << "three late pings in a row mark B offline";
  EXPECT_EQ(a.app->contacts[0].active_device, spare) << "the locked device is passed over";
  EXPECT_EQ(a.app->contacts[0].ip, SocketAddr::v4({203, 0, 113, 3}, 4383));
}

}  // namespace
}  // namespace qorvat::ui
