/*
 * Lets a test drive a CommandLoop one cycle at a time on the calling thread. The test adjusts the
 * doubles, calls set_up(), which packs them into a start record and builds the loop, and then
 * calls cycle() for each turn. Doubles are shared by pointer, so the test can change them and read
 * their records while the loop lives. Plain values such as `tcp_send`, `real_duties` and
 * `build_description` are read when start_record() runs and must be set before that.
 */
#pragma once
// A command loop on the test's own io_context: an in-memory peer socket whose
// set-up steps can be refused, a TCP binder that refuses addresses on request,
// recording tasks and duties, the relay double on the loop's thread and a
// manual clock that only moves when the test advances it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/udp/memory_socket.hpp"

namespace qorvat::network::status::testing {

using namespace std::chrono_literals;
using base::testing::filled;

// The port equals the default `port` of MemoryPeerSocket, so the socket's address and the port
// reported to the loop agree.
inline const SocketAddr kLoopAddr = SocketAddr::v4({127, 0, 0, 1}, 4383);

// Answers the loop's set-up questions from public fields. It wraps any DatagramSocket, so a test
// can put a lossy or a real one behind it.
class MemoryPeerSocket final : public PeerSocket {
 public:
  explicit MemoryPeerSocket(std::shared_ptr<udp::DatagramSocket> socket) : socket_(std::move(socket)) {}
  // 2 << 20 is 2,097,152 bytes, or 2 MiB. The size asked for is ignored, so the answer can differ
  // from the request.
  std::optional<std::size_t> granted = std::size_t{2} << 20;
  std::optional<SocketSetupError> refuse;
  std::optional<std::uint16_t> port = 4383;

  std::optional<std::size_t> request_receive_buffer(std::size_t) override { return granted; }
  // Returns the wrapped socket itself and not a duplicate, so what the loop sends shows up on the
  // test's own handle. A value in `refuse` takes precedence.
  std::expected<std::shared_ptr<udp::DatagramSocket>, SocketSetupError> register_duplicate(
      boost::asio::io_context&) override {
    if (refuse) return std::unexpected(*refuse);
    return socket_;
  }
  std::optional<std::uint16_t> local_port() override { return port; }

 private:
  std::shared_ptr<udp::DatagramSocket> socket_;
};

class RefusingTcpBinder final : public TcpBinder {
 public:
  bool refuse_v6 = false;
  bool refuse_v4 = false;
  std::vector<SocketAddr> asked;
  std::expected<std::shared_ptr<TcpAcceptor>, std::error_code> bind(boost::asio::io_context& io,
                                                                     const SocketAddr& local) override {
    // Noted before the refusal is decided, so `asked` also holds the refused attempts and shows a
    // fallback from one family to the other.
    asked.push_back(local);
    if (local.is_v6() ? refuse_v6 : refuse_v4) return std::unexpected(std::make_error_code(std::errc::address_in_use));
    // The acceptor is built without the asked address, so this double takes no port.
    return std::make_shared<TcpAcceptor>(io);
  }
};

// Names the tasks in the order they were started; the UDP sender is the real
// one, and so is the UDP receive task when asked for.
class RecordingTasks final : public ReceiveTasks {
 public:
  std::vector<std::string> started;
  // Read when the loop starts the receive task, so it must be set before then. While false, the
  // start is only noted and no receive task is spawned.
  bool run_receiver = false;
  std::shared_ptr<UdpReceiveTask> receiver;
  void lan_multicast_v4_listener(const LoopHandles&, const Key32&) override { started.push_back("lan4"); }
  void lan_multicast_v6_listener(const LoopHandles&, const Key32&) override { started.push_back("lan6"); }
  void tcp_receiver_task(const LoopHandles&, std::shared_ptr<TcpAcceptor>) override { started.push_back("tcp"); }
  void udp_sender_task(const LoopHandles& h, std::shared_ptr<OutgoingDatagramQueue> queue) override {
    started.push_back("sender");
    // The qualifier is needed: inside this class the plain name finds the member function, which
    // hides the free one. Without the real sender, datagrams on the queue would never reach the
    // socket.
    status::udp_sender_task(h.io, std::move(queue), h.socket);
  }
  void relay_pipe_task(const LoopHandles&, std::string, std::shared_ptr<RelayInjectQueue>) override {
    started.push_back("pipe");
  }
  void udp_receive_task(const LoopHandles& h, StatusChecker state) override {
    started.push_back("receiver");
    if (run_receiver) receiver = UdpReceiveTask::spawn(h.io, std::move(state), 7);
  }
};

// Records each duty the loop asks for, in order.
class RecordingDuties final : public PeerDuties {
 public:
  explicit RecordingDuties(std::shared_ptr<std::vector<std::string>> log) : log_(std::move(log)) {}
  bool ping_builds = true;
  // The body runs once the coroutine is awaited, so the log shows duties carried out, not merely
  // requested. The entry is made whatever `ping_builds` answers.
  boost::asio::awaitable<bool> ping(PingRequest) override {
    log_->push_back("ping");
    co_return ping_builds;
  }
  boost::asio::awaitable<void> phonebook_request(const SocketAddr&) override {
    log_->push_back("pb_req");
    co_return;
  }
  boost::asio::awaitable<void> liveness_pass() override {
    log_->push_back("liveness");
    co_return;
  }

