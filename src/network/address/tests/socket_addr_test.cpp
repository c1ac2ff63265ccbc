#include <gtest/gtest.h>

#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network {
namespace {

Ipv6Octets v6(std::initializer_list<std::uint16_t> groups) {
  Ipv6Octets a{};
  int i = 0;
  for (std::uint16_t g : groups) {
    a[2 * i] = static_cast<std::uint8_t>(g >> 8);
    a[2 * i + 1] = static_cast<std::uint8_t>(g);
    ++i;
  }
  return a;
}

TEST(SocketAddr, Ipv6TextIsCanonical) {
  struct Case {
    Ipv6Octets address;
    std::string_view text;
  } cases[] = {
      {v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},  // leftmost of two equal runs
      {v6({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), "2001:db8:0:1::1"},    // single zero group stays "0"
      {v6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
      {v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
      {v6({0xfe80, 0, 0, 0, 0, 0, 0, 0}), "fe80::"},
      {v6({0x2001, 0xDB8, 0xABCD, 0x12, 0, 0, 0x0A, 0}), "2001:db8:abcd:12::a:0"},
      {v6({1, 0, 2, 0, 3, 0, 4, 0}), "1:0:2:0:3:0:4:0"},
      {v6({0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0005}), "::ffff:10.0.0.5"},
      // IPv4-compatible (deprecated) addresses stay hexadecimal, unlike inet_ntop.
      {v6({0, 0, 0, 0, 0, 0, 0x0a00, 0x0005}), "::a00:5"},
      {v6({0, 0, 0, 0, 0, 0, 0x0102, 0x0304}), "::102:304"},
  };
  for (const auto& c : cases) EXPECT_EQ(IpAddr::v6(c.address).to_text(), c.text);
}

TEST(SocketAddr, SocketText) {
  EXPECT_EQ(SocketAddr::v4({192, 168, 1, 20}, 4383).to_text(), "192.168.1.20:4383");
  EXPECT_EQ(SocketAddr::v6(v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), 4383).to_text(), "[2001:db8::1:0:0:1]:4383");
  EXPECT_EQ(SocketAddr::v6(v6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), 80, 0, 3).to_text(), "[fe80::1%3]:80");
  EXPECT_EQ(SocketAddr::v6(v6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), 80, 9, 0).to_text(), "[fe80::1]:80");
}

TEST(SocketAddr, UnspecifiedAndMapped) {
  const Ipv6Octets mapped = v6({0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0114});
  EXPECT_TRUE(SocketAddr::v4({0, 0, 0, 0}, 1).is_unspecified());
  EXPECT_TRUE(SocketAddr::v6({}, 1).is_unspecified());
  EXPECT_TRUE(SocketAddr::v6(v6({0, 0, 0, 0, 0, 0xffff, 0, 0}), 1).is_unspecified());
  EXPECT_FALSE(SocketAddr::v4({0, 0, 0, 1}, 0).is_unspecified());
  EXPECT_FALSE(SocketAddr::v6(v6({0, 0, 0, 0, 0, 0, 0, 1}), 0).is_unspecified());

  EXPECT_EQ(SocketAddr::v6(mapped, 7, 5, 6).normalized(), SocketAddr::v4({192, 168, 1, 20}, 7));
  // ::ffff:0:0/96 only: an IPv4-compatible address is not mapped.
  EXPECT_FALSE(IpAddr::v6(v6({0, 0, 0, 0, 0, 0, 0xc0a8, 0x0114})).mapped_v4());
  EXPECT_FALSE(IpAddr::v4({192, 168, 1, 20}).mapped_v4());
}

TEST(SocketAddr, SameSocketAddr) {
  const auto v4 = SocketAddr::v4({192, 168, 1, 20}, 4383);
  const auto mapped = SocketAddr::v6(v6({0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0114}), 4383);
  const auto a = SocketAddr::v6(v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), 4383);
  struct Case {
    SocketAddr x, y;
    bool same;
  } cases[] = {
      {v4, mapped, true},
      {mapped, v4, true},
      {v4, SocketAddr::v4({192, 168, 1, 20}, 4384), false},
      {mapped, SocketAddr::v6(v6({0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0114}), 4384), false},
      {a, a, true},
      {a, SocketAddr::v6(a.ip.octets, 4383, 1, 0), false},
      {a, SocketAddr::v6(a.ip.octets, 4383, 0, 2), false},
      {v4, SocketAddr::v6(v6({0, 0, 0, 0, 0, 0, 0xc0a8, 0x0114}), 4383), false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_socket_addr(c.x, c.y), c.same) << c.x.to_text() << " " << c.y.to_text();
}

TEST(SocketAddr, AddressFormRoundTripsAndRefusesOtherLengths) {
  const auto v4 = SocketAddr::v4({10, 0, 0, 7}, 0x1234);
  EXPECT_EQ(encode_socket_addr(v4), (base::Bytes{10, 0, 0, 7, 0x12, 0x34}));
  EXPECT_EQ(decode_socket_addr(encode_socket_addr(v4)), v4);

  const auto a = SocketAddr::v6(v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), 65535, 7, 9);
  const base::Bytes form = encode_socket_addr(a);
  ASSERT_EQ(form.size(), 18u);
  EXPECT_EQ(form[16], 0xFF);
  EXPECT_EQ(form[17], 0xFF);
  // Flow information and scope do not travel.
  EXPECT_EQ(decode_socket_addr(form), SocketAddr::v6(a.ip.octets, 65535));

