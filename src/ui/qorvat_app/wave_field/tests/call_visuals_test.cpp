// The call's path colour from its peer address or contact record, the IPv6
// probe asked once per address, the seeded stand-in picture and the seeded
// jitter of the call screen.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/qorvat_app/wave_field/call_path.hpp"
#include "qorvat/ui/qorvat_app/wave_field/seeded_jitter.hpp"

namespace qorvat::ui {
namespace {

using network::IpAddr;
using network::SocketAddr;

// Answers every probe with `local` and counts the calls.
class CountingProbe final : public network::RouteProbe {
 public:
  // Left unset, this stands for a probe that found no local address.
  std::optional<IpAddr> local;
  // Tests read the length of this list to tell a cached answer from a fresh probe.
  std::vector<SocketAddr> asked;
  std::optional<IpAddr> source_toward(const SocketAddr& target) override {
    asked.push_back(target);
    return local;
  }
};

// Puts `head` at the front and `last` in byte 15, with zeros between. `head` must have at most 15
// bytes: a sixteenth would be overwritten by `last`, and more would run past the array.
network::Ipv6Octets v6_of(std::initializer_list<std::uint8_t> head, std::uint8_t last) {
  network::Ipv6Octets a{};
  std::size_t i = 0;
  for (std::uint8_t b : head) a[i++] = b;
  a[15] = last;
  return a;
}

TEST(CallPath, KindOfThePeerAddress) {
  struct Case {
    std::optional<SocketAddr> peer;
    LinkKind want;
  };
  // Ten zero bytes and two of 0xFF mark an IPv4-mapped address. It must be judged by the private
  // IPv4 address in its last four bytes, hence lan and no probe.
  const network::Ipv6Octets mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 5};
  const std::vector<Case> cases = {
      {SocketAddr::v4({192, 168, 49, 7}, 4383), LinkKind::direct},
      {SocketAddr::v4({100, 63, 0, 1}, 4383), LinkKind::reachable},
      {SocketAddr::v4({100, 64, 0, 1}, 4383), LinkKind::lan},
      {SocketAddr::v4({100, 127, 255, 1}, 4383), LinkKind::lan},
      {SocketAddr::v4({100, 128, 0, 1}, 4383), LinkKind::reachable},
      {SocketAddr::v4({172, 31, 0, 1}, 4383), LinkKind::lan},
      {SocketAddr::v4({172, 32, 0, 1}, 4383), LinkKind::reachable},
      {SocketAddr::v4({172, 15, 0, 1}, 4383), LinkKind::reachable},
      {SocketAddr::v4({10, 1, 2, 3}, 4383), LinkKind::lan},
      {SocketAddr::v4({192, 168, 1, 2}, 4383), LinkKind::lan},
      {SocketAddr::v4({8, 8, 8, 8}, 4383), LinkKind::reachable},
      {SocketAddr::v6(mapped, 4383), LinkKind::lan},
      {SocketAddr::v4({0, 0, 0, 0}, 0), LinkKind::relay_only},
      {SocketAddr::v4({0, 0, 0, 0}, 7), LinkKind::reachable},
      {std::nullopt, LinkKind::relay_only},
  };
  for (const Case& c : cases) {
    // A new cache and probe per row, so the check for no probes speaks for this row alone.
    PathProbeCache cache;
    CountingProbe probe;
    EXPECT_EQ(call_path_kind({c.peer, nullptr, std::nullopt}, cache, probe), c.want)
        << (c.peer ? c.peer->to_text() : "none");
    EXPECT_TRUE(probe.asked.empty()) << "IPv4 needs no socket";
  }
  // The colour must be that of the kind found for the same inputs.
  PathProbeCache cache;
  CountingProbe probe;
  EXPECT_EQ(call_path_colour({SocketAddr::v4({192, 168, 49, 7}, 1), nullptr, std::nullopt}, cache, probe),
            link_kind_colour(LinkKind::direct));
}

// An IPv4 address in either spelling, or the unspecified one, must give no value, since a /64
// comparison with it would mean nothing.
TEST(CallPath, OurOwnIpv6IsTheReflexiveAddressWhenItIsIpv6) {
  const network::Ipv6Octets ours = v6_of({0x20, 0x01, 0x0d, 0xb8, 0, 7}, 3);
  network::Ipv6Octets mapped{};
  mapped[10] = 0xff;
  mapped[11] = 0xff;
  mapped[12] = 81;
  struct Case {
    const char* name;
    std::optional<SocketAddr> reflexive;
    std::optional<network::Ipv6Octets> want;
  };
  const Case cases[] = {
      {"none learned", std::nullopt, std::nullopt},
      {"IPv6", SocketAddr::v6(ours, 4383), ours},
      {"IPv4", SocketAddr::v4({81, 2, 3, 4}, 4383), std::nullopt},
      {"IPv4-mapped", SocketAddr::v6(mapped, 4383), std::nullopt},
      {"unspecified", SocketAddr::v6(network::Ipv6Octets{}, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(own_v6_of(c.reflexive), c.want);
  }
}

// Each step changes one field of the same contact and keeps the earlier ones, so the order of the
// steps matters. The last shows same_lan outranking an address that gave reachable just before.
TEST(CallPath, WithoutAPeerTheContactRecordTells) {
  PathProbeCache cache;
  CountingProbe probe;
  types::Contact c;
  // Holds `c` by reference, so each call sees the latest change to the contact.
  const auto kind = [&] { return call_path_kind({std::nullopt, &c, std::nullopt}, cache, probe); };
  EXPECT_EQ(kind(), LinkKind::offline);
  c.online = true;
  EXPECT_EQ(kind(), LinkKind::relay_only);
  c.ip = SocketAddr::v4({192, 168, 49, 20}, 1);
  EXPECT_EQ(kind(), LinkKind::direct);
  c.ip = SocketAddr::v4({81, 2, 3, 4}, 1);
  EXPECT_EQ(kind(), LinkKind::reachable);
  c.same_lan = true;
  EXPECT_EQ(kind(), LinkKind::lan);
}

// The peer and the local answer agree in their first eight bytes, which is the /64, and differ in
// the last byte. The kind is therefore lan by shared prefix, not by equal addresses.
TEST(CallPath, Ipv6IsProbedOncePerPeerAddress) {
  const SocketAddr peer = SocketAddr::v6(v6_of({0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2}, 9), 4383);
  const SocketAddr other = SocketAddr::v6(v6_of({0x20, 0x01, 0x0d, 0xb8, 0, 7}, 9), 4383);
  PathProbeCache cache;
  CountingProbe probe;
  probe.local = IpAddr::v6(v6_of({0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2}, 1));
  const CallPathInputs in{peer, nullptr, std::nullopt};
  EXPECT_EQ(call_path_kind(in, cache, probe), LinkKind::lan);
  EXPECT_EQ(call_path_kind(in, cache, probe), LinkKind::lan);
  // ASSERT rather than EXPECT, because the next lines index the first entry.
  ASSERT_EQ(probe.asked.size(), 1u);
  EXPECT_EQ(probe.asked[0].port, 9) << "the probe aims at the discard port";
  EXPECT_EQ(probe.asked[0].ip, peer.ip);

  // Another /64: not shared; our own recorded address may still match it.
  EXPECT_EQ(call_path_kind({other, nullptr, std::nullopt}, cache, probe), LinkKind::reachable);
  // The same cache now gives lan where it gave reachable one call earlier, without another probe.
  // What is cached is thus the probe's outcome and not the final kind, and our own address is
  // compared on each call.
  EXPECT_EQ(call_path_kind({other, nullptr, v6_of({0x20, 0x01, 0x0d, 0xb8, 0, 7}, 3)}, cache, probe), LinkKind::lan);
  // One probe for `peer` and one for `other`, over four calls.
  EXPECT_EQ(probe.asked.size(), 2u);

  // A failed probe counts as no and is cached like an answer.
  PathProbeCache failing;
  // `local` stays unset, so this probe fails.
  CountingProbe none;
  EXPECT_EQ(call_path_kind(in, failing, none), LinkKind::reachable);
  EXPECT_EQ(call_path_kind(in, failing, none), LinkKind::reachable);
  EXPECT_EQ(none.asked.size(), 1u);
  // An IPv4 local answer never shares a /64.
  PathProbeCache v4_cache;
  CountingProbe v4_probe;
  v4_probe.local = IpAddr::v4({192, 168, 1, 2});
  EXPECT_EQ(call_path_kind(in, v4_cache, v4_probe), LinkKind::reachable);
}

TEST(SeededNoiseCases, OnePixelAndEveryCornerAreBlack) {
  // One pixel is three bytes; with n = 1 it is a corner and the centre at once, and the corner's
  // black wins.
  EXPECT_EQ(seeded_noise_image(0x1234, 1), (base::Bytes{0, 0, 0}));
  for (std::uint64_t seed : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull}) {
    const std::size_t n = 9;
    const base::Bytes img = seeded_noise_image(seed, n);
    // For n = 9 the corners are pixels 0, 8, 72 and 80.
    for (std::size_t at : {std::size_t{0}, n - 1, n * (n - 1), n * n - 1}) {
      // The OR of the three channels is 0 just when each of them is 0.
      EXPECT_EQ(img[3 * at] | img[3 * at + 1] | img[3 * at + 2], 0) << seed << " corner " << at;
    }
  }
}

TEST(SeededNoiseCases, CentrePixelFollowsTheWaves) {
  // n = 3: the centre has X = Y = 0, so every phase is 0 and each channel is
  // (sin 0 + 1) · 0.5 · 1 · 255 = 127.5, truncated.
  const base::Bytes img = seeded_noise_image(42, 3);
  // The centre of a 3 × 3 image is pixel 4, so its bytes start at 4 · 3 = 12.
  EXPECT_EQ(img[12], 127);
  EXPECT_EQ(img[13], 127);
  EXPECT_EQ(img[14], 127);
}

TEST(SeededJitter, OneValuePerStepOf128th) {
  std::array<std::uint8_t, 32> seed{};
  seed[0] = 9;
  const Jitter a = seeded_jitter(seed, 1.0);
  // 1.0078 · 128 = 128.998 truncates to step 128, the step of 1.0; 1.0079 · 128 = 129.011 gives
  // step 129.
  EXPECT_EQ(a, seeded_jitter(seed, 1.0078));
  EXPECT_NE(a, seeded_jitter(seed, 1.0079));
  EXPECT_EQ(seeded_jitter(seed, std::nan("")), seeded_jitter(seed, 0.0)) << "NaN counts as time 0";
  // Both lie beyond the 64-bit range and end at its largest step.
  EXPECT_EQ(seeded_jitter(seed, std::numeric_limits<double>::infinity()), seeded_jitter(seed, 1e300))
      << "saturated";
  std::array<std::uint8_t, 32> other = seed;
  // A change in the seed's last byte must reach the hash too.
  other[31] = 1;
  EXPECT_NE(a, seeded_jitter(other, 1.0));
  for (double t : {0.0, 0.5, 3.25, 1e6}) {
    const Jitter j = seeded_jitter(seed, t);
    EXPECT_GE(j.w, -1.0f);
    EXPECT_LT(j.w, 1.0f);
    EXPECT_GE(j.z, 0.0f);
    EXPECT_LT(j.z, 1.0f);
    // A corner such as (1, 1) has squared length 2, and turning keeps it. The bound leaves a
    // little room for float rounding.
    EXPECT_LE(j.dx * j.dx + j.dy * j.dy, 2.0001f) << "a turned point of the unit square";
  }
}

}  // namespace
}  // namespace qorvat::ui
