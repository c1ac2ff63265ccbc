#include "qorvat/network/pt/socket.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "qorvat/network/pt/saturate.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"

namespace qorvat::network::pt {
namespace {

struct SocketPair {
  SocketPair() {
    auto x = UdpSocket::bind(SocketAddr::v4({127, 0, 0, 1}, 0));
    auto y = UdpSocket::bind(SocketAddr::v6({}, 0));  // dual-stack
    EXPECT_TRUE(x && y);
    a.emplace(std::move(*x));
    b.emplace(std::move(*y));
  }
  std::optional<UdpSocket> a;
  std::optional<UdpSocket> b;
};

// Every datagram waiting on `s`, in order.
std::vector<base::Bytes> drain(DatagramSocket& s) {
  std::vector<base::Bytes> out;
  std::array<std::uint8_t, 2048> buf;
  for (;;) {
    auto got = s.receive_from(buf);
    EXPECT_TRUE(got);
    if (!got || !*got) return out;
    out.emplace_back(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>((*got)->size));
  }
}

TEST(PtSocket, DatagramsTravelBothWaysAndEmptyBytesAreNotSent) {
  SocketPair p;
  EXPECT_EQ(udp_send_to(*p.a, {}, p.b->local_addr()).value_or(99), 0u);
  // a is an IPv4 socket and cannot reach an IPv6 address; b, dual-stack, reaches a.
  EXPECT_FALSE(udp_send_to(*p.a, base::Bytes{1}, p.b->local_addr()));
  ASSERT_EQ(udp_send_to(*p.b, base::Bytes{1, 2, 3}, p.a->local_addr()).value_or(0), 3u);
  std::array<std::uint8_t, 16> buf;
  auto got = p.a->receive_from(buf);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->size, 3u);
  EXPECT_EQ((*got)->from, SocketAddr::v4({127, 0, 0, 1}, p.b->local_addr().port));
  got = p.a->receive_from(buf);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);  // nothing more waiting
  EXPECT_GE(p.a->set_receive_buffer(1u << 20).value_or(0), 1u << 19);
}

TEST(PtSocket, LossySocketIsSeededAndLosesOnlyWhatItCounts) {
  std::vector<std::vector<base::Bytes>> runs;
  for (int run = 0; run < 2; ++run) {
    SocketPair p;
    auto to = UdpSocket::bind(SocketAddr::v4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(to);
    testing::LossySocket lossy(*p.a, 42);
    lossy.outgoing = {.drop = 0.2, .duplicate = 0.1, .reorder = 0.2,
                      .drop_if = [](base::ByteView b, const SocketAddr&) { return b[0] == 7; }};
    for (std::uint8_t i = 0; i < 200; ++i) ASSERT_TRUE(lossy.send_to(base::Bytes{i}, to->local_addr()));
    lossy.flush();
    auto got = drain(*to);
    EXPECT_EQ(got.size(), 200 - lossy.sent_counts.dropped + lossy.sent_counts.duplicated);
    EXPECT_EQ(std::count(got.begin(), got.end(), base::Bytes{7}), 0);
    EXPECT_GT(lossy.sent_counts.reordered, 0u);
    EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
    runs.push_back(std::move(got));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(PtSocket, LossySocketFaultsWhatComesIn) {
  SocketPair p;
  auto from = UdpSocket::bind(SocketAddr::v4({127, 0, 0, 1}, 0));
  ASSERT_TRUE(from);
  testing::LossySocket lossy(*p.a, 7);
  lossy.incoming = {.drop = 0.0, .duplicate = 0.0, .reorder = 0.5, .drop_if = {}};
  for (std::uint8_t i = 0; i < 100; ++i) ASSERT_TRUE(from->send_to(base::Bytes{i}, p.a->local_addr()));
  auto got = drain(lossy);
  ASSERT_EQ(got.size(), 100u);  // reordered, nothing lost
  EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
  std::sort(got.begin(), got.end());
  for (std::uint8_t i = 0; i < 100; ++i) EXPECT_EQ(got[i], base::Bytes{i});
}

TEST(PtSaturate, FloatToIntegerConversionsSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saturating_u32(nan), 0u);
  EXPECT_EQ(saturating_u32(-1.5), 0u);
  EXPECT_EQ(saturating_u32(2.99), 2u);
  EXPECT_EQ(saturating_u32(4294967295.5), 4294967295u);
  EXPECT_EQ(saturating_u32(1e30), 4294967295u);
  EXPECT_EQ(saturating_u32(inf), 4294967295u);
  using std::chrono::nanoseconds;
  EXPECT_EQ(seconds_to_duration(nan), nanoseconds(0));
  EXPECT_EQ(seconds_to_duration(-3.0), nanoseconds(0));
  EXPECT_EQ(seconds_to_duration(0.15), nanoseconds(150'000'000));
  EXPECT_EQ(seconds_to_duration(1e300), nanoseconds::max());
  EXPECT_EQ(seconds_to_duration(inf), nanoseconds::max());
}

}  // namespace
}  // namespace qorvat::network::pt
