/*
 * Checks two notices that are handed out once: take() returns what was raised or set, and a second
 * take() finds nothing.
 */
#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/network/status/drain_notices.hpp"

namespace qorvat::network::status {
namespace {

TEST(InterfaceChange, OnlyAKnownLanAddressThatMovesRaisesTheFlagOnce) {
  InterfaceChangeFlag flag;
  OwnLanAddress own(flag);
  Ipv6Octets mapped{};
  mapped[10] = mapped[11] = 0xFF;
  mapped[12] = 192, mapped[13] = 168, mapped[14] = 1, mapped[15] = 12;
  struct Step {
    IpAddr seen;
    bool raised;
  } steps[] = {
      {IpAddr::v4({192, 168, 1, 12}), false},  // the first address is no change
      {IpAddr::v4({192, 168, 1, 12}), false},
      {IpAddr::v6(mapped), false},             // the same address, mapped
      {IpAddr::v4({10, 0, 0, 7}), true},
      {IpAddr::v4({10, 0, 0, 7}), false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(own.observe(s.seen), s.raised) << s.seen.to_text();
    // observe() reports the change and also raises the shared flag, so both must agree.
    EXPECT_EQ(flag.take(), s.raised) << s.seen.to_text();
    EXPECT_FALSE(flag.take());
  }
}

TEST(ReaimedPeer, TheLatestDeviceIsTakenOnce) {
  ReaimedPeerNotice notice;
  EXPECT_FALSE(notice.take());
  notice.set(base::testing::filled(1));
  // Replaces the first device; nothing queues.
  notice.set(base::testing::filled(2));
  EXPECT_EQ(notice.take(), base::testing::filled(2));
  EXPECT_FALSE(notice.take());
}

}  // namespace
}  // namespace qorvat::network::status
