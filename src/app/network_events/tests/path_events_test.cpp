// The drain's network path handlers and its Wi-Fi Direct intake, through the
// program's handler table and one drain call with the gate open.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/network/wfd/wfd_token.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/path_events.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
namespace ns = network::status;
using network::SocketAddr;

// Fixture for the network path handlers. A test hands an update to apply, which runs the
// application's registered handler on it, and then reads the contacts, the log and the shared
// StatusCall. That call gathers results across several updates until a test replaces it. Our own
// handle hash is 0xAA and our local address 192.168.1.9.
class PathEvents : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    receivers.emplace(attach_network_requests());
    app->peer_port = 4383;
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x01)));
    SessionRoots roots;
    // This value decides whose beacon it is: one carrying 0xAA as its proof comes from a device of
    // our own handle, other values are looked up among the contacts.
    roots.parts[kHandleHashPart] = base::Secret<32>(filled(0xAA));
    app->live_session = roots;
    local = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 9});
    app->lookup.local_ip = local;
  }
  void apply(ns::StatusUpdate u) {
    const std::size_t index = u.index();
    // The variant's index picks the handler, so a kind without one is reported by name. The
    // assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(app->status_handlers[index]) << ns::kStatusUpdateNames[index];
    app->status_handlers[index](*app, call, u);
  }
  static ns::LanPeerDiscovered beacon(std::uint8_t proof, network::Ipv4Octets ip, std::uint16_t port,
                                      std::optional<std::uint8_t> key) {
    ns::LanPeerDiscovered u;
    u.provenance = filled(proof);
    u.ip = ip;
    u.port = port;
    // Without a key the beacon says so in key_present and its device_key keeps the default, so a
    // handler has to look at the flag first.
    u.key_present = key.has_value();
    if (key) u.device_key = filled(*key);
    return u;
  }
  // A tag yields four values: 0x10 gives id 0x10, identity key 0x11, identity hash 0x12 and device
  // key 0x13. The log names such a friend by its hash, as 12121212.
  types::Contact& add_friend(std::uint8_t tag) {
    types::Contact c;
    c.id = filled(tag);
    c.identity_key = filled(static_cast<std::uint8_t>(tag + 1));
    c.identity_hash = filled(static_cast<std::uint8_t>(tag + 2));
    c.pubkey = filled(static_cast<std::uint8_t>(tag + 3));
    c.clutch_state = types::ClutchState::Complete;
    app->contacts.push_back(c);
    return app->contacts.back();
  }
  std::vector<std::string> lines(std::string_view prefix) { return testing::log_lines_starting(prefix); }

  std::optional<ns::NetworkRequestReceivers> receivers;
  std::shared_ptr<network::FixedLocalIp> local;
  StatusCall call;
};

TEST_F(PathEvents, OurOwnDevicesBeaconIsNotedOnceWhileItKeepsBeaconing) {
  app->screen = Screen::add_device();
  // The listed device has the same key as the beacon below, and that match is what sets its
  // lan_seen mark.
  app->nearby_devices.push_back(NearbyDevice{"two words", filled(0x44)});
  apply(beacon(0xAA, {192, 168, 1, 20}, 4383, 0x44));
  EXPECT_TRUE(app->nearby_devices[0].lan_seen);
  EXPECT_TRUE(call.changed);
  clock.advance(10s);
  apply(beacon(0xAA, {192, 168, 1, 20}, 4383, 0x44));
  EXPECT_EQ(lines("LAN: own-handle device").size(), 1u);
  // 31 s have now passed since the last beacon of 0x44. Its entry goes when the next beacon is
  // handled, which leaves 0x45 alone in the list.
  clock.advance(31s);
  apply(beacon(0xAA, {192, 168, 1, 20}, 4383, 0x45));  // another device: the first aged out
  ASSERT_EQ(app->on_network.size(), 1u);
  EXPECT_EQ(app->on_network[0].device, filled(0x45));
  // Once aged out, the first device counts as new again, which accounts for the second identical
  // line.
  apply(beacon(0xAA, {192, 168, 1, 20}, 4383, 0x44));
  EXPECT_EQ(lines("LAN: own-handle device 44444444"),
            (std::vector<std::string>{"LAN: own-handle device 44444444 broadcasting on this network",
                                      "LAN: own-handle device 44444444 broadcasting on this network"}));
  apply(beacon(0xAA, {192, 168, 1, 20}, 4383, std::nullopt));
  EXPECT_EQ(app->on_network.size(), 2u) << "a beacon without its key names no device";
}

