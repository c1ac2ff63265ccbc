// Where a contact's devices are reached: the ranked addresses, the best two,
// the device keys, the relay rule, the foreign-LAN test and the key of the
// device behind an address.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

using network::SocketAddr;
using K = AddressKind;

SocketAddr v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port = 4383) {
  return SocketAddr::v4({a, b, c, d}, port);
}
// Builds an address in 2001:db8::/32, the prefix reserved for documentation; `scope` lets two
// otherwise equal addresses differ.
SocketAddr v6(std::uint8_t last, std::uint16_t port = 4383, std::uint32_t scope = 0) {
  network::Ipv6Octets o{0x20, 0x01, 0x0d, 0xb8};
  o[15] = last;
  return SocketAddr::v6(o, port, 0, scope);
}
// Keys made from different `b` differ in their first byte; the bytes after the second are zero.
Key32 key(std::uint8_t b) { return Key32{b, 0x4B}; }

// Each row is compared as a whole list, so order counts as well as address, rank and kind. The
// expected order is that of the candidates with the fallback last, not that of the ranks: in the
// fallback row 40 stands before 50. A repeated address merges into its first entry, which may be
// raised, as from 40 to 60 when a public address is also seen as a LAN address, but is not
// lowered.
TEST(AddressRanking, CandidatesRankAndMergeAsTheFilterAllows) {
  struct Case {
    const char* name;
    // In each candidate the public-side address comes first and the LAN address second; either may
    // be missing.
    std::vector<AddressCandidate> candidates;
    std::optional<SocketAddr> fallback;
    LanFilter filter;
    std::vector<RankedAddress> want;
  };
  const SocketAddr pub = v4(203, 0, 113, 5);
  const SocketAddr home = v4(192, 168, 1, 20);
  // The Wi-Fi Direct subnet: it ranks 60 as a public-side candidate but 50 when it arrives only as
  // the fallback.
  const SocketAddr group = v4(192, 168, 49, 3);
  const LanFilter any = LanFilter::accept_all();
  const std::vector<Case> cases = {
      {"public IPv4 alone", {{pub, std::nullopt}}, std::nullopt, any, {{pub, 40, K::public_v4}}},
      {"IPv6 then the LAN address", {{v6(1), home}}, std::nullopt, any, {{v6(1), 100, K::ipv6}, {home, 60, K::lan}}},
      {"one public address twice is listed once", {{pub, std::nullopt}, {pub, std::nullopt}}, std::nullopt, any,
       {{pub, 40, K::public_v4}}},
      {"a public address seen as a LAN address is raised to 60", {{pub, std::nullopt}, {std::nullopt, pub}},
       std::nullopt, any, {{pub, 60, K::lan}}},
      {"a LAN address is never lowered", {{std::nullopt, home}, {home, std::nullopt}}, home, any,
       {{home, 60, K::lan}}},
      {"link-local, loopback, 192.0.0/24 and 0.0.0.0 LAN addresses are dropped",
       {{std::nullopt, v4(169, 254, 3, 4)}, {std::nullopt, v4(127, 0, 0, 1)}, {std::nullopt, v4(192, 0, 0, 7)},
        {std::nullopt, v4(0, 0, 0, 0)}},
       std::nullopt, any, {}},
      {"unspecified public addresses and an IPv6 LAN address are dropped",
       {{v4(0, 0, 0, 0), v6(2)}, {SocketAddr::v6({}, 4383), std::nullopt}}, SocketAddr::v6({}, 1), any, {}},
      {"a private public-side address ranks as LAN, the group's subnet too",
       {{v4(10, 1, 2, 3), std::nullopt}, {group, std::nullopt}}, std::nullopt, any,
       {{v4(10, 1, 2, 3), 60, K::lan}, {group, 60, K::lan}}},
      {"the fallback ranks 50 after the candidates", {{pub, std::nullopt}}, group, any,
       {{pub, 40, K::public_v4}, {group, 50, K::fallback}}},
      {"filter 0 drops every private address", {{v4(10, 1, 2, 3), home}, {pub, std::nullopt}}, std::nullopt,
       LanFilter::drop_all(), {{pub, 40, K::public_v4}}},
      {"filter 1 keeps our /24 alone", {{v4(192, 168, 2, 9), home}, {v4(192, 168, 1, 77), v4(10, 0, 0, 1)}},
       std::nullopt, LanFilter::subnet_of({192, 168, 1, 7}), {{home, 60, K::lan}, {v4(192, 168, 1, 77), 60, K::lan}}},
      {"IPv6 addresses differing in scope are two", {{v6(3, 4383, 1), std::nullopt}, {v6(3, 4383, 2), std::nullopt}},
       std::nullopt, any, {{v6(3, 4383, 1), 100, K::ipv6}, {v6(3, 4383, 2), 100, K::ipv6}}},
      {"ports tell IPv4 addresses apart", {{pub, std::nullopt}, {v4(203, 0, 113, 5, 9), std::nullopt}}, std::nullopt,
       any, {{pub, 40, K::public_v4}, {v4(203, 0, 113, 5, 9), 40, K::public_v4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rank_address_candidates(c.candidates, c.fallback, c.filter), c.want);
  }
  EXPECT_EQ(LanFilter::of_local(std::nullopt).mode, LanFilter::Mode::none);
  EXPECT_EQ(LanFilter::of_local(network::Ipv4Octets{10, 0, 0, 2}).mode, LanFilter::Mode::our_subnet);
}

// The input ranks are 40, 60, 40, 100, 60, 50. Sorted from high to low they give the indexes 3, 1,
// 4, 5, 0, 2, where both the 60s and the 40s keep their input order.
TEST(AddressRanking, TheSortIsByRankAndKeepsTheOrderOfEqualRanks) {
  const std::vector<RankedAddress> ranked = {{v4(203, 0, 113, 1), 40, K::public_v4},
                                             {v4(192, 168, 1, 2), 60, K::lan},
                                             {v4(203, 0, 113, 3), 40, K::public_v4},
                                             {v6(4), 100, K::ipv6},
                                             {v4(10, 0, 0, 5), 60, K::lan},
                                             {v4(192, 168, 49, 6), 50, K::fallback}};
  const std::vector<RankedAddress> want = {ranked[3], ranked[1], ranked[4], ranked[5], ranked[0], ranked[2]};
  EXPECT_EQ(sorted_device_entries(ranked), want);
}

// Foreign means private, outside the /24 of our address and not in the Wi-Fi Direct subnet. With
// no address of ours, the other private ranges are foreign. The rows for 100.64 and 100.128, and
// for 172.31 and 172.32, pair an address inside a private range with one just past its end. The
// 10.9.9 row against our 10.9.8 shows that three octets must agree.
TEST(AddressRanking, AForeignLanIsAPrivateIpv4AddressOutsideOurSubnet) {
  struct Case {
    SocketAddr address;
    std::optional<network::Ipv4Octets> ours;
    bool foreign;
  };
  const Case cases[] = {
      {v4(192, 168, 1, 20), network::Ipv4Octets{192, 168, 1, 7}, false},
      {v4(192, 168, 1, 20), network::Ipv4Octets{192, 168, 2, 7}, true},
      {v4(192, 168, 1, 20), std::nullopt, true},
      {v4(192, 168, 49, 5), std::nullopt, false},
      {v4(8, 8, 8, 8), std::nullopt, false},
      {v6(1), std::nullopt, false},
      {v4(10, 9, 9, 9), network::Ipv4Octets{10, 9, 8, 1}, true},
      {v4(100, 64, 0, 1), std::nullopt, true},
      {v4(100, 128, 0, 1), std::nullopt, false},
      {v4(172, 31, 0, 1), std::nullopt, true},
      {v4(172, 32, 0, 1), std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lan_scope_of(c.address.ip, c.ours), c.foreign) << c.address.to_text();
}

// One contact gains its addresses step by step, so each block relies on what the earlier ones set.
TEST(ContactRoutes, BestAddressesPutAValidatedPathFirst) {
  types::Contact c;
  EXPECT_FALSE(contact_best_addrs(c)) << "nothing known";
  c.ip = v4(203, 0, 113, 5);
  auto best = contact_best_addrs(c);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->primary, *c.ip);
  EXPECT_FALSE(best->alternate);

  // IPv6 ranks 100 and the LAN address 60, so the LAN address becomes the alternate.
  c.ip = v6(1);
  c.lan_ip = network::Ipv4Octets{192, 168, 1, 20};
  c.lan_port = 4383;
  best = contact_best_addrs(c);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->primary, v6(1));
  EXPECT_EQ(best->alternate, v4(192, 168, 1, 20));

  // The path is the lower-ranked LAN address, yet it becomes the primary and the IPv6 address
  // moves to the alternate. A default time point is enough, since its presence is checked here and
  // not its age.
  c.validated_path = types::ValidatedPath{v4(192, 168, 1, 20), std::chrono::steady_clock::time_point{}};
  best = contact_best_addrs(c);
  EXPECT_EQ(best->primary, v4(192, 168, 1, 20));
  EXPECT_EQ(best->alternate, v6(1));
  c.validated_path->at.reset();
  EXPECT_EQ(contact_best_addrs(c)->primary, v6(1)) << "an aged path no longer counts";

  // With no ranked address at all, the path alone must still give a primary.
  types::Contact only_path;
  only_path.validated_path = types::ValidatedPath{v4(203, 0, 113, 8), std::chrono::steady_clock::time_point{}};
  best = contact_best_addrs(only_path);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->primary, v4(203, 0, 113, 8));
  EXPECT_FALSE(best->alternate);
}

