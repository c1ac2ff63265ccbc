/*
 * Drives the timed TCP send against real loopback sockets while its deadlines run on a manual
 * clock. Each test stores the callback's result in the fixture and turns the loop until it
 * appears, so a timeout happens only when a test advances the timers. The listeners cover a peer
 * that reads, one that is gone, one that never answers and one that never reads.
 */
#include <optional>
#include <string>
#include <vector>

#include "qorvat/network/pt/testing/tcp_listener.hpp"
#include "qorvat/network/tcp/tcp_send.hpp"
#include "tcp_fixture.hpp"

namespace qorvat::network::tcp::testing {
namespace {

using Outcome = std::optional<std::expected<void, std::string>>;

// Every 4096 bytes the sequence shifts by one, so lost or swapped blocks show up: byte 0 is 0,
// while byte 4096 is 28672 + 1, which is 1 modulo 256.
base::Bytes pattern(std::size_t n) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
  return b;
}

struct TcpSendTest : TcpTest {
  Outcome outcome;
  // The callback captures the fixture, so it must not run after the test object is gone.
  SendDone record() {
    return [this](std::expected<void, std::string> r) { outcome = std::move(r); };
  }
};

TEST_F(TcpSendTest, TheWholeFrameArrivesAndSuccessIsNotLogged) {
  auto listener = pt::testing::TcpListener::open(0);
  ASSERT_TRUE(listener);
  const base::Bytes frame = pattern(300'000);
  tcp_send_with_timeout(io, timers, frame, SocketAddr::v4({127, 0, 0, 1}, (*listener)->port()), record());
  ASSERT_TRUE(run_until([&] { return outcome.has_value(); }));
  EXPECT_TRUE(outcome->has_value());
  ASSERT_TRUE((*listener)->wait_for(1));
  EXPECT_EQ((*listener)->received().front(), frame);
  EXPECT_EQ(count_logged("TCP send failed"), 0u);
  // Nothing pending means that both the connect and the write timer were cancelled.
  EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(TcpSendTest, ARefusedConnectIsLoggedWithThePeer) {
  SocketAddr closed;
  {
    SilentListener gone;  // a port that was just free, closed again
    closed = gone.address();
  }
  // The manual clock stands still here, so the failure can only come from the connect itself.
  tcp_send_with_timeout(io, timers, pattern(10), closed, record());
  ASSERT_TRUE(run_until([&] { return outcome.has_value(); }));
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(count_logged("PT: TCP send failed to " + closed.to_text() + ": " + outcome->error()), 1u);
}

TEST_F(TcpSendTest, APeerThatNeverAnswersTheConnectFailsAfterTenSeconds) {
  SilentListener silent;
  // With the only queue slot taken, the send's connect stays unanswered.
  silent.fill();
  tcp_send_with_timeout(io, timers, pattern(10), silent.address(), record());
  poll();
  // Stops one millisecond short, to show that the deadline is neither early nor late.
  timers.advance(kConnectTimeout - std::chrono::milliseconds(1));
  poll();
  EXPECT_FALSE(outcome.has_value());
  timers.advance(std::chrono::milliseconds(1));
  poll();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, std::unexpected(std::string("TCP connect timeout")));
  EXPECT_EQ(count_logged("PT: TCP send failed to " + silent.address().to_text() + ": TCP connect timeout"), 1u);
}

TEST_F(TcpSendTest, APeerThatStopsReadingFailsThirtySecondsIntoTheWrite) {
  SilentListener silent;  // completes the handshake, never reads
  tcp_send_with_timeout(io, timers, pattern(std::size_t{64} << 20), silent.address(), record());
  // The connect completes on loopback and the write's timer follows the
  // connect's; the write then fills the buffers and stalls.
  using Waits = std::vector<std::chrono::nanoseconds>;
  ASSERT_TRUE(run_until([&] { return timers.asked() == Waits{kConnectTimeout, kWriteTimeout}; }));
  timers.advance(kConnectTimeout);  // the connect's timer is gone: nothing happens
  poll();
  EXPECT_FALSE(outcome.has_value());
  // The write timer has already aged by the connect timeout, so only the difference is left to
  // pass.
  timers.advance(kWriteTimeout - kConnectTimeout);
  ASSERT_TRUE(run_until([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, std::unexpected(std::string("TCP write timeout")));
  EXPECT_EQ(count_logged("TCP write timeout"), 1u);
}

}  // namespace
}  // namespace qorvat::network::tcp::testing
