// Speed of the command loop: one chat request from record to sent datagram
// (digest, signature, encoding, the transfer layer, one send; a chat too large
// for one datagram leaves as a transfer, its signed announcement the datagram),
// one cycle with nothing to do (its idle sleep skipped by a waiting ping), the
// progress snapshot over 100 transfers, a ping request with three punch
// candidates and a pushed pong, and the liveness pass over 1,000 pending pings.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/status/ping_duties.hpp"

namespace {

using namespace qorvat::network;
using status::Key32;

Key32 key(std::uint8_t fill) {
  Key32 k;
  k.fill(fill);
  return k;
}

// Counts sends and keeps nothing.
class CountingSocket final : public udp::DatagramSocket {
 public:
  std::uint64_t sent = 0;
  std::expected<udp::Received, std::error_code> try_receive(std::span<std::uint8_t>) override {
    return std::unexpected(std::make_error_code(std::errc::operation_would_block));
  }
  void async_wait_readable(std::function<void(std::error_code)>) override {}
  std::expected<void, std::error_code> send_to(base::ByteView, const SocketAddr&) override {
    ++sent;
    return {};
  }
  SocketAddr local_addr() const override { return SocketAddr::v4({127, 0, 0, 1}, 4383); }
};

class BenchPeerSocket final : public status::PeerSocket {
 public:
  explicit BenchPeerSocket(std::shared_ptr<udp::DatagramSocket> s) : socket_(std::move(s)) {}
  std::optional<std::size_t> request_receive_buffer(std::size_t) override { return std::nullopt; }
  std::expected<std::shared_ptr<udp::DatagramSocket>, status::SocketSetupError> register_duplicate(
      boost::asio::io_context&) override {
    return socket_;
  }
  std::optional<std::uint16_t> local_port() override { return 4383; }

 private:
  std::shared_ptr<udp::DatagramSocket> socket_;
};

class NoTcp final : public status::TcpBinder {
 public:
  std::expected<std::shared_ptr<status::TcpAcceptor>, std::error_code> bind(boost::asio::io_context&,
                                                                             const SocketAddr&) override {
    return std::unexpected(std::make_error_code(std::errc::address_in_use));
  }
};

class NoTasks final : public status::ReceiveTasks {
 public:
  void lan_multicast_v4_listener(const status::LoopHandles&, const Key32&) override {}
  void lan_multicast_v6_listener(const status::LoopHandles&, const Key32&) override {}
  void tcp_receiver_task(const status::LoopHandles&, std::shared_ptr<status::TcpAcceptor>) override {}
  void udp_sender_task(const status::LoopHandles&, std::shared_ptr<status::OutgoingDatagramQueue>) override {}
  void relay_pipe_task(const status::LoopHandles&, std::string, std::shared_ptr<status::RelayInjectQueue>) override {}
  void udp_receive_task(const status::LoopHandles&, status::StatusChecker) override {}
};

// The loop's own duties, except that a ping only stands for work waiting: the
// idle cycle skips its sleep without building a ping frame.
class IdleDuties final : public status::PeerDuties {
 public:
  explicit IdleDuties(const status::LoopHandles& h) : inner_(h) {}
  boost::asio::awaitable<bool> ping(status::PingRequest) override { co_return true; }
  boost::asio::awaitable<void> phonebook_request(const SocketAddr& to) override {
    return inner_.phonebook_request(to);
  }
  boost::asio::awaitable<void> liveness_pass() override { return inner_.liveness_pass(); }

 private:
  status::LivenessDuties inner_;
};

struct BenchLoop {
  boost::asio::io_context io;
  base::ManualClock clock;
  std::shared_ptr<CountingSocket> socket = std::make_shared<CountingSocket>();
  std::optional<status::NetworkRequestSenders> requests;
  std::unique_ptr<status::CommandLoop> loop;
  std::shared_ptr<status::LivenessDuties> duties;

