/*
 * Runs the command loop on its real background thread and checks that it starts, wakes, delivers
 * and ends. Each test hands a start record and a bound loopback socket to start_network_thread(),
 * sends requests through the returned channels and ends the thread with stop(). The relay double
 * is shared with that thread, and the polling waits are bounded by a steady-clock deadline. The
 * log and the noted thread name are read only after stop() has joined the thread.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <variant>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "base/testing/sandbox.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/timer/timers.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::status {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;


// Port 0 lets the system pick a free port, so a test can start one thread after another without a
// clash. The caller owns the descriptor and moves it into the thread.
base::UniqueFd loopback_udp() {
  base::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A fatal assertion cannot be used in a function that returns a value, so a failed bind is
  // reported and the descriptor is still returned.
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  return fd;
}

struct NetworkThreadTest : base::testing::SandboxTest {
  std::shared_ptr<zemk::RelayDouble> relay = std::make_shared<zemk::RelayDouble>();
  primitives::Ed25519KeyPair identity = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  // Written on the network thread and read after stop(); the join puts the write before the read,
  // so no lock is needed.
  std::shared_ptr<std::string> thread_seen = std::make_shared<std::string>();

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }

  NetworkStart start_record() {
    NetworkStart s(identity);
    s.relay.relay = relay;
    // The duties factory doubles as a probe, since it runs on the network thread and can note that
    // thread's name. It holds its own shared pointer to the string and does not refer to the
    // fixture.
    s.duties = [seen = thread_seen](const LoopHandles&) {
      *seen = base::thread_name();
      return std::make_shared<NoPeerDuties>();
    };
    return s;
  }

  // Drops the ping sender and waits, bounded, for the thread to end.
  static void stop(NetworkThread& t) {
    { auto drop = std::move(t.requests.ping); }
    const auto deadline = std::chrono::steady_clock::now() + base::testing::kEventBound;
    // A closed event channel is the sign that the loop has gone. Events received while waiting are
    // discarded, so a test that needs them must take them before calling stop().
    for (;;) {
      auto e = t.events.recv_until(deadline);
      if (!e && e.error() == base::RecvError::closed) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the network thread did not end";
    }
    // Comes after the channel closed, when the thread has only its last steps left to finish.
    t.thread.join();
  }
};

TEST_F(NetworkThreadTest, TheThreadStartsNamedLogsItsSetUpAndEndsWithThePingChannel) {
  base::UniqueFd fd = loopback_udp();
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // The port has to be read while the test still owns the descriptor; the start call below takes
  // it over.
  ASSERT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::uint16_t port = ntohs(a.sin_port);
  NetworkThread t = start_network_thread(start_record(), std::move(fd));
  stop(t);
  EXPECT_FALSE(t.requests.chat.send(ChatSendRequest{})) << "the loop released its request channels";
  EXPECT_EQ(*thread_seen, "network-status");
  const auto lines = logging::read_log_texts();
  // Fatal, because the checks below index the first three lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Status: Background thread started");
  EXPECT_TRUE(lines[1].starts_with("Status: socket receive buffer ")) << lines[1];
  // The granted size depends on the system, so only the fixed start and end of the line are
  // compared.
  EXPECT_TRUE(lines[1].ends_with(" KB (asked 4096 KB)")) << lines[1];
  // Either line is right, depending on whether the host offers IPv6. Both carry the UDP socket's
  // port, and the texts differ by one space before the bracket.
  EXPECT_TRUE(lines[2] == "Status: TCP listening on [::]:" + std::to_string(port) + "  (dual-stack)" ||
              lines[2] == "Status: TCP listening on 0.0.0.0:" + std::to_string(port) + " (IPv4 only)")
      << lines[2];
}

// A request wakes the thread's idle loop at once: its channels ring the loop's
// bell. On timers that never fire, nothing else could end the idle wait.
TEST_F(NetworkThreadTest, ARequestWakesTheIdleLoopWithoutItsTimer) {
  base::ManualClock clock;
  NetworkStart s = start_record();
  // The clock is captured by reference and never advanced; stop() joins the thread before the
  // clock goes out of scope.
  s.timers = [&clock](boost::asio::io_context& io) { return std::make_shared<timer::ManualTimers>(io, clock); };
  NetworkThread t = start_network_thread(std::move(s), loopback_udp());
  ChatSendRequest r;
  r.data = base::Bytes(200, 0x3C);
  r.relay_keys = {filled(0xA1)};
  r.addr = SocketAddr::v4({0, 0, 0, 0}, 0);  // no address heard: the relay alone
  r.recipient_key = filled(0xA1);
  r.tok = filled(1);
  r.lane = filled(2);
  r.prev = filled(3);
  r.orven_time = 99;
  ASSERT_TRUE(t.requests.chat.send(r));
  const auto deadline = std::chrono::steady_clock::now() + base::testing::kEventBound;
  while (relay->sent().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  // Counted before stop(), so that a send made only while the thread shuts down cannot pass for a
  // prompt one.
  const std::size_t sent = relay->sent().size();
  stop(t);
  EXPECT_EQ(sent, 1u) << "the chat request waited for a timer that never fires";
}

// Frames of one datagram, and one too large for it that goes as a transfer: the
// thread's receive task takes the peer's answers to its transfer layer.
TEST_F(NetworkThreadTest, AChatMessageCrossesLoopbackAndVerifiesAtThePeer) {
  base::ManualClock peer_clock;
  for (const std::size_t size : {std::size_t{200}, std::size_t{500}, std::size_t{3072}}) {
    SCOPED_TRACE(size);
    auto peer = pt::testing::TestPeer::open(peer_clock);
    ASSERT_TRUE(peer);
    peer->add_contact(identity.public_key());
    // This context is never run. The socket only needs one to be built on, and try_receive() polls
    // it directly.
    boost::asio::io_context alt_io;
    auto alt = udp::AsioUdpSocket::bind(alt_io, SocketAddr::v4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(alt);
    NetworkThread t = start_network_thread(start_record(), loopback_udp());

    ChatSendRequest r;
    r.data = base::Bytes(size, 0x3C);  // stands for the encrypted package
    // Two keys, so two relay sends are expected below.
    r.relay_keys = {filled(0xA1), filled(0xA2)};
    r.addr = peer->address();
    r.alt = (*alt)->local_addr();
    r.recipient_key = peer->public_key();
    r.tok = filled(1);
    r.lane = filled(2);
    r.prev = filled(3);
    r.era = 4;
    r.orven_time = 99;
    ASSERT_TRUE(t.requests.chat.send(r));

    // One deadline covers both loops, so the second has only the time the first left over.
    const auto deadline = std::chrono::steady_clock::now() + base::testing::kEventBound;
    while (peer->delivered.empty() && std::chrono::steady_clock::now() < deadline) {
      if (peer->poll() == 0) std::this_thread::sleep_for(2ms);
    }
    std::array<std::uint8_t, 2048> buf{};
    std::optional<base::Bytes> at_alt;
    while (!at_alt && std::chrono::steady_clock::now() < deadline) {
      if (auto got = (*alt)->try_receive(buf)) at_alt = base::Bytes(buf.begin(), buf.begin() + got->size);
      else std::this_thread::sleep_for(2ms);
    }
    // Stopped before the checks, since a failed fatal assertion returns from the test and would
    // leave the thread running.
    stop(t);
    ASSERT_EQ(peer->delivered.size(), 1u);
    ASSERT_TRUE(at_alt) << "the alternate address got the first datagram";
    auto m = wire::from_qxd_bytes(peer->delivered[0].payload);
    ASSERT_TRUE(m);
    const auto& msg = std::get<wire::Msg>(*m);
    EXPECT_EQ(msg.data, r.data);
    // The alternate address got the first datagram: the frame itself, or the
    // announcement of the transfer that carries it.
    const base::Bytes& frame = peer->delivered[0].payload;
    // The size of the whole encoded frame decides here, not that of the data put in. A larger
    // frame is announced first, with the hash and length of the full frame.
    if (frame.size() <= pt::kPacketSize) {
      EXPECT_EQ(*at_alt, frame);
    } else {
      auto header = qxd::QxdHeader::parse(*at_alt);
      ASSERT_TRUE(header);
      auto spec = pt::read_pt_spec(*at_alt, *header);
      ASSERT_TRUE(spec) << spec.error().text;
      EXPECT_EQ(spec->spec.hash, primitives::blake3(frame));
      EXPECT_EQ(spec->spec.total, frame.size());
      EXPECT_EQ(spec->signer, identity.public_key());
    }
    // Built from the requested values and not from the decoded message, so the signature verifies
    // only if the thread signed exactly what was asked for.
    const Key32 digest = wire::chat_frame_digest(r.tok, r.lane, r.prev, r.era, 99, r.data);
    EXPECT_TRUE(primitives::ed25519_verify(identity.public_key(), digest, msg.head.signature));
    const auto sent = relay->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].frame, peer->delivered[0].payload);
    // The relay outlives each pass; without clearing it, the second pass would count four sends
    // instead of two.
    relay->clear();
  }
}

}  // namespace
}  // namespace qorvat::network::status
