#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/testing/netns.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"

namespace qorvat::network {
namespace {

using std::chrono::milliseconds;

// Answers with the address it holds and counts the probes.
class CountingProbe final : public RouteProbe {
 public:
  explicit CountingProbe(std::optional<IpAddr> source) : source_(source) {}
  std::optional<IpAddr> source_toward(const SocketAddr& target) override {
    ++probes;
    last_target = target;
    return source_;
  }
  void set(std::optional<IpAddr> source) { source_ = source; }
  int probes = 0;
  SocketAddr last_target;

 private:
  std::optional<IpAddr> source_;
};

TEST(LocalIpCache, OneProbeWithinASecondAnotherAtOne) {
  base::ManualClock clock;
  CountingProbe probe(IpAddr::v4({192, 0, 2, 1}));
  CachedLocalIp cache(clock, probe);
  EXPECT_EQ(cache.local_ip(), (Ipv4Octets{192, 0, 2, 1}));
  EXPECT_EQ(probe.last_target, local_ip_target());
  probe.set(IpAddr::v4({198, 51, 100, 7}));
  clock.advance(milliseconds(999));
  EXPECT_EQ(cache.local_ip(), (Ipv4Octets{192, 0, 2, 1}));
  EXPECT_EQ(probe.probes, 1);
  clock.advance(milliseconds(1));
  EXPECT_EQ(cache.local_ip(), (Ipv4Octets{198, 51, 100, 7}));
  EXPECT_EQ(probe.probes, 2);
}

TEST(LocalIpCache, NoAddressIsCachedLikeAnAddress) {
  base::ManualClock clock;
  CountingProbe probe(std::nullopt);
  CachedLocalIp cache(clock, probe);
  EXPECT_EQ(cache.local_ip(), std::nullopt);
  probe.set(IpAddr::v4({192, 0, 2, 1}));
  clock.advance(milliseconds(500));
  EXPECT_EQ(cache.local_ip(), std::nullopt);
  EXPECT_EQ(probe.probes, 1);
}

// Another thread may store a later time than this caller's reading: the first
// reading here runs 5 s ahead of the ones after it.
TEST(LocalIpCache, AClockBehindTheCacheGetsTheCachedAnswer) {
  base::ManualClock clock;
  CountingProbe probe(IpAddr::v4({192, 0, 2, 1}));
  struct Replay final : base::Clock {
    base::ManualClock& inner;
    int calls = 0;
    explicit Replay(base::ManualClock& c) : inner(c) {}
    Monotonic monotonic_now() override {
      return ++calls == 1 ? inner.monotonic_now() + std::chrono::seconds(5) : inner.monotonic_now();
    }
    Wall wall_now() override { return inner.wall_now(); }
    void sleep_for(std::chrono::nanoseconds) override {}
  } replay(clock);
  CachedLocalIp cache(replay, probe);
  EXPECT_EQ(cache.local_ip(), (Ipv4Octets{192, 0, 2, 1}));
  probe.set(IpAddr::v4({198, 51, 100, 7}));
  clock.advance(std::chrono::seconds(3));
  EXPECT_EQ(cache.local_ip(), (Ipv4Octets{192, 0, 2, 1}));
  EXPECT_EQ(probe.probes, 1);
}

TEST(LocalIpFilter, AddressesThatNeverFaceOutsideGiveNone) {
  struct Case {
    std::optional<IpAddr> source;
    std::optional<Ipv4Octets> want;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {IpAddr::v4({0, 0, 0, 0}), std::nullopt},
      {IpAddr::v4({127, 0, 0, 1}), std::nullopt},
      {IpAddr::v4({127, 9, 9, 9}), std::nullopt},
      {IpAddr::v4({169, 254, 7, 7}), std::nullopt},
      {IpAddr::v4({192, 0, 0, 5}), std::nullopt},
      {IpAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), std::nullopt},
      {IpAddr::v4({192, 0, 2, 1}), Ipv4Octets{192, 0, 2, 1}},
      {IpAddr::v4({169, 253, 1, 1}), Ipv4Octets{169, 253, 1, 1}},
      {IpAddr::v4({192, 0, 1, 9}), Ipv4Octets{192, 0, 1, 9}},
      {IpAddr::v4({10, 0, 0, 2}), Ipv4Octets{10, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outward_ipv4(c.source), c.want) << (c.source ? c.source->to_text() : "none");
  }
}

TEST(LocalIpv4Toward, LoopbackAndUnusableRoutesGiveNone) {
  EXPECT_EQ(local_ipv4_toward({127, 0, 0, 1}), std::nullopt);
  EXPECT_EQ(local_ipv4_toward({127, 8, 9, 10}), std::nullopt);
}

// The host's sockets in a namespace of the test's own: only the addresses set
// there exist, and the probe target is routed nowhere but a veth pair.
TEST(LocalIpNamespace, TheOutgoingInterfaceAddressDecides) {
  struct Case {
    const char* address;  // none: loopback only
    std::optional<Ipv4Octets> want;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"169.254.5.5/16", std::nullopt},
      {"192.0.0.5/24", std::nullopt},
      {"192.0.2.1/24", Ipv4Octets{192, 0, 2, 1}},
      {"169.253.1.1/16", Ipv4Octets{169, 253, 1, 1}},
  };
  for (const Case& c : cases) {
    QORVAT_MAKE_NETNS(ns, "lip");
    if (c.address != nullptr) {
      ASSERT_TRUE(ns.ip("link add lip0 type veth peer name lip1"));
      ASSERT_TRUE(ns.ip(std::string("addr add ") + c.address + " dev lip0"));
      ASSERT_TRUE(ns.ip("link set lip0 up"));
      ASSERT_TRUE(ns.ip("link set lip1 up"));
      ASSERT_TRUE(ns.ip("route add default dev lip0"));
    }
    std::optional<Ipv4Octets> got{Ipv4Octets{1, 2, 3, 4}};
    ASSERT_TRUE(ns.run_inside([&] {
      SystemRouteProbe probe;
      CachedLocalIp cache(base::system_clock(), probe);
      got = cache.local_ip();
    }));
    EXPECT_EQ(got, c.want) << (c.address ? c.address : "loopback only");
  }
}

}  // namespace
}  // namespace qorvat::network