TEST_F(PathEvents, AFriendsBeaconSetsItsGroupOrLanAddressOnce) {
  add_friend(0x10);  // handle hash 0x12
  apply(beacon(0x12, {192, 168, 49, 7}, 4383, 0x13));
  const types::Contact& c = app->contacts[0];
  EXPECT_EQ(c.wfd_addr, SocketAddr::v4({192, 168, 49, 7}, 4383));
  EXPECT_FALSE(c.lan_ip);
  EXPECT_EQ(call.lan_pings, std::vector<std::uint64_t>{0});
  EXPECT_EQ(call.last_lan_peer, SocketAddr::v4({192, 168, 49, 7}, 4383));
  apply(beacon(0x12, {192, 168, 49, 7}, 4383, 0x13));
  EXPECT_EQ(lines("WFD: 12121212 on the group at"),
            std::vector<std::string>{"WFD: 12121212 on the group at 192.168.49.7:4383"});

  // A fresh StatusCall, so the pings and the group peer noted above do not mix with what the LAN
  // beacons produce.
  call = StatusCall{};
  // Of the three beacons, the first brings a new address, the second repeats it and the third
  // changes the port. Only the two changes log a line and queue a ping.
  for (std::uint16_t port : {4383, 4383, 4400}) apply(beacon(0x12, {10, 0, 0, 5}, port, 0x13));
  EXPECT_EQ(c.lan_ip, (network::Ipv4Octets{10, 0, 0, 5}));
  EXPECT_EQ(c.lan_port, 4400);
  EXPECT_EQ(lines("LAN: Discovered"), (std::vector<std::string>{"LAN: Discovered 12121212 at local 10.0.0.5:4383",
                                                                 "LAN: Discovered 12121212 at local 10.0.0.5:4400"}));
  EXPECT_EQ(call.lan_pings.size(), 2u);
  EXPECT_FALSE(call.last_lan_peer) << "only a group address is the pass's LAN peer";
  // No contact has the hash 0x55 and it is not our own, so nothing may be queued even though the
  // IP address is already known.
  apply(beacon(0x55, {10, 0, 0, 5}, 1, 0x13));
  EXPECT_EQ(call.lan_pings.size(), 2u) << "a beacon nobody answers changes nothing";
}

TEST_F(PathEvents, AReflexiveLanEchoNeverUnseatsAPublicAddress) {
  const SocketAddr pub = SocketAddr::v4({203, 0, 113, 5}, 4383);
  apply(ns::ReflexiveLearned{pub});
  EXPECT_EQ(app->reflexive_address, pub);
  EXPECT_FALSE(app->reflexive_wanted->load());
  // Raised again to show that an echo whose address is refused still answers the request for one.
  app->reflexive_wanted->store(true);
  apply(ns::ReflexiveLearned{SocketAddr::v4({192, 168, 1, 20}, 4383)});
  EXPECT_EQ(app->reflexive_address, pub);
  EXPECT_FALSE(app->reflexive_wanted->load());
  apply(ns::ReflexiveLearned{pub});
  // Three updates give two lines: learning the address we already have adds none.
  EXPECT_EQ(lines("TRAVERSE: "), (std::vector<std::string>{"TRAVERSE: our reflexive address = 203.0.113.5:4383",
                                                           "TRAVERSE: LAN echo 192.168.1.20:4383 does not unseat our "
                                                           "public reflexive"}));
}

