/*
 * Tests the fault-injecting socket wrapper over real loopback UDP, and the conversions from
 * floating point to integers and durations. The wrapper tests send one-byte numbered datagrams,
 * drain the receiving end until it would block, and compare what arrived with the wrapper's own
 * counts. The conversion tests need no socket and pin the results at the edges of the range.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/pt/saturate.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::pt {
namespace {

using udp::AsioUdpSocket;

// Port 0 lets the system pick a free port, so tests can run side by side. A failed bind gives
// null, which callers must check before use.
std::unique_ptr<AsioUdpSocket> loopback_socket(boost::asio::io_context& io) {
  auto s = AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
  EXPECT_TRUE(s);
  return s ? std::move(*s) : nullptr;
}

// Every datagram waiting on `s`, in order.
std::vector<base::Bytes> drain(udp::DatagramSocket& s) {
  std::vector<base::Bytes> out;
  std::array<std::uint8_t, 2048> buf;
  for (;;) {
    auto got = s.try_receive(buf);
    if (!got) {
      // Any error other than would-block fails the test, but the loop still ends with what it has.
      EXPECT_EQ(got.error(), std::make_error_code(std::errc::operation_would_block));
      return out;
    }
    out.emplace_back(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got->size));
  }
}

TEST(PtSocket, LossySocketIsSeededAndLosesOnlyWhatItCounts) {
  std::vector<std::vector<base::Bytes>> runs;
  // Each run binds new sockets, so the ports may differ; only the seed 42 makes the two runs lose,
  // repeat and reorder the same datagrams.
  for (int run = 0; run < 2; ++run) {
    boost::asio::io_context io;
    auto a = loopback_socket(io);
    auto to = loopback_socket(io);
    ASSERT_TRUE(a && to);
    testing::LossySocket lossy(*a, 42);
    lossy.outgoing = {.drop = 0.2, .duplicate = 0.1, .reorder = 0.2,
                      .drop_if = [](base::ByteView b, const SocketAddr&) { return b[0] == 7; }};
    for (std::uint8_t i = 0; i < 200; ++i) ASSERT_TRUE(lossy.send_to(base::Bytes{i}, to->local_addr()));
    // Datagrams held back for reordering must be out before the count below, or they would look
    // lost without being counted as dropped.
    lossy.flush();
    auto got = drain(*to);
    // With 40 dropped and 20 duplicated, for example, 180 must arrive. The datagram taken by
    // drop_if has to be among the dropped for this to balance.
    EXPECT_EQ(got.size(), 200 - lossy.sent_counts.dropped + lossy.sent_counts.duplicated);
    EXPECT_EQ(std::count(got.begin(), got.end(), base::Bytes{7}), 0);
    EXPECT_GT(lossy.sent_counts.reordered, 0u);
    // Payloads were sent in rising order and a copy beside its original keeps them sorted, so only
    // reordering can break this.
    EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
    runs.push_back(std::move(got));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(PtSocket, LossySocketFaultsWhatComesIn) {
  boost::asio::io_context io;
  auto a = loopback_socket(io);
  auto from = loopback_socket(io);
  ASSERT_TRUE(a && from);
  testing::LossySocket lossy(*a, 7);
  lossy.incoming = {.drop = 0.0, .duplicate = 0.0, .reorder = 0.5, .drop_if = {}};
  for (std::uint8_t i = 0; i < 100; ++i) ASSERT_TRUE(from->send_to(base::Bytes{i}, a->local_addr()));
  // There is no flush on this side, so the wrapper must hand over held datagrams before it reports
  // would-block.
  auto got = drain(lossy);
  ASSERT_EQ(got.size(), 100u);  // reordered, nothing lost
  EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
  std::sort(got.begin(), got.end());
  // Comparing each value after the sort also catches a loss that a duplicate would hide from the
  // size check.
  for (std::uint8_t i = 0; i < 100; ++i) EXPECT_EQ(got[i], base::Bytes{i});
}

TEST(PtSaturate, FloatToIntegerConversionsSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saturating_u32(nan), 0u);
  EXPECT_EQ(saturating_u32(-1.5), 0u);
  // The fraction is cut off, not rounded.
  EXPECT_EQ(saturating_u32(2.99), 2u);
  EXPECT_EQ(saturating_u32(4294967295.5), 4294967295u);
  EXPECT_EQ(saturating_u32(1e30), 4294967295u);
  EXPECT_EQ(saturating_u32(inf), 4294967295u);
  using std::chrono::nanoseconds;
  EXPECT_EQ(seconds_to_duration(nan), nanoseconds(0));
  EXPECT_EQ(seconds_to_duration(-3.0), nanoseconds(0));
  EXPECT_EQ(seconds_to_duration(0.15), nanoseconds(150'000'000));
  // A plain cast of a value this far out of range is undefined behaviour, so the conversion has to
  // clamp first.
  EXPECT_EQ(seconds_to_duration(1e300), nanoseconds::max());
  EXPECT_EQ(seconds_to_duration(inf), nanoseconds::max());
}

}  // namespace
}  // namespace qorvat::network::pt