// The order is pubkey, fleet, devices. Key 1 comes again in the fleet and key 3 in the devices, so
// six entries shrink to 1, 2, 3, 4.
TEST(ContactRoutes, DeviceKeysAreThePubkeyTheFleetAndTheDevicesLessTheRefused) {
  types::Contact c;
  c.pubkey = key(1);
  c.fleet_members = {key(2), key(1), key(3)};
  c.devices = {types::ContactDevice{std::nullopt, std::nullopt, key(3)},
               types::ContactDevice{std::nullopt, std::nullopt, key(4)}};
  EXPECT_EQ(contact_device_keys(c), (std::vector<Key32>{key(1), key(2), key(3), key(4)}));
  // Refusing 1 and 3 removes the pubkey itself as well and leaves the others in order.
  c.refused_devices = {key(1), key(3)};
  EXPECT_EQ(contact_device_keys(c), (std::vector<Key32>{key(2), key(4)}));
  EXPECT_TRUE(contact_device_keys(types::Contact{}).empty());
}

// The result is either the full list of device keys or nothing, never a part of it. The callable
// stands in for the lookup of our local address and counts how often it is asked.
TEST(ContactRoutes, TheRelayListIsEmptyOnlyOnAValidatedPathOutsideAForeignLan) {
  struct Case {
    const char* name;
    std::optional<SocketAddr> path;
    bool aged;
    std::optional<network::Ipv4Octets> ours;
    bool relayed;
  };
  const std::vector<Case> cases = {
      {"no path", std::nullopt, false, std::nullopt, true},
      {"an aged path", v4(203, 0, 113, 5), true, std::nullopt, true},
      {"a public path", v4(203, 0, 113, 5), false, std::nullopt, false},
      {"an IPv6 path", v6(1), false, std::nullopt, false},
      {"a path in our LAN", v4(192, 168, 1, 20), false, network::Ipv4Octets{192, 168, 1, 7}, false},
      {"a path on a foreign LAN", v4(192, 168, 1, 20), false, network::Ipv4Octets{10, 0, 0, 7}, true},
      {"another /24 of our private range", v4(192, 168, 5, 20), false, network::Ipv4Octets{192, 168, 1, 7}, true},
      {"the Wi-Fi Direct group", v4(192, 168, 49, 20), false, network::Ipv4Octets{192, 168, 1, 7}, false},
      {"a private path and no address of ours", v4(192, 168, 1, 20), false, std::nullopt, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    types::Contact c;
    c.pubkey = key(1);
    c.fleet_members = {key(2)};
    if (k.path) c.validated_path = types::ValidatedPath{*k.path, std::chrono::steady_clock::time_point{}};
    // Only a row that has a path may set `aged`, since the path is dereferenced here.
    if (k.aged) c.validated_path->at.reset();
    int asked = 0;
    const std::vector<Key32> relay = contact_relay_keys(c, [&] {
      ++asked;
      return k.ours;
    });
    EXPECT_EQ(relay, k.relayed ? contact_device_keys(c) : std::vector<Key32>{});
    // A missing or aged path settles the answer before our address is needed, so zero calls are
    // fine too.
    EXPECT_LE(asked, 1);
  }
}

// Entry 2 lists the address as LAN and entry 3 as public; the earlier entry wins whatever the
// kind. Port and scope belong to the match: scope 4 against 3, or port 9 against 4383, gives the
// fallback key 9, as does an empty device list.
TEST(ContactRoutes, TheDeviceBehindAnAddressIsTheFirstEntryListingIt) {
  const std::vector<types::ContactDevice> devices = {
      types::ContactDevice{v6(1, 4383, 3), std::nullopt, key(1)},
      types::ContactDevice{std::nullopt, v4(192, 168, 1, 5), key(2)},
      types::ContactDevice{v4(192, 168, 1, 5), std::nullopt, key(3)},
  };
  EXPECT_EQ(device_key_for_addr(devices, v4(192, 168, 1, 5), key(9)), key(2)) << "the first of two";
  EXPECT_EQ(device_key_for_addr(devices, v6(1, 4383, 3), key(9)), key(1));
  EXPECT_EQ(device_key_for_addr(devices, v6(1, 4383, 4), key(9)), key(9)) << "another scope";
  EXPECT_EQ(device_key_for_addr(devices, v4(192, 168, 1, 5, 9), key(9)), key(9)) << "another port";
  EXPECT_EQ(device_key_for_addr({}, v4(192, 168, 1, 5), key(9)), key(9));
}

}  // namespace
}  // namespace qorvat::ui::sync