TEST_F(PathEvents, OurLanAddressMovesOnlyOnceTheKnownOneIsUnseenFor120Seconds) {
  app->published_addr = SocketAddr::v4({203, 0, 113, 5}, 4383);
  // With no LAN address known yet, the observed one is adopted at once, without the 120 s wait
  // that a change needs.
  apply(ns::OurLanAddrObserved{{192, 168, 1, 9}});
  EXPECT_EQ(app->our_lan_ip, (network::Ipv4Octets{192, 168, 1, 9}));
  EXPECT_FALSE(app->published_addr);
  EXPECT_TRUE(call.own_address_changed) << "the first LAN address without a reflexive one";
  call = StatusCall{};
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 5}, 4383);
  // The known address was last seen at 0 s. At 60 s the new one is not accepted, and at 120 s it
  // is, so reaching the limit exactly is enough.
  clock.advance(60s);
  apply(ns::OurLanAddrObserved{{192, 168, 1, 4}});
  EXPECT_EQ(app->our_lan_ip, (network::Ipv4Octets{192, 168, 1, 9}));
  clock.advance(60s);  // 192.168.1.9 unseen for 120 s
  apply(ns::OurLanAddrObserved{{192, 168, 1, 4}});
  EXPECT_EQ(app->our_lan_ip, (network::Ipv4Octets{192, 168, 1, 4}));
  // The reflexive address belonged to the old network. A move drops it, signals that through
  // reflexive_forgotten and asks for a new one.
  EXPECT_FALSE(app->reflexive_address);
  EXPECT_TRUE(app->reflexive_forgotten->take());
  EXPECT_TRUE(call.own_address_changed);
  EXPECT_TRUE(app->reflexive_wanted->load());
}

TEST_F(PathEvents, AValidatedPathIsKeptUnlessALanPathSupplantsAPublicOne) {
  types::Contact& c = add_friend(0x10);
  const types::Id32 device = *c.pubkey;
  // Both fields start away from their resting values so that the reset by the first validated path
  // can be seen.
  c.relay_only = true;
  c.traverse_cycles = 3;
  const SocketAddr pub = SocketAddr::v4({203, 0, 113, 5}, 4383);
  apply(ns::PathValidated{pub, device});
  ASSERT_TRUE(c.validated_path);
  EXPECT_EQ(c.validated_path->addr, pub);
  EXPECT_FALSE(c.same_lan);
  EXPECT_FALSE(c.relay_only);
  EXPECT_EQ(c.traverse_cycles, 0);
  apply(ns::PathValidated{SocketAddr::v4({198, 51, 100, 1}, 4383), device});
  EXPECT_EQ(c.validated_path->addr, pub) << "public never replaces public";
  // Being private is not enough to displace the public path: the address must lie in the same /24
  // as our 192.168.1.9.
  apply(ns::PathValidated{SocketAddr::v4({192, 168, 7, 3}, 4383), device});
  EXPECT_EQ(c.validated_path->addr, pub) << "a private address of another /24";
  const SocketAddr ours = SocketAddr::v4({192, 168, 1, 30}, 4383);
  apply(ns::PathValidated{ours, device});
  EXPECT_EQ(c.validated_path->addr, ours);
  EXPECT_TRUE(c.same_lan);
  EXPECT_EQ(lines("TRAVERSE: 12121212 LAN path"),
            std::vector<std::string>{"TRAVERSE: 12121212 LAN path 192.168.1.30:4383 supplants pinned public 203.0.113.5:4383"});
  // The unspecified address is no usable path and must leave the pinned one alone.
  apply(ns::PathValidated{SocketAddr::v4({0, 0, 0, 0}, 4383), device});
  EXPECT_EQ(c.validated_path->addr, ours);
}

