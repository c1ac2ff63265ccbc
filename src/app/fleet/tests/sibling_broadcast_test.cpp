// Which sibling devices a broadcast frame goes to, at which addresses, and
// when the relay backs the direct path up.

#include <gtest/gtest.h>

#include <chrono>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using network::Ipv4Octets;
using network::SocketAddr;

// One value serves as pubkey, device key and refused key, so refusing it takes away the only key a
// sibling has.
constexpr std::uint8_t kKey = 0x41;

SocketAddr v4(Ipv4Octets ip) { return SocketAddr::v4(ip, 7000); }

// The defaults describe a live sibling that has a key and a device entry but no address. A case
// names only the fields in which it differs.
struct Sibling {
  bool sibling = true;
  bool locked_out = false;
  bool pubkey = true;
  std::optional<SocketAddr> ip;
  std::optional<SocketAddr> path;
  bool device_entry = true;
  bool refused = false;  // its own key refused: no device key to relay to
};

class SiblingBroadcast : public testing::TickTest {
 protected:
  void add(const Sibling& s) {
    types::Contact c;
    c.sibling = s.sibling;
    c.locked_out = s.locked_out;
    if (s.pubkey) c.pubkey = filled(kKey);
    c.ip = s.ip;
    // The path carries the steady clock's epoch as its time; the cases vary the address alone.
    if (s.path) c.validated_path = types::ValidatedPath{*s.path, std::chrono::steady_clock::time_point{}};
    if (s.device_entry) c.devices.push_back(types::ContactDevice{.device_key = filled(kKey)});
    if (s.refused) c.refused_devices.push_back(filled(kKey));
    app->contacts.push_back(c);
  }
  // An empty value stands for a local address that could not be found out.
  void our_address(std::optional<Ipv4Octets> ip) { app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(ip); }
};

// The first three cases have an address and break one condition each, so the address alone is not
// enough. The fourth passes those conditions but has no address, and its only device key is
// refused, which leaves no way to reach it.
TEST_F(SiblingBroadcast, OnlyLiveSiblingsWithAKeyAndSomeWayToThemGetTheFrame) {
  struct Case {
    const char* what;
    Sibling s;
  } cases[] = {
      {"a friend", {.sibling = false, .ip = v4({203, 0, 113, 5})}},
      {"a sibling booted out of the fleet", {.locked_out = true, .ip = v4({203, 0, 113, 5})}},
      {"a sibling without a device key", {.pubkey = false, .ip = v4({203, 0, 113, 5})}},
      {"a sibling with no address and no device keys", {.refused = true}},
  };
  for (const Case& c : cases) {
    app->contacts.clear();
    add(c.s);
    EXPECT_TRUE(sync::sibling_sends(*app, base::Bytes{1, 2, 3}).empty()) << c.what;
    EXPECT_TRUE(sync::sibling_targets(*app).empty()) << c.what << ": the chain sync walks the same siblings";
  }
}

TEST_F(SiblingBroadcast, TheRelayBacksAPathUpUnlessItIsInOurSubnetOrNeedsNoRelay) {
  const Ipv4Octets home{192, 168, 1, 7};
  struct Case {
    const char* what;
    std::optional<Ipv4Octets> ours;
    std::optional<SocketAddr> path;
    bool relayed;
  } cases[] = {
      {"a path in our /24", home, v4({192, 168, 1, 20}), false},
      {"a private path outside our /24", Ipv4Octets{192, 168, 2, 7}, v4({192, 168, 1, 20}), true},
      {"our address unknown", std::nullopt, v4({192, 168, 1, 20}), true},
      {"no path recorded", home, std::nullopt, true},
      {"a Wi-Fi Direct group's path", home, v4({192, 168, 49, 5}), false},
      {"a public path", home, v4({203, 0, 113, 9}), false},
      {"an IPv6 path", home, SocketAddr::v6(network::Ipv6Octets{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 7000), false},
  };
  for (const Case& c : cases) {
    app->contacts.clear();
    our_address(c.ours);
    // The plain address stays the same in every case and lies in home's /24. With no path recorded
    // the relay is still used, so the rule looks at the validated path and not at this address.
    add({.ip = v4({192, 168, 1, 20}), .path = c.path});
    const auto sends = sync::sibling_sends(*app, base::Bytes{9});
    ASSERT_EQ(sends.size(), 1u) << c.what;
    EXPECT_EQ(sends[0].addr, c.path.value_or(v4({192, 168, 1, 20}))) << c.what << ": a validated path goes first";
    EXPECT_EQ(sends[0].recipient_key, filled(kKey)) << c.what;
    EXPECT_EQ(sends[0].frame, base::Bytes{9}) << c.what;
    using Keys = std::vector<std::array<std::uint8_t, 32>>;
    // An empty list means the frame goes by the direct path only.
    const Keys want = c.relayed ? Keys{filled(kKey)} : Keys{};
    EXPECT_EQ(sends[0].relay_keys, want) << c.what;
    const auto targets = sync::sibling_targets(*app);
    ASSERT_EQ(targets.size(), 1u) << c.what;
    EXPECT_EQ(targets[0].device_keys, want) << c.what << ": the chain sync relays by the same rule";
  }
}

TEST_F(SiblingBroadcast, ASiblingWithoutAnAddressIsReachedThroughTheRelayAlone) {
  // All defaults: no address and no path, but a device key that is not refused. That key is the
  // difference from the refused case above, which gets no frame.
  add({});
  const auto sends = sync::sibling_sends(*app, base::Bytes{4});
  ASSERT_EQ(sends.size(), 1u);
  // The send is still produced, with an unspecified address in place of a direct one, so code that
  // uses it must check for that before sending directly.
  EXPECT_TRUE(sends[0].addr.is_unspecified());
  EXPECT_EQ(sends[0].relay_keys, (std::vector<std::array<std::uint8_t, 32>>{filled(kKey)}));
}

}  // namespace
}  // namespace qorvat::ui
