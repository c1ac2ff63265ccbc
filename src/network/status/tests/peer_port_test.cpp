/*
 * Exercises the choice of the peer port and the queues that carry datagrams and relayed frames
 * between threads. The port tests occupy real ports or substitute a PortSockets whose calls fail
 * on demand, then compare the bound port and the complete log. The queue tests drive an io_context
 * by hand with poll, so they decide when the sender or a waiting callback may run.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "base/testing/netns.hpp"
#include "base/testing/open_sockets.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/status/inject_queue.hpp"
#include "qorvat/network/status/outgoing_datagrams.hpp"
#include "qorvat/network/status/peer_socket.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/udp/beacon_sockets.hpp"
#include "qorvat/network/udp/memory_socket.hpp"

namespace qorvat::network::status {
namespace {

// A socket of `type` on [::]:0, kept open; its port.
std::pair<base::UniqueFd, std::uint16_t> taken_port(int type) {
  // The descriptor is what holds the port: the number stays taken only while the caller keeps the
  // returned UniqueFd.
  base::UniqueFd fd(::socket(AF_INET6, type | SOCK_CLOEXEC, 0));
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_any;
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  if (type == SOCK_STREAM) {
    // On Linux a listening socket keeps its port even from a bind that sets SO_REUSEADDR.
    EXPECT_EQ(::listen(fd.get(), 1), 0);
  }
  socklen_t len = sizeof a;
  // The bind asked for port 0, so the number the system chose has to be read back. It is in
  // network byte order, hence ntohs below.
  EXPECT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
  return {std::move(fd), ntohs(a.sin6_port)};
}

struct PeerPortTest : base::testing::SandboxTest {
  void SetUp() override {
    SandboxTest::SetUp();
    // Tests compare the whole log, so lines left by an earlier one would break them.
    logging::clear_log();
  }
};

// A port nothing holds, for a test that asks for it by number: found and bound inside a
// network namespace of the test's own (run it from NetNamespace::run_inside), where no other
// process can take the port between the probe and the bind.
std::uint16_t unheld_port() {
  // The probe closes on return, which frees the number. It never accepted a connection, so nothing
  // lingers on the port.
  auto [probe, port] = taken_port(SOCK_STREAM);
  return port;
}

TEST_F(PeerPortTest, BusyPortsAreSkippedWithTheirLinesThenAnyPortServes) {
  // Both holders stay in scope, though unread, to keep their ports busy. UDP and TCP ports are
  // separate, so the first candidate fails at its UDP bind, while the second passes UDP and fails
  // at TCP.
  auto [udp_holder, udp_busy] = taken_port(SOCK_DGRAM);
  auto [tcp_holder, tcp_busy] = taken_port(SOCK_STREAM);
  const std::uint16_t ports[] = {udp_busy, tcp_busy};
  auto bound = bind_peer_port(ports);
  ASSERT_TRUE(bound) << bound.error();
  EXPECT_NE(bound->port, udp_busy);
  EXPECT_NE(bound->port, tcp_busy);
  EXPECT_NE(::fcntl(bound->socket.get(), F_GETFL) & O_NONBLOCK, 0);
  // The expected text comes from the same error category, so it follows the platform's wording.
  const std::string in_use = std::make_error_code(std::errc::address_in_use).message();
  EXPECT_EQ(logging::read_log_texts(),
            (std::vector<std::string>{"Network: Port " + std::to_string(udp_busy) + " UDP busy: " + in_use,
                                      "Network: Port " + std::to_string(tcp_busy) + " TCP busy: " + in_use,
                                      "Network: All fixed ports busy - falling back to ephemeral",
                                      "Network: Using port " + std::to_string(bound->port) + " for all traffic"}));
}

TEST_F(PeerPortTest, TheFirstFreePortIsUsedForUdpAndLeavesNoListener) {
  QORVAT_MAKE_NETNS(ns, "peer-port");
  // A failing ASSERT in the lambda leaves only the lambda, not the test body.
  ASSERT_TRUE(ns.run_inside([&] {
    const std::uint16_t free_port = unheld_port();
    const std::uint16_t ports[] = {free_port};
    auto bound = bind_peer_port(ports);
    ASSERT_TRUE(bound) << bound.error();
    EXPECT_EQ(bound->port, free_port);
    EXPECT_EQ(logging::read_log_texts(),
              (std::vector<std::string>{"Network: Bound to port " + std::to_string(free_port) + " (UDP+TCP)",
                                        "Network: Using port " + std::to_string(free_port) + " for all traffic"}));
    FdPeerSocket peer(std::move(bound->socket));
    EXPECT_EQ(peer.local_port(), free_port);
    // Asks for 1 MiB; only the success of the request is checked, not the size granted.
    EXPECT_TRUE(peer.request_receive_buffer(1 << 20).has_value());
    // The probe's listener is gone: the network thread binds its own there.
    boost::asio::io_context io;
    auto listener = AsioTcpBinder().bind(io, SocketAddr::v6({}, free_port));
    EXPECT_TRUE(listener) << listener.error().message();
  }));
}

// The host's sockets, except that broadcast is refused.
class NoBroadcast final : public PortSockets {
 public:
  // The one call replaced; binding still goes to the real sockets, so the port itself is usable.
  std::expected<void, std::error_code> enable_broadcast(int) override {
    return std::unexpected(std::make_error_code(std::errc::permission_denied));
  }
};

TEST_F(PeerPortTest, ATcpBusyFirstPortGivesItsLineAndTheSecondPortServes) {
  QORVAT_MAKE_NETNS(ns, "peer-port");
  ASSERT_TRUE(ns.run_inside([&] {
    // The busy port is taken first and held, so unheld_port cannot return the same number.
    auto [tcp_holder, tcp_busy] = taken_port(SOCK_STREAM);
    const std::uint16_t free_port = unheld_port();
    const std::uint16_t ports[] = {tcp_busy, free_port};
    auto bound = bind_peer_port(ports);
    ASSERT_TRUE(bound) << bound.error();
    EXPECT_EQ(bound->port, free_port);
    const std::string in_use = std::make_error_code(std::errc::address_in_use).message();
    EXPECT_EQ(logging::read_log_texts(),
              (std::vector<std::string>{"Network: Port " + std::to_string(tcp_busy) + " TCP busy: " + in_use,
                                        "Network: Bound to port " + std::to_string(free_port) + " (UDP+TCP)",
                                        "Network: Using port " + std::to_string(free_port) + " for all traffic"}));
  }));
}

TEST_F(PeerPortTest, RefusedBroadcastIsLoggedAndThePortKept) {
  QORVAT_MAKE_NETNS(ns, "peer-port");
  ASSERT_TRUE(ns.run_inside([&] {
    const std::uint16_t free_port = unheld_port();
    const std::uint16_t ports[] = {free_port};
    NoBroadcast sockets;
    auto bound = bind_peer_port(ports, sockets);
    ASSERT_TRUE(bound) << bound.error();
    EXPECT_EQ(bound->port, free_port);
    const std::string refused = std::make_error_code(std::errc::permission_denied).message();
    EXPECT_EQ(logging::read_log_texts(),
              (std::vector<std::string>{"Network: Failed to enable broadcast: " + refused,
                                        "Network: Bound to port " + std::to_string(free_port) + " (UDP+TCP)",
                                        "Network: Using port " + std::to_string(free_port) + " for all traffic"}));
    // The fallback port says nothing of broadcast.
    logging::clear_log();
    // An empty list goes straight to the fallback. The two lines expected below are the fallback
    // notice and the port in use, which leaves no room for one about broadcast.
    auto any = bind_peer_port(std::span<const std::uint16_t>(), sockets);
    ASSERT_TRUE(any);
    EXPECT_EQ(logging::read_log_texts().size(), 2u);
  }));
}

// The host's sockets, except that the first `refused` TCP probes find their
// port taken; records the ports each kind was bound at.
class TcpTakenAtFirst final : public PortSockets {
 public:
  explicit TcpTakenAtFirst(std::size_t refused) : refused_(refused) {}

  std::expected<base::UniqueFd, std::error_code> bind_any(int type, std::uint16_t port) override {
    // The type may carry flags such as SOCK_CLOEXEC, so bits are tested instead of equality. On
    // Linux SOCK_RAW contains both bits, and the second test keeps it out.
    if ((type & SOCK_STREAM) == SOCK_STREAM && (type & SOCK_DGRAM) != SOCK_DGRAM) {
      tcp.push_back(port);
      // The port is recorded before the count is compared: with refused_ at 2, the first and
      // second probes fail and the third reaches the real bind.
      if (tcp.size() <= refused_) return std::unexpected(std::make_error_code(std::errc::address_in_use));
      return PortSockets::bind_any(type, port);
    }
    auto fd = PortSockets::bind_any(type, port);
    if (fd) {
      // The requested port may be 0, so the one actually given is read from the socket. A failed
      // UDP bind records nothing.
      sockaddr_in6 a{};
      socklen_t len = sizeof a;
      ::getsockname(fd->get(), reinterpret_cast<sockaddr*>(&a), &len);
      udp.push_back(ntohs(a.sin6_port));
    }
    return fd;
  }

  std::vector<std::uint16_t> udp, tcp;

 private:
  std::size_t refused_;
};

TEST_F(PeerPortTest, AnEphemeralPortWhoseTcpSideIsTakenIsGivenBackForAnother) {
  const std::string in_use = std::make_error_code(std::errc::address_in_use).message();
  struct Case {
    std::size_t refused;
    bool tcp_too;
  };
  // The cases are success at once, success after two refusals, and refusal on every attempt, which
  // leaves a port for UDP only.
  for (const Case c : {Case{0, true}, Case{2, true}, Case{kEphemeralAttempts, false}}) {
    SCOPED_TRACE(c.refused);
    logging::clear_log();
    // Made anew for each case, because the length of its tcp list decides which probes are
    // refused.
    TcpTakenAtFirst sockets(c.refused);
    auto bound = bind_peer_port(std::span<const std::uint16_t>(), sockets);
    ASSERT_TRUE(bound) << bound.error();
    // Each UDP port the system gave was probed for TCP at the same number.
    EXPECT_EQ(sockets.tcp, sockets.udp);
    // No refusals need one attempt and two need three. When every attempt is refused there is no
    // further one, so the count stops at kEphemeralAttempts.
    ASSERT_EQ(sockets.udp.size(), std::min(c.refused + 1, kEphemeralAttempts));
    // Even when every TCP probe fails, the last UDP port is kept instead of being given back.
    EXPECT_EQ(bound->port, sockets.udp.back());
    std::vector<std::string> lines = {"Network: All fixed ports busy - falling back to ephemeral"};
    // Each refusal has its line, including the last one in the case that ends with UDP only.
    for (std::size_t i = 0; i < c.refused; ++i) {
      lines.push_back("Network: Port " + std::to_string(sockets.udp[i]) + " TCP busy: " + in_use);
    }
    lines.push_back("Network: Using port " + std::to_string(bound->port) +
                    (c.tcp_too ? " for all traffic" : " for UDP only: no port free for TCP as well"));
    EXPECT_EQ(logging::read_log_texts(), lines);
    // The port handed back is the socket's own, and still open.
    FdPeerSocket peer(std::move(bound->socket));
    EXPECT_EQ(peer.local_port(), bound->port);
  }
}

TEST(PeerPort, TheSocketsAreClosedOnExec) {
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    // The type is passed without SOCK_CLOEXEC, so the flag has to come from bind_any.
    auto fd = system_port_sockets().bind_any(type, 0);
    ASSERT_TRUE(fd) << fd.error().message();
    EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0) << type;
  }
  // The network thread's own listener, datagram and beacon sockets.
  boost::asio::io_context io;
  auto listener = AsioTcpBinder().bind(io, SocketAddr::v6({}, 0));
  ASSERT_TRUE(listener) << listener.error().message();
  auto datagrams = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
  ASSERT_TRUE(datagrams) << datagrams.error().message();
  udp::SystemBeaconSockets beacons;
  auto beacon = beacons.bind(SocketAddr::v4({127, 0, 0, 1}, 0));
  ASSERT_TRUE(beacon) << beacon.error().message();
  // The check is given no socket, so the listener, datagram and beacon sockets must still be open
  // here to be covered.
  EXPECT_EQ(base::testing::inheritable_sockets(), std::vector<int>());
}

TEST(OutgoingDatagrams, DatagramsFromOtherThreadsLeaveInOrderUntilTheQueueIsReplaced) {
  boost::asio::io_context io;
  auto socket = std::make_shared<udp::MemorySocket>(io, SocketAddr::v4({127, 0, 0, 1}, 4383));
  OutgoingDatagramSlot slot;
  const SocketAddr to = SocketAddr::v4({10, 0, 0, 1}, 4000);
  EXPECT_FALSE(slot.send({1}, to)) << "no queue installed yet";
  auto first = std::make_shared<OutgoingDatagramQueue>();
  slot.install(first);
  // The sender makes progress only when io is polled. The thread is joined before that, so all 50
  // datagrams are waiting when it first drains.
  udp_sender_task(io, first, socket);
  std::thread a([&] {
    for (std::uint8_t i = 0; i < 50; ++i) EXPECT_TRUE(slot.send({i}, to));
  });
  a.join();
  io.poll();
  const auto sent = socket->sent();
  ASSERT_EQ(sent.size(), 50u);
  for (std::uint8_t i = 0; i < 50; ++i) EXPECT_EQ(sent[i].bytes, base::Bytes{i});

  // Installing a new queue closes the one it replaces, so a producer still holding the old one is
  // refused.
  slot.install(std::make_shared<OutgoingDatagramQueue>());
  EXPECT_FALSE(first->try_push({{9}, to})) << "the replaced queue is closed";
  first.reset();
  // If the earlier poll ran out of work the context is stopped, and poll would return at once
  // without this.
  io.restart();
  io.poll();  // the old sender ends without sending anything more
  EXPECT_EQ(socket->sent().size(), 50u);
}

TEST(OutgoingDatagrams, DatagramsQueuedFromTwoThreadsLeaveInQueueOrder) {
  boost::asio::io_context io;
  auto socket = std::make_shared<udp::MemorySocket>(io, SocketAddr::v4({127, 0, 0, 1}, 4383));
  OutgoingDatagramSlot slot;
  auto queue = std::make_shared<OutgoingDatagramQueue>();
  slot.install(queue);
  udp_sender_task(io, queue, socket);
  std::mutex mu;
  std::vector<base::Bytes> queued;  // in the order the queue took them
  auto producer = [&](std::uint8_t thread) {
    for (std::uint8_t i = 0; i < 200; ++i) {
      // The lock covers both the send and the record. Otherwise one thread could queue first but
      // record second, and the two orders would differ without any fault in the queue.
      std::lock_guard lock(mu);
      const base::Bytes d = {thread, i};
      ASSERT_TRUE(slot.send(d, SocketAddr::v4({10, 0, 0, thread}, 4000)));
      queued.push_back(d);
    }
  };
  std::thread a(producer, 1);
  std::thread b(producer, 2);
  // The sender drains while both threads still queue.
  for (int spin = 0; spin < 100000 && socket->sent().size() < 400; ++spin) {
    // The spin count bounds this loop, so a sender that stalls makes the test fail instead of
    // hang.
    io.restart();
    io.poll();
  }
  a.join();
  b.join();
  // The loop may give up early, so whatever is still queued is drained once both producers have
  // ended.
  io.restart();
  io.poll();
  const auto sent = socket->sent();
  ASSERT_EQ(sent.size(), queued.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].bytes, queued[i]);
    // The first byte names the producing thread, which also chose the address: bytes from thread 2
    // must go to 10.0.0.2. This shows that each datagram keeps its own destination.
    EXPECT_EQ(sent[i].to, SocketAddr::v4({10, 0, 0, queued[i][0]}, 4000));
  }
}

TEST(InjectQueue, FramesPastSixtyFourOrPastTheByteBudgetAreRefusedUntilOneLeaves) {
  boost::asio::io_context io;
  RelayInjectQueue q;
  auto frame = [](std::size_t n, std::uint8_t fill) { return RelayedFrame{{}, base::Bytes(n, fill)}; };
  // These 64 frames hold only 640 bytes together, so the refusal that follows comes from the count
  // and not the byte budget.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(q.try_push(frame(10, 1)));
  RelayedFrame one = frame(10, 2);
  // The refused frame stays in `one`, which is pushed again once there is room.
  EXPECT_EQ(q.push(one), PushOutcome::full);
  bool room = false;
  q.async_wait_room(io, [&] { room = true; });
  // Polling while the queue is still full shows that the callback does not fire early.
  io.poll();
  EXPECT_FALSE(room);
  ASSERT_TRUE(q.try_pop());
  io.restart();
  io.poll();
  EXPECT_TRUE(room) << "a frame leaving wakes the waiting producer";
  EXPECT_EQ(q.push(one), PushOutcome::pushed);
  while (q.try_pop()) {
  }
  // The weight must return to zero, or bytes left over from the small frames would count against
  // the large ones below.
  EXPECT_EQ(q.weight(), 0u);

  // Bytes: two frames of 40 MiB do not fit at once.
  RelayedFrame big = frame(std::size_t{40} << 20, 3);
  // One such frame fits and two, 80 MiB together, do not, although two frames are far below the
  // count limit.
  RelayedFrame second = frame(std::size_t{40} << 20, 4);
  EXPECT_EQ(q.push(big), PushOutcome::pushed);
  EXPECT_EQ(q.push(second), PushOutcome::full);
  EXPECT_EQ(second.frame.size(), std::size_t{40} << 20) << "a refused frame stays with the caller";
  ASSERT_TRUE(q.try_pop());
  EXPECT_EQ(q.push(second), PushOutcome::pushed);
  // Closed while a frame is still queued. The later push must report closed and not full, so a
  // producer can tell that waiting for room is pointless.
  q.close();
  RelayedFrame late = frame(1, 5);
  EXPECT_EQ(q.push(late), PushOutcome::closed);
}

}  // namespace
}  // namespace qorvat::network::status