TEST_F(PathEvents, ADeviceHeldByTwoContactsUpdatesBothAndParksOneCeremony) {
  for (std::uint8_t tag : {0x10, 0x20}) {
    types::Contact& c = add_friend(tag);
    // Both contacts get the same device key, so a single validated path has to find each of them
    // and not stop at the first.
    c.pubkey = filled(0x99);
    c.clutch_state = types::ClutchState::Pending;
    c.round.offer_sent = true;
  }
  apply(ns::PathValidated{SocketAddr::v4({192, 168, 1, 30}, 4383), filled(0x99)});
  EXPECT_TRUE(app->contacts[0].validated_path);
  EXPECT_TRUE(app->contacts[1].validated_path);
  // Both contacts wait with an offer sent, but they share one device. A single index, the later
  // contact's, is queued for it, so the ceremony is not resumed twice.
  EXPECT_EQ(call.parked_path_up, std::vector<std::uint64_t>{1}) << "the last marked, once";
  EXPECT_EQ(lines("TRAVERSE: path validated").size(), 2u);
}

TEST_F(PathEvents, TransferReportsAreLoggedOnly) {
  // The payload is not recognised as a CLUTCH message, so the handler reports its length and
  // source and does nothing more.
  apply(ns::PTReceived{base::Bytes(12, 1), SocketAddr::v4({10, 0, 0, 2}, 9), {}});
  apply(ns::PTSendComplete{SocketAddr::v4({10, 0, 0, 2}, 9)});
  EXPECT_EQ(lines("PT: "), (std::vector<std::string>{"PT: Received unknown 12 bytes from 10.0.0.2:9 (not CLUTCH)",
                                                     "PT: Outbound transfer to 10.0.0.2:9 completed"}));
}

// --- Wi-Fi Direct ---

class WfdEvents : public PathEvents {
 protected:
  void SetUp() override {
    PathEvents::SetUp();
    // The whole hours since the clock's origin; integer division gives the same number throughout
    // an hour, so tokens made within it agree.
    hour = static_cast<std::uint64_t>(qxd::OrvenTime::now(clock) / network::kWfdHourTicks);
  }
  // A friend can be recognised by its token once it has a seed. This helper uses the values from
  // the tag up to tag + 5, so 0x10 and 0x20 do not overlap.
  types::Contact& provisioned(std::uint8_t tag) {
    types::Contact& c = add_friend(tag);
    c.seed.emplace(std::span<const std::uint8_t, 32>(filled(static_cast<std::uint8_t>(tag + 4))));
    c.wfd = network::WfdCredentials{"DIRECT-qo-abcdefgh", "psk", filled(0x01), 1};
    c.fleet_members = {filled(static_cast<std::uint8_t>(tag + 5))};
    return c;
  }
  // The token depends on the friend's seed, one device key and the hour, so a test can make one
  // for any device and any hour.
  network::WfdToken token(const types::Contact& c, const types::Id32& device, std::uint64_t h) {
    return network::wfd_token(c.seed->span(), device, h);
  }
  // Events are just queued here; they take effect when the next check_status_updates call drains
  // them.
  void push(network::WfdEvent e) { app->services->wfd().push_event(std::move(e)); }
  std::uint64_t hour = 0;
};

TEST_F(WfdEvents, AFriendsTokenOfThisHourOrTheOneBeforeMatches) {
  types::Contact& c = provisioned(0x10);
  // The token is made for a fleet member and not for the contact's own device key, so the match
  // has to cover the friend's other devices too.
  const types::Id32 member = c.fleet_members[0];
  struct Case {
    std::int64_t hours_back;
    bool heard;
  };
  // The hours tried are the current one, the one before, two before and the next. The last comes
  // from -1: the unsigned subtraction wraps round to hour + 1.
  for (const Case& k : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(k.hours_back);
    logging::clear_log();
    // The first token in the advertisement matches nobody, and the search has to go on to the
    // second.
    push(network::WfdAdvertisements{{network::WfdToken{}, token(c, member, hour - k.hours_back)}});
    check_status_updates(*app);
    EXPECT_EQ(lines("WFD: provisioned friend device").size(), k.heard ? 1u : 0u);
  }
}

