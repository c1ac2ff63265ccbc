#include <gtest/gtest.h>

#include "qorvat/network/address/ip_scope.hpp"

namespace qorvat::network {
namespace {

Ipv6Octets groups(std::initializer_list<std::uint16_t> gs) {
  Ipv6Octets a{};
  int i = 0;
  for (std::uint16_t g : gs) {
    a[2 * i] = static_cast<std::uint8_t>(g >> 8);
    a[2 * i + 1] = static_cast<std::uint8_t>(g);
    ++i;
  }
  return a;
}

IpAddr mapped(Ipv4Octets v4) { return IpAddr::v6(groups({0, 0, 0, 0, 0, 0xFFFF, std::uint16_t(v4[0] << 8 | v4[1]),
                                                         std::uint16_t(v4[2] << 8 | v4[3])})); }

TEST(IpScope, LocalRangesAndTheirEdges) {
  struct Case {
    IpAddr ip;
    bool local;
  } cases[] = {
      {IpAddr::v4({127, 0, 0, 1}), true},       {IpAddr::v4({127, 255, 1, 2}), true},
      {IpAddr::v4({10, 9, 8, 7}), true},        {IpAddr::v4({11, 0, 0, 1}), false},
      {IpAddr::v4({172, 16, 0, 1}), true},      {IpAddr::v4({172, 31, 255, 255}), true},
      {IpAddr::v4({172, 15, 0, 1}), false},     {IpAddr::v4({172, 32, 0, 1}), false},
      {IpAddr::v4({192, 168, 1, 4}), true},     {IpAddr::v4({192, 169, 1, 4}), false},
      {IpAddr::v4({169, 254, 3, 3}), true},     {IpAddr::v4({169, 253, 3, 3}), false},
      {IpAddr::v4({100, 64, 0, 1}), false},     {IpAddr::v4({203, 0, 113, 5}), false},
      {IpAddr::v4({0, 0, 0, 0}), false},        {IpAddr::v6(groups({0, 0, 0, 0, 0, 0, 0, 1})), true},
      {IpAddr::v6(groups({0, 0, 0, 0, 0, 0, 0, 0})), false},
      {IpAddr::v6(groups({0xFE80, 0, 0, 0, 0, 0, 0, 1})), true},
      {IpAddr::v6(groups({0xFEBF, 0, 0, 0, 0, 0, 0, 1})), true},
      {IpAddr::v6(groups({0xFEC0, 0, 0, 0, 0, 0, 0, 1})), false},
      {IpAddr::v6(groups({0xFC00, 0, 0, 0, 0, 0, 0, 1})), true},
      {IpAddr::v6(groups({0xFDFF, 0, 0, 0, 0, 0, 0, 1})), true},
      {IpAddr::v6(groups({0xFE00, 0, 0, 0, 0, 0, 0, 1})), false},
      {IpAddr::v6(groups({0x2001, 0xDB8, 0, 0, 0, 0, 0, 1})), false},
      {mapped({192, 168, 0, 9}), true},         {mapped({8, 8, 8, 8}), false},
      {mapped({127, 0, 0, 1}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ip_is_local(c.ip), c.local) << c.ip.to_text();
}

}  // namespace
}  // namespace qorvat::network