  // With `pings`, the loop's own ping duties; else pings are taken and dropped.
  explicit BenchLoop(bool pings = false) {
    status::NetworkStart s(primitives::Ed25519KeyPair::from_seed(key(0x42)));
    s.socket = std::make_shared<BenchPeerSocket>(socket);
    s.tcp = std::make_shared<NoTcp>();
    s.tasks = std::make_shared<NoTasks>();
    s.timers = [this](boost::asio::io_context& i) { return std::make_shared<timer::ManualTimers>(i, clock); };
    s.clock = &clock;
    s.duties = [this, pings](const status::LoopHandles& h) -> std::shared_ptr<status::PeerDuties> {
      if (!pings) return std::make_shared<IdleDuties>(h);
      duties = std::make_shared<status::LivenessDuties>(h);
      return duties;
    };
    auto [tx, rx] = status::network_request_channels();
    requests.emplace(std::move(tx));
    loop = std::make_unique<status::CommandLoop>(io, std::move(s), std::move(rx));
    loop->set_up();
  }
  // Forgets what went to `peer`, as its answers would end it; the transfers started.
  std::size_t forget_sends(const SocketAddr& peer) {
    return loop->handles().transfers->with([&](pt::PtState& s) {
      const std::size_t started = s.outbound.size();
      s.single_packets.clear();
      pt::pt_clear_outbound(s, peer);
      return started;
    });
  }
};

void BM_ChatRequestToDatagram(benchmark::State& state) {
  BenchLoop b;
  status::ChatSendRequest r;
  r.data = base::Bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
  r.addr = SocketAddr::v4({10, 0, 0, 5}, 4383);
  r.recipient_key = key(0xB0);
  r.tok = key(1);
  r.lane = key(2);
  r.prev = key(3);
  r.era = 4;
  std::uint64_t transfers = 0;
  for (auto _ : state) {
    ++r.orven_time;
    b.loop->send_chat(r);
    transfers += b.forget_sends(r.addr);  // the peer's answers, which the loop does not measure
  }
  const auto n = static_cast<std::uint64_t>(state.iterations());
  const bool as_transfer = state.range(1) != 0;
  if (b.socket->sent != n) state.SkipWithError("a chat was not sent");
  else if (transfers != (as_transfer ? n : 0)) state.SkipWithError("a chat did not leave the way its size asks");
  state.counters["transfers"] = static_cast<double>(transfers);
  state.SetItemsProcessed(state.iterations());
}
// 200 bytes fit one datagram; 900 bytes of data make a frame above it.
BENCHMARK(BM_ChatRequestToDatagram)->ArgNames({"bytes", "transfer"})->Args({200, 0})->Args({900, 1});

void BM_IdleCycleWithoutItsSleep(benchmark::State& state) {
  BenchLoop b;
  for (auto _ : state) {
    (void)b.requests->ping.send(status::PingRequest{});
    boost::asio::co_spawn(b.io, b.loop->cycle(), boost::asio::detached);
    b.io.restart();
    b.io.poll();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleCycleWithoutItsSleep);

void BM_ProgressSnapshotOf100Transfers(benchmark::State& state) {
  base::ManualClock clock;
  pt::PtState pt(primitives::Ed25519KeyPair::from_seed(key(0x42)), clock);
  for (std::uint8_t i = 0; i < 100; ++i) {
    pt::pt_start_outbound(pt, SocketAddr::v4({10, 0, 1, i}, 4383), std::nullopt, base::Bytes(50'000, i), key(i),
                          key(static_cast<std::uint8_t>(i + 100)));
  }
  std::vector<status::TransferProgress> stored = status::transfer_progress(pt);
  for (auto _ : state) {
    auto fresh = status::transfer_progress(pt);
    const bool changed = fresh != stored;
    benchmark::DoNotOptimize(changed);
    if (changed) stored = std::move(fresh);
    benchmark::DoNotOptimize(stored);
  }
}
BENCHMARK(BM_ProgressSnapshotOf100Transfers);

// Five signatures (ping, pong, three punches), the pong's tail sealed, six sends.
void BM_PingWithThreeCandidatesAndAPushedPong(benchmark::State& state) {
  BenchLoop b(true);
  const status::StatusChecker& t = b.loop->handles().tables;
  t.pong_seal_keys->map[key(0xB0)] = key(0x5E);
  status::PingRequest r;
  r.candidates = {SocketAddr::v4({192, 168, 1, 20}, 4383), SocketAddr::v4({203, 0, 113, 9}, 50000),
                  SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4383)};
  r.addr = SocketAddr::v4({10, 0, 0, 5}, 4383);
  r.device_key = key(0xB0);
  r.push_pong = true;
  for (auto _ : state) {
    if (!b.duties->handle_ping(r)) state.SkipWithError("the ping did not build");
    t.pending_pings->with([](auto& p) { p.clear(); });
    t.punch_records->with([](auto& p) { p.clear(); });
  }
  if (b.socket->sent != 5 * static_cast<std::uint64_t>(state.iterations())) state.SkipWithError("a datagram is missing");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PingWithThreeCandidatesAndAPushedPong);

// 1,000 pending pings of 100 devices, one ping of each device late: each pass
// counts 100 devices (one line each) and marks their pings timed out.
void BM_LivenessPassOver1000PendingPings(benchmark::State& state) {
  base::ManualClock clock;
  const auto start = clock.monotonic_now();
  clock.advance(std::chrono::seconds(10));
  std::vector<status::PendingPing> prepared;
  for (int i = 0; i < 1000; ++i) {
    const bool late = i % 10 == 0;  // devices 0xFF00 to 0xFF63, one late ping each
    Key32 device = key(static_cast<std::uint8_t>(late ? i / 10 : i % 100));
    device[1] = static_cast<std::uint8_t>(late ? 0xFF : i / 100);
    prepared.push_back(status::PendingPing{late ? start : clock.monotonic_now(), SocketAddr::v4({10, 0, 0, 1}, 4383),
                                           device, key(static_cast<std::uint8_t>(i)), false});
  }
  status::PendingPings pending;
  status::PunchRecords punches;
  status::PingFailures counts;
  for (auto _ : state) {
    state.PauseTiming();
    pending.with([&](auto& p) { p = prepared; });
    counts.with([](auto& c) { c.clear(); });
    state.ResumeTiming();
    auto offline = status::liveness_pass(pending, punches, counts, clock.monotonic_now());
    benchmark::DoNotOptimize(offline);
  }
  if (counts.with([](auto& c) { return c.size(); }) != 100) state.SkipWithError("not 100 late devices");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LivenessPassOver1000PendingPings);

}  // namespace
