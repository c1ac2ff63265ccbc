// Two devices in one process, each with its network thread on its own UDP
// socket on 127.0.0.1 and its relay pipe open to the fake service's HTTPS front
// (a CA made here): a chat message and its acknowledgement go directly, then,
// with no direct path left, through the relay and the pipes.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>
#include <variant>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/status/transfer_layer.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qorvat/network/zemk/relay/wss_pipe.hpp"
#include "service_client/service_clients.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/testing/fake_relay.hpp"

namespace qorvat::network::status {
namespace {

using namespace std::chrono_literals;
using base::testing::eventually;
using base::testing::filled;

// The longest wait for an event or for the network thread to end, used by next() and stop().
constexpr auto kBound = base::testing::kEventBound;

// Binds to port 0, so the kernel picks a free port and parallel runs do not collide. getsockname
// then tells which one, in network byte order. The caller owns the descriptor, and closing it
// frees the port.
base::UniqueFd udp_on_loopback(std::uint16_t& port) {
  base::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  EXPECT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
  port = ntohs(a.sin_port);
  return fd;
}

// One device with its keys, clients and network thread. `contacts` and `live` are shared with that
// thread, so the test can set the one before start() and watch the other while it runs.
struct Device {
  Device(std::uint8_t fill, const service_client::ServiceConfig& config)
      : identity(primitives::Ed25519KeyPair::from_seed(filled(fill))), clients(config) {}

  primitives::Ed25519KeyPair identity;
  service_client::ServiceClients clients;
  std::shared_ptr<ContactKeys> contacts = std::make_shared<ContactKeys>();
  // Atomic because the network side sets it while the test's thread reads it.
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);
  // Empty before start() and after stop(), which makes stop() harmless on a device that never
  // started.
  std::optional<NetworkThread> thread;
  SocketAddr addr;

  Key32 key() const { return identity.public_key(); }

  void start(const service_client::ServiceConfig& config) {
    NetworkStart s(identity);
    s.tables.contact_pubkeys = contacts;
    s.relay.relay = std::make_shared<zemk::ServiceRelay>(zemk::RelayEndpoint{clients.endpoint(), nullptr});
    auto tasks = std::make_shared<StandardReceiveTasks>();
    // Copies the config and the identity, since the connector is called later with the loop's
    // handles and must not depend on the reference passed to start().
    tasks->pipe_connector = [config, id = identity](const LoopHandles& h) {
      auto c = zemk::make_wss_pipe_connector(h.io, config, id);
      // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
      // lambda that returns one. A failure is recorded and a null connector is handed back.
      EXPECT_TRUE(c) << c.error();
      return c.value_or(nullptr);
    };
    tasks->relay_pipe_live = live;
    s.tasks = tasks;
    s.transfer_seam = [](const LoopHandles& h) -> std::shared_ptr<TransferSeam> {
      return std::make_shared<PtTransferLayer>(h.transfers, h.socket, h.tables.gate_tables(), h.status);
    };
    std::uint16_t port = 0;
    // Bound before the thread starts, so `addr` is known at once and the kernel queues a datagram
    // that arrives before the loop reads.
    base::UniqueFd fd = udp_on_loopback(port);
    addr = SocketAddr::v4({127, 0, 0, 1}, port);
    thread.emplace(start_network_thread(std::move(s), std::move(fd)));
  }

  // The next event of type T, skipping the others; nothing once the bound passed.
  template <class T>
  std::optional<T> next() {
    // One deadline covers the whole search, so a run of other events cannot stretch the wait.
    // Events skipped here are gone, so callers must ask for types in the order they expect them.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
      auto e = thread->events.recv_until(deadline);
      if (!e) return std::nullopt;
      if (auto* t = std::get_if<T>(&*e)) return std::move(*t);
    }
    return std::nullopt;
  }

  void stop() {
    if (!thread) return;
    { auto drop = std::move(thread->requests.ping); }
    // The ping sender has just been dropped, which tells the thread to end. Events are then
    // drained until their channel closes, the sign that the thread has let go of it.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    for (;;) {
      auto e = thread->events.recv_until(deadline);
      // Only a closed channel ends the wait successfully; a time-out falls through to the deadline
      // check.
      if (!e && e.error() == base::RecvError::closed) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the network thread did not end";
        break;
      }
    }
    thread->thread.join();
    thread.reset();
  }
};

// The order of the members matters: the relay uses the service, the front uses the CA, service and
// relay, the config reads the front's address, and both devices are built from the config.
// Destruction runs in reverse, so the devices go first.
struct TwoPeerRelay : base::testing::SandboxTest {
  service_client::testing::TestCa ca{"two peers CA"};
  ::zemk::testing::FakeZemkService service;
  ::zemk::testing::FakeRelay relay{service};
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"}),
                                            service_client::testing::HttpsFront::Mode::serve, relay.pipe_endpoint()};
  service_client::ServiceConfig config = [this] {
    service_client::ServiceConfig c;
    c.base_url = front.url();
    c.ca_pem = ca.certificate_pem();
    c.signing_key = service.service_key();
    return c;
  }();
  Device a{0xA1, config};
  Device b{0xB2, config};

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    // Runs after a failed ASSERT too, so both network threads have ended before the sandbox and
    // the service go away.
    a.stop();
    b.stop();
    SandboxTest::TearDown();
  }
  // The size of the chat frame A relayed, as the service received it.
  std::size_t relay_frame_bytes() const {
    const auto sent = service.received("relay");
    if (sent.empty()) return 0;
    for (const auto& f : sent.back().section.fields) {
      if (f.name != "payload" || f.values.empty()) continue;
      if (const auto* w = f.values.front().get_if<qxd::Wrapped>()) return w->bytes.size();
    }
    // Zero when no relay frame or payload is found; the log line looked for then does not match
    // and the test fails without a crash.
    return 0;
  }
  static bool logged(const std::string& line) {
    const auto all = logging::read_log_texts();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
};