TEST_F(WfdEvents, OneAdvertisementQueuesOnlyTheFirstFriendInTableOrder) {
  // Copies, so adding the second friend cannot affect the values kept for the first.
  const types::Contact first = provisioned(0x10);
  const types::Contact second = provisioned(0x20);
  // The second friend's token is put first on purpose. The line still names 13131313, the device
  // key of tag 0x10, so the order of the contacts decides and not that of the tokens.
  push(network::WfdAdvertisements{{token(second, *second.pubkey, hour), token(first, *first.pubkey, hour)}});
  check_status_updates(*app);
  EXPECT_EQ(lines("WFD: provisioned friend device"),
            std::vector<std::string>{"WFD: provisioned friend device 13131313 heard nearby"});
}

TEST_F(WfdEvents, UpThenDownInOneCallApplyInOrderAndForgetTheGroupsPaths) {
  for (std::uint8_t tag : {0x10, 0x20, 0x30}) add_friend(tag).wfd_addr = SocketAddr::v4({192, 168, 49, tag}, 4383);
  app->contacts[0].validated_path = types::ValidatedPath{SocketAddr::v4({192, 168, 49, 16}, 4383), clock.monotonic_now()};
  app->contacts[1].validated_path = types::ValidatedPath{SocketAddr::v4({10, 0, 0, 2}, 4383), clock.monotonic_now()};
  // The false says that we are not the group owner, so the line calls us client; our address comes
  // first and the owner's second.
  push(network::WfdGroupChanged{network::WfdGroupUpInfo{false, {192, 168, 49, 5}, {192, 168, 49, 1}}});
  // An event without group details means the group is down. Both events are queued before the
  // drain, so one call has to apply them in this order, or the addresses would be cleared before
  // the group came up.
  push(network::WfdGroupChanged{});
  check_status_updates(*app);
  EXPECT_EQ(lines("WFD: group "), (std::vector<std::string>{"WFD: group up \u2014 we are client (our 192.168.49.5 / GO "
                                                            "192.168.49.1)",
                                                            "WFD: group down \u2014 cleared 3 p2p address(es)"}));
  EXPECT_EQ(app->services->wfd().group_state(), network::WfdGroupState::idle);
  EXPECT_EQ(app->services->wfd().status(), network::WfdStatus{});
  EXPECT_FALSE(app->contacts[0].validated_path);
  EXPECT_TRUE(app->contacts[1].validated_path);
  EXPECT_FALSE(receivers->lan_beacons.try_recv()) << "no handle query: no port to announce";

  logging::clear_log();
  // The first down already removed the three addresses, so a repeated one must stay silent.
  push(network::WfdGroupChanged{});
  check_status_updates(*app);
  EXPECT_TRUE(lines("WFD: group down").empty()) << "nothing to clear";
}

TEST_F(WfdEvents, AnOpenHouseWithOurOwnSsidLeavesBothGroups) {
  // Our own open house has to exist first, since its SSID is what the seen one is compared with.
  network::wfd_open_house_credentials(app->services->wfd());
  const std::string ours = app->services->wfd().open_house()->ssid;
  // Equal names decide nothing: no tie-break line appears and our open house stays.
  push(network::WfdOpenHouseSeen{ours, "their-psk"});
  check_status_updates(*app);
  EXPECT_TRUE(lines("WFD: open house tie-break").empty());
  EXPECT_TRUE(app->services->wfd().open_house());
  // A bare prefix sorts ahead of any longer name that begins with it. With the names now different
  // the tie-break takes place and is logged once.
  push(network::WfdOpenHouseSeen{"DIRECT-", "their-psk"});
  check_status_updates(*app);
  EXPECT_EQ(lines("WFD: open house tie-break").size(), 1u);
}

TEST_F(WfdEvents, AnOldBuildsCredentialFrameIsDropped) {
  // The frame carries only default values, since the handler is expected to log the retired kind
  // and drop it.
  apply(ns::WfdCredReceived{});
  EXPECT_EQ(lines("WFD: per-pair"), std::vector<std::string>{"WFD: per-pair cred frame from an old build \u2014 retired, dropped"});
}

}  // namespace
}  // namespace qorvat::ui