  for (std::size_t n : {0, 1, 4, 5, 7, 16, 17, 19, 32}) EXPECT_FALSE(decode_socket_addr(base::Bytes(n, 1))) << n;
}

TEST(SocketAddr, LogForm) {
  EXPECT_EQ(SocketAddr::v4({10, 0, 0, 1}, 4383).to_log(), logging::SocketAddr::v4({10, 0, 0, 1}, 4383));
  const auto a = v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(SocketAddr::v6(a, 1, 2, 3).to_log(), logging::SocketAddr::v6(a, 1));
}

TEST(UnusableOwnIpv4, Table) {
  struct Case {
    Ipv4Octets a;
    bool unusable;
  };
  for (const Case& c : {Case{{0, 0, 0, 0}, true}, Case{{127, 0, 0, 1}, true}, Case{{127, 255, 1, 2}, true},
                        Case{{169, 254, 3, 4}, true}, Case{{192, 0, 0, 9}, true}, Case{{192, 0, 2, 1}, false},
                        Case{{169, 253, 1, 1}, false}, Case{{192, 168, 1, 23}, false}, Case{{10, 0, 0, 1}, false}}) {
    EXPECT_EQ(unusable_own_ipv4(c.a), c.unusable) << IpAddr::v4(c.a).to_text();
  }
}

TEST(PrivateIp, RangeEdgesAndMappedForms) {
  auto mapped = [](Ipv4Octets a) {
    Ipv6Octets m{};
    m[10] = m[11] = 0xFF;
    std::copy(a.begin(), a.end(), m.begin() + 12);
    return IpAddr::v6(m);
  };
  struct Case {
    IpAddr a;
    bool private_v4;
    bool private_any;
  };
  for (const Case& c : {
           Case{IpAddr::v4({10, 255, 0, 1}), true, true},      Case{IpAddr::v4({11, 0, 0, 1}), false, false},
           Case{IpAddr::v4({100, 64, 0, 0}), true, true},      Case{IpAddr::v4({100, 127, 255, 255}), true, true},
           Case{IpAddr::v4({100, 128, 0, 1}), false, false},   Case{IpAddr::v4({100, 63, 0, 1}), false, false},
           Case{IpAddr::v4({172, 16, 0, 1}), true, true},      Case{IpAddr::v4({172, 31, 9, 9}), true, true},
           Case{IpAddr::v4({172, 32, 0, 1}), false, false},    Case{IpAddr::v4({192, 168, 1, 20}), true, true},
           Case{IpAddr::v4({192, 169, 1, 20}), false, false},  Case{IpAddr::v4({203, 0, 113, 9}), false, false},
           Case{mapped({192, 168, 1, 9}), true, true},         Case{mapped({203, 0, 113, 9}), false, false},
           Case{IpAddr::v6(v6({0xfe80, 0, 0, 0, 0, 0, 0, 1})), false, true},
           Case{IpAddr::v6(v6({0xfebf, 0, 0, 0, 0, 0, 0, 1})), false, true},
           Case{IpAddr::v6(v6({0xfec0, 0, 0, 0, 0, 0, 0, 1})), false, false},
           Case{IpAddr::v6(v6({0xfd12, 0, 0, 0, 0, 0, 0, 1})), false, true},
           Case{IpAddr::v6(v6({0xfc00, 0, 0, 0, 0, 0, 0, 1})), false, true},
           Case{IpAddr::v6(v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})), false, false},
       }) {
    EXPECT_EQ(is_private_ipv4(c.a), c.private_v4) << c.a.to_text();
    EXPECT_EQ(is_private_ip(c.a), c.private_any) << c.a.to_text();
  }
}

}  // namespace
}  // namespace qorvat::network
