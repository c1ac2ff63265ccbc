/*
 * Builds small discovery documents and runs them through parse_lan_discovery with a chosen source
 * address, own key and local-address stub. The result is our own LAN address, a discovered peer or
 * nothing. The beacon's key is what sorts it, and the local address comes into play when there is
 * no key, which the stub's call count makes visible.
 */
#include <gtest/gtest.h>

#include "qorvat/network/wire/lan_discovery.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

const Key32 kOwn = filled(0xEE);

// The port defaults to 4383 while most sources below use 4384, so a peer port of 4383 must come
// from the "port" field and not from the datagram's source.
base::Bytes beacon(std::optional<Key32> key, QxdType port = QxdType::u(4383)) {
  qxd::QxdBuilder b;
  b.provenance_hash = filled(0xAB);
  Fields f = {{"port", {port}}};
  // Without a key the "ke" field is left out altogether. That differs from passing Key32{}, which
  // writes a field of 32 zero bytes.
  if (key) f.push_back({"ke", {QxdType::bytes(Kind::ke, base::Bytes(key->begin(), key->end()))}});
  b.add_section(section("pt_disc", f));
  base::Bytes doc = built(b);
  return doc;
}

// Puts an IPv4 address in its IPv6-mapped form: ten zero bytes, two of 0xff, then the four octets.
SocketAddr mapped(Ipv4Octets a) {
  return SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a[0], a[1], a[2], a[3]}, 4384);
}

// The own key is the same in each case and the source alone varies. Loopback, unspecified,
// link-local and 192.0.0.x sources say nothing about our LAN address, and here even the mapped
// form of a good address is refused.
TEST(LanDiscovery, OwnBeaconTellsOurLanAddress) {
  FixedLocalIp local(Ipv4Octets{192, 168, 1, 20});
  struct Case {
    SocketAddr source;
    std::optional<LanDiscovery> want;
  } cases[] = {
      {SocketAddr::v4({192, 168, 1, 20}, 4384), OurLanAddrObserved{{192, 168, 1, 20}}},
      {SocketAddr::v4({127, 0, 0, 1}, 4384), std::nullopt},
      {SocketAddr::v4({0, 0, 0, 0}, 4384), std::nullopt},
      {SocketAddr::v4({169, 254, 3, 3}, 4384), std::nullopt},
      {SocketAddr::v4({192, 0, 0, 9}, 4384), std::nullopt},
      {mapped({192, 168, 1, 20}), std::nullopt},
      {SocketAddr::v6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4384), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_lan_discovery(beacon(kOwn), c.source, kOwn, local), c.want) << c.source.to_text();
  EXPECT_EQ(local.calls(), 0);  // a keyed beacon never asks
}

TEST(LanDiscovery, KeylessBeaconFromOurOwnAddressIsIgnored) {
  FixedLocalIp local(Ipv4Octets{192, 168, 1, 20});
  EXPECT_FALSE(parse_lan_discovery(beacon(std::nullopt), SocketAddr::v4({192, 168, 1, 20}, 4384), kOwn, local));
  EXPECT_EQ(local.calls(), 1);

  auto other = parse_lan_discovery(beacon(std::nullopt), SocketAddr::v4({192, 168, 1, 30}, 4384), kOwn, local);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, LanDiscovery(LanPeerDiscovered{filled(0xAB), {192, 168, 1, 30}, 4383, false, Key32{}}));

  // With no local address to compare, the beacon dropped above now passes as a peer.
  FixedLocalIp none;
  EXPECT_TRUE(parse_lan_discovery(beacon(std::nullopt), SocketAddr::v4({192, 168, 1, 20}, 4384), kOwn, none));
}

TEST(LanDiscovery, AZeroKeyIsNoDevicesAndNeverOurs) {
  FixedLocalIp local(Ipv4Octets{192, 168, 1, 20});
  const auto spoofed = SocketAddr::v4({192, 168, 1, 77}, 4384);
  struct Case {
    const char* what;
    Key32 own;
  } cases[] = {{"our key not yet known", Key32{}}, {"our key known", kOwn}};
  // With both keys zero a plain comparison would find them equal and take the beacon for ours.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parse_lan_discovery(beacon(Key32{}), spoofed, c.own, local));
  }
  auto keyed = parse_lan_discovery(beacon(kOwn), spoofed, Key32{}, local);
  ASSERT_TRUE(keyed);
  EXPECT_TRUE(std::holds_alternative<LanPeerDiscovered>(*keyed)) << "a zero own key recognises no beacon as ours";
}

TEST(LanDiscovery, PeerBeacons) {
  FixedLocalIp local(Ipv4Octets{10, 0, 0, 1});
  auto keyed = parse_lan_discovery(beacon(filled(0x44), QxdType::u(65535)), mapped({10, 0, 0, 2}), kOwn, local);
  ASSERT_TRUE(keyed);
  EXPECT_EQ(*keyed, LanDiscovery(LanPeerDiscovered{filled(0xAB), {10, 0, 0, 2}, 65535, true, filled(0x44)}));

  const auto from = SocketAddr::v4({10, 0, 0, 2}, 4384);
  // 65535 passed above; 65536 is the first value that no longer fits a port.
  EXPECT_FALSE(parse_lan_discovery(beacon(filled(0x44), QxdType::u(65536)), from, kOwn, local));
  EXPECT_FALSE(parse_lan_discovery(beacon(filled(0x44), QxdType::x("1")), from, kOwn, local));
  EXPECT_FALSE(parse_lan_discovery(beacon(filled(0x44)), SocketAddr::v6({0x20, 1}, 1), kOwn, local));
  EXPECT_FALSE(parse_lan_discovery(signed_frame("pt_disco", {{"port", {QxdType::u(1)}}}), from, kOwn, local));
  EXPECT_FALSE(parse_lan_discovery(base::Bytes{1, 2, 3}, from, kOwn, local));

  // A "ke" of another kind or length is no key.
  qxd::QxdBuilder b;
  b.add_section(section("pt_disc", {{"port", {QxdType::u(1)}}, {"ke", {hash(Kind::ke, 1, 31)}}}));
  auto short_key = parse_lan_discovery(built(b), from, kOwn, local);
  ASSERT_TRUE(short_key);
  EXPECT_FALSE(std::get<LanPeerDiscovered>(*short_key).key_present);
}

}  // namespace
}  // namespace qorvat::network::wire