TEST_F(TwoPeerRelay, AMessageAndItsAcknowledgementGoDirectlyThenThroughTheRelay) {
  // Each device must know the other as a contact before its thread starts taking messages.
  a.contacts->replace({b.key()});
  b.contacts->replace({a.key()});
  a.start(config);
  b.start(config);
  // The service's view of the pipes. The live flags checked next are the devices' own view, which
  // may follow a little later, hence the second wait.
  ASSERT_TRUE(eventually([&] { return relay.pipe_open(a.key()) && relay.pipe_open(b.key()); }))
      << "both pipes open at the service";
  EXPECT_TRUE(eventually([&] { return a.live->load() && b.live->load(); }));

  // Directly: B posts the message.
  ChatSendRequest chat;
  chat.data = base::Bytes(300, 0x3C);
  // A direct address and no relay keys, so this message has only one way to B.
  chat.addr = b.addr;
  chat.recipient_key = b.key();
  chat.tok = filled(1);
  chat.lane = filled(2);
  chat.prev = filled(3);
  chat.era = 1;
  chat.orven_time = 1000;
  ASSERT_TRUE(a.thread->requests.chat.send(chat));
  auto got = b.next<ChatMessage>();
  ASSERT_TRUE(got) << "B posted the message";
  EXPECT_EQ(got->data, chat.data);
  EXPECT_EQ(got->signer, a.key());
  EXPECT_EQ(got->from, a.addr);

  AckSendRequest ack;
  ack.addr = a.addr;
  ack.recipient_key = a.key();
  ack.tok = chat.tok;
  ack.orven_time = chat.orven_time;
  ack.hash = filled(9);
  ASSERT_TRUE(b.thread->requests.ack.send(ack));
  auto acked = a.next<MessageAck>();
  ASSERT_TRUE(acked);
  EXPECT_EQ(acked->signer, b.key());
  EXPECT_EQ(acked->hash, ack.hash);
  // Shows that the message and its acknowledgement really took the direct path, and gives the
  // relay counts below their starting point.
  EXPECT_EQ(relay.delivered(), 0u) << "nothing went by relay yet";

  // B's direct path is gone: A's frame goes to an address where nothing listens
  // and through the relay, the service and B's pipe.
  std::uint16_t dead_port = 0;
  { base::UniqueFd gone = udp_on_loopback(dead_port); }
  // The port was bound a moment ago and released again, so it is a valid address with no socket
  // behind it. The relay key set next gives the frame its other way.
  chat.addr = SocketAddr::v4({127, 0, 0, 1}, dead_port);
  chat.relay_keys = {b.key()};
  // A new time, length and fill byte set this message apart, so the first one arriving again could
  // not pass for it.
  chat.orven_time = 2000;
  chat.data = base::Bytes(200, 0x4D);
  ASSERT_TRUE(a.thread->requests.chat.send(chat));
  auto relayed = b.next<ChatMessage>();
  ASSERT_TRUE(relayed) << "B posted the relayed message";
  EXPECT_EQ(relayed->data, chat.data);
  EXPECT_EQ(relayed->signer, a.key());
  EXPECT_EQ(relayed->from, SocketAddr::v4({0, 0, 0, 0}, 0)) << "a relayed frame comes from no address";
  EXPECT_EQ(relay.delivered(), 1u);
  // The line may be written after B has posted the message, so it is waited for. It shows the
  // first four key bytes as eight hex digits, and the size is that of the whole frame the service
  // received, not the 200 bytes of data.
  EXPECT_TRUE(eventually([&] {
    return logged("RELAY: delivered for " + base::to_hex(base::ByteView(b.key().data(), 4)) + "... (" +
                  std::to_string(relay_frame_bytes()) + " bytes)");
  }));

  // B's acknowledgement comes back by the relay and A's pipe.
  ack.addr = SocketAddr::v4({0, 0, 0, 0}, 4383);
  ack.relay_keys = {a.key()};
  ack.orven_time = chat.orven_time;
  ack.hash = filled(10);
  ASSERT_TRUE(b.thread->requests.ack.send(ack));
  auto relayed_ack = a.next<MessageAck>();
  ASSERT_TRUE(relayed_ack);
  EXPECT_EQ(relayed_ack->signer, b.key());
  EXPECT_EQ(relayed_ack->hash, ack.hash);
  // The chat frame was the first delivery and this acknowledgement is at least the second.
  EXPECT_GE(relay.delivered(), 2u);
}

}  // namespace
}  // namespace qorvat::network::status