 private:
  std::shared_ptr<std::vector<std::string>> log_;
};

// Declaration order matters. `io` and `clock` come before the timers and sockets built on them,
// and since members are destroyed in reverse, `loop` goes before the `io` it refers to.
struct LoopTest : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  std::shared_ptr<timer::ManualTimers> timers = std::make_shared<timer::ManualTimers>(io, clock);
  std::shared_ptr<udp::MemorySocket> socket = std::make_shared<udp::MemorySocket>(io, kLoopAddr);
  std::shared_ptr<MemoryPeerSocket> peer_socket = std::make_shared<MemoryPeerSocket>(socket);
  std::shared_ptr<RefusingTcpBinder> tcp = std::make_shared<RefusingTcpBinder>();
  std::shared_ptr<RecordingTasks> tasks = std::make_shared<RecordingTasks>();
  std::shared_ptr<zemk::RelayDouble> relay = std::make_shared<zemk::RelayDouble>();
  std::shared_ptr<std::vector<std::string>> duties_log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<RecordingDuties> duties = std::make_shared<RecordingDuties>(duties_log);
  primitives::Ed25519KeyPair identity = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  std::optional<NetworkRequestSenders> requests;
  std::optional<base::Receiver<StatusUpdate>> events;
  std::unique_ptr<CommandLoop> loop;
  TcpSend tcp_send;
  bool real_duties = false;  // the loop's own duties in place of the recording ones
  std::shared_ptr<std::atomic<bool>> reflexive = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::string> build_description;
  std::shared_ptr<udp::RecordingBeaconSockets> beacon_sockets = std::make_shared<udp::RecordingBeaconSockets>();
  std::shared_ptr<FixedLocalIp> local_ip = std::make_shared<FixedLocalIp>();
  std::shared_ptr<OutgoingDatagramSlot> outgoing = std::make_shared<OutgoingDatagramSlot>();
  std::shared_ptr<RelayPipeRetry> pipe_retry = std::make_shared<RelayPipeRetry>();

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }

  NetworkStart start_record() {
    NetworkStart s(identity);
    auto [tx, rx] = base::channel<StatusUpdate>();
    // Each call makes a new channel and replaces the receiver, so taken() may be used only after a
    // start record exists.
    events.emplace(std::move(rx));
    s.status.events.emplace(std::move(tx));
    s.socket = peer_socket;
    s.tcp = tcp;
    s.tasks = tasks;
    s.relay = RelayContext{relay, io.get_executor(), {}, {}};
    if (!real_duties) s.duties = [d = duties](const LoopHandles&) { return d; };
    s.reflexive_probes = reflexive;
    s.tables.build_description = build_description;
    s.beacon_sockets = beacon_sockets;
    s.tables.local_ip = local_ip;
    s.outgoing = outgoing;
    // The context passed in is ignored: the timers already run on this fixture's `io`, and cycle()
    // must hold the same object to read and advance them.
    s.timers = [t = timers](boost::asio::io_context&) { return t; };
    s.clock = &clock;
    s.tcp_send = tcp_send;
    // A counter instead of randomness, giving the same sequence on each run. The first value is
    // the step itself, and as the step is odd, no value returns before 2^64 calls.
    s.random = [n = std::uint64_t{0}]() mutable { return n += 0x9E3779B97F4A7C15ull; };
    s.pipe_retry = pipe_retry;
    return s;
  }

  // Builds the loop and runs its set-up.
  bool set_up() {
    NetworkStart s = start_record();
    // The channels need the bell of this very record, so they are made before the record is moved
    // into the loop.
    auto [tx, rx] = network_request_channels(s.bell);
    requests.emplace(std::move(tx));
    loop = std::make_unique<CommandLoop>(io, std::move(s), std::move(rx));
    return loop->set_up();
  }

  // Runs one cycle to its end (moving the clock past the wait it asked for); what it returned.
  bool cycle() {
    // Stays empty until the coroutine ends, which tells a suspended cycle from one that returned
    // false.
    std::optional<bool> more;
    boost::asio::co_spawn(io, loop->cycle(), [&](std::exception_ptr e, bool r) {
      // An exception thrown from a handler leaves through poll(), so it surfaces in the test that
      // called cycle().
      if (e) std::rethrow_exception(e);
      more = r;
    });
    run();
    // If the cycle is still suspended, the clock moves by the last wait asked for; a cycle that
    // asked for 50 ms ends once the clock has moved 50 ms. Only one wait is served, so a cycle
    // needing a second one fails the check below and yields false.
    if (!more && !timers->asked().empty()) {
      timers->advance(timers->asked().back());
      run();
    }
    EXPECT_TRUE(more.has_value());
    return more.value_or(false);
  }
  void run() {
    // A context that ran out of work is stopped, and poll() would return at once without this
    // restart. poll() runs only what is ready and never blocks on a pending timer.
    io.restart();
    io.poll();
  }

  // Empties the channel, so each call returns just the events posted since the one before.
  std::vector<StatusUpdate> taken() {
    std::vector<StatusUpdate> out;
    while (auto e = events->try_recv()) out.push_back(std::move(*e));
    return out;
  }
  static std::vector<std::string> lines() { return logging::read_log_texts(); }
  static bool logged(const std::string& line) {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  // Reads the fixture's in-memory `socket`; datagrams sent through another socket placed in
  // `peer_socket` do not appear here.
  std::vector<SocketAddr> sent_to() const {
    std::vector<SocketAddr> out;
    for (const auto& d : socket->sent()) out.push_back(d.to);
    return out;
  }
};

}  // namespace qorvat::network::status::testing
