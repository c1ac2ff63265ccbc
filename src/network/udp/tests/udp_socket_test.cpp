/*
 * Exercises the real UDP socket over loopback and the in-memory one without a network, mostly
 * through the shared send function. The real sockets bind to port 0 and read back the port they
 * were given, so the tests need no fixed port. Handlers run only when a test drives its io_context
 * by hand.
 */
#include <gtest/gtest.h>

#include <array>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/udp/memory_socket.hpp"

namespace qorvat::network::udp {
namespace {

// Port 0 lets the system pick a free port for each bind.
const SocketAddr kLoopbackAny = SocketAddr::v4({127, 0, 0, 1}, 0);

TEST(AsioUdpSocket, ADatagramCrossesLoopbackWithItsSource) {
  boost::asio::io_context io;
  auto a = AsioUdpSocket::bind(io, kLoopbackAny);
  auto b = AsioUdpSocket::bind(io, kLoopbackAny);
  ASSERT_TRUE(a && b);
  std::array<std::uint8_t, 64> buf{};
  // With nothing sent yet, the read must return at once instead of blocking.
  EXPECT_EQ(b->get()->try_receive(buf).error(), std::make_error_code(std::errc::operation_would_block));

  const base::Bytes payload{1, 2, 3};
  ASSERT_TRUE(udp_send_to(**a, payload, (*b)->local_addr()));
  bool ready = false;
  (*b)->async_wait_readable([&](std::error_code ec) { ready = !ec; });
  io.run_one();  // the datagram is already on its way; the wait completes
  ASSERT_TRUE(ready);
  auto got = (*b)->try_receive(buf);
  ASSERT_TRUE(got);
  EXPECT_EQ(base::Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got->size)), payload);
  EXPECT_EQ(got->from, (*a)->local_addr());
}

TEST(PtSocket, DatagramsTravelBothWaysAndEmptyBytesAreNotSent) {
  boost::asio::io_context io;
  auto a = AsioUdpSocket::bind(io, kLoopbackAny);
  auto b = AsioUdpSocket::bind(io, SocketAddr::v6({}, 0));  // dual-stack
  ASSERT_TRUE(a && b);
  // The fallback of 99 keeps an error from passing as the expected 0.
  EXPECT_EQ(udp_send_to(**a, {}, (*b)->local_addr()).value_or(99), 0u);
  // a is an IPv4 socket and cannot reach an IPv6 address; b, dual-stack, reaches a.
  EXPECT_FALSE(udp_send_to(**a, base::Bytes{1}, (*b)->local_addr()));
  ASSERT_EQ(udp_send_to(**b, base::Bytes{1, 2, 3}, (*a)->local_addr()).value_or(0), 3u);
  std::array<std::uint8_t, 16> buf;
  auto got = (*a)->try_receive(buf);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size, 3u);
  EXPECT_EQ(got->from, SocketAddr::v4({127, 0, 0, 1}, (*b)->local_addr().port));
  got = (*a)->try_receive(buf);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), std::make_error_code(std::errc::operation_would_block));  // nothing more waiting
  // Asks for 1048576 bytes and accepts 524288 or more, as the call may grant less than requested.
  EXPECT_GE((*a)->set_receive_buffer(1u << 20).value_or(0), 1u << 19);
}

TEST(UdpSendTo, TheRelayZeroAddressIsNoDestination) {
  boost::asio::io_context io;
  MemorySocket s(io, kLoopbackAny);
  const auto r = udp_send_to(s, base::Bytes{1}, SocketAddr::v4({0, 0, 0, 0}, 0));
  // The refusal comes before the socket is called, so the count of one sent datagram below belongs
  // to the second send alone.
  EXPECT_EQ(r.error(), std::make_error_code(std::errc::destination_address_required));
  EXPECT_TRUE(udp_send_to(s, base::Bytes{1}, SocketAddr::v4({0, 0, 0, 0}, 9)));  // only the pair is refused
  EXPECT_EQ(s.sent().size(), 1u);
}

TEST(MemorySocket, ReadinessIsPostedAndReceivesDrainInOrder) {
  boost::asio::io_context io;
  MemorySocket s(io, kLoopbackAny);
  int wakes = 0;
  s.async_wait_readable([&](std::error_code) { ++wakes; });
  EXPECT_EQ(io.poll(), 0u);  // nothing delivered, nothing runs
  const SocketAddr from = SocketAddr::v4({10, 0, 0, 1}, 7);
  s.deliver(base::Bytes{9}, from);
  s.deliver(base::Bytes{8, 8}, from);
  io.restart();  // the first poll found no work and stopped the context
  io.poll();
  // Two deliveries give one wake, because the first uses up the waiter; a reader therefore has to
  // drain the queue.
  EXPECT_EQ(wakes, 1);
  std::array<std::uint8_t, 4> buf{};
  EXPECT_EQ(s.try_receive(buf)->size, 1u);
  EXPECT_EQ(s.try_receive(buf)->size, 2u);
  // The queue is empty after two reads, so the third reports an error.
  EXPECT_FALSE(s.try_receive(buf));
}

}  // namespace
}  // namespace qorvat::network::udp
