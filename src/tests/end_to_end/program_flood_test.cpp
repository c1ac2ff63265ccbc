// The whole program under the floods anyone can send from one machine. Two
// applications that are friends run their own network threads on 127.0.0.1;
// the test's own sockets flood B's port with tens of thousands of datagrams
// (bytes that parse as nothing, strangers' Reflects, express datagrams from no
// call, strangers' announcements and DATA, and one contact announcing transfer
// after transfer), from many source ports, while idle TCP connections sit on
// B's TCP port. A message A's user writes in the middle of it reaches B once;
// afterwards B's log still holds the run's start, stays small, and B holds no
// more inbound transfers than its caps allow.

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/status/testing/flood_datagrams.hpp"
#include "qorvat/network/status/testing/flood_sockets.hpp"
#include "qorvat/network/status/transfer_layer.hpp"
#include "qorvat/network/status/traversal.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/storage/conversation_rows.hpp"

namespace qorvat::testing {
namespace program_flood {

using base::testing::filled;
using network::status::testing::FloodDatagrams;
using network::status::testing::FloodKind;
using network::status::testing::FloodSockets;
using network::status::testing::IdleConnections;
using network::status::testing::kFloodKinds;

// Datagrams of each kind, sent in batches small enough for B's receive queue
// (each round one of every kind); the next batch goes once B's network thread
// has taken the last from its socket.
constexpr std::uint32_t kPerKind = 5'000;
constexpr std::uint32_t kRoundsPerBatch = 10;
constexpr std::size_t kSourcePorts = 64;

// What B's network thread was started with, kept for the test to look at.
struct BsNetwork {
  std::mutex mu;
  std::shared_ptr<network::pt::SharedPtState> transfers;
  base::UniqueFd socket;  // another descriptor of B's peer socket

  std::shared_ptr<network::pt::SharedPtState> held() {
    std::lock_guard lock(mu);
    return transfers;
  }
};

// Bytes waiting in the receive queue of the socket `fd`.
std::uint32_t queued_bytes(int fd) {
  std::array<std::uint32_t, SK_MEMINFO_VARS> info{};
  socklen_t len = sizeof info;
  if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info.data(), &len) != 0) return 0;
  return info[SK_MEMINFO_RMEM_ALLOC];
}

class ProgramUnderFlood : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    add_known_device(b, flooder.public_key());
  }

  // B's network thread runs the program's own start on the test's clock, and
  // lets the test see its transfer table and its socket's queue.
  void starting(Peer& p) override {
    if (&p != &b) return;
    p.app->network_starter = [this](network::status::NetworkStart start, base::UniqueFd socket) {
      {
        std::lock_guard lock(bs_network->mu);
        bs_network->socket = base::UniqueFd(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0));
      }
      start.clock = &clock;
      start.transfer_seam = [seen = bs_network](const network::status::LoopHandles& h) {
        {
          std::lock_guard lock(seen->mu);
          seen->transfers = h.transfers;
        }
        return std::make_shared<network::status::PtTransferLayer>(h.transfers, h.socket, h.tables.gate_tables(),
                                                                  h.status);
      };
      return network::status::start_network_thread(std::move(start), std::move(socket));
    };
  }

  network::SocketAddr bs_port() const { return network::SocketAddr::v4({127, 0, 0, 1}, b.app->peer_port); }

  // The rows B's vault holds for its conversation with A.
  std::vector<conversation::MessageRow> stored_rows(Peer& p) {
    conversation::Conversation fresh = conversation::Conversation::from_participants(conversation_of(p).participants);
    if (!storage::load_conversation_rows(fresh, p.h.vault)) return {};
    return std::move(fresh.rows);
  }

  // Both applications tick until B's socket has no datagram waiting.
  bool drained() {
    const int fd = bs_network->socket.get();
    return tick_until({&a, &b}, [&] { return queued_bytes(fd) == 0; });
  }

  // Records in the log but the two lines of each transfer B registered: a
  // contact's announcements that B takes are its own traffic, written each.
  static std::size_t records() {
    logging::flush_log();
    return static_cast<std::size_t>(std::ranges::count_if(logging::read_log_texts(), [](const std::string& t) {
      return !t.starts_with("PT: SPEC accepted") && !t.starts_with("PT: Received SPEC");
    }));
  }

  Peer a, b;
  const primitives::Ed25519KeyPair flooder = primitives::Ed25519KeyPair::from_seed(filled(0x7C));
  std::shared_ptr<BsNetwork> bs_network = std::make_shared<BsNetwork>();
};

TEST_F(ProgramUnderFlood, AFriendsMessageSentDuringTheFloodsArrivesOnceAndTheLogAndTransfersStayWithinTheirCaps) {
  ASSERT_TRUE(bs_network->socket);
  ASSERT_TRUE(base::testing::eventually([&] { return bs_network->held() != nullptr; }));
  const std::string bs_init = "port " + std::to_string(b.app->peer_port) + ",";
  auto bs_init_logged = [&] {
    return std::ranges::any_of(log_lines_starting("INIT:"), [&](const std::string& l) {
      return l.find(bs_init) != std::string::npos;
    });
  };
  ASSERT_TRUE(bs_init_logged());
  const std::size_t records_before = records();

  // Ten idle TCP connections, two from each of five addresses, for B's eight slots.
  IdleConnections idle;
  for (std::uint8_t host = 2; host <= 6; ++host) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(idle.open(network::IpAddr::v4({127, 0, 0, host}), bs_port()));
  }
  auto sockets = FloodSockets::open(network::IpAddr::v4({127, 0, 0, 1}), kSourcePorts);
  ASSERT_TRUE(sockets) << sockets.error();
  FloodDatagrams datagrams(clock, flooder);

  const auto flood_start = clock.monotonic_now();
  std::size_t sent = 0;
  // Halfway, A's user writes a short message (one datagram) and a long one (a
  // transfer of several packets, announced like the contact's).
  std::int64_t stamp = 0;
  std::int64_t long_stamp = 0;
  std::string long_text = "long:";
  while (long_text.size() < 6000) long_text += " and still " + std::to_string(long_text.size());
  for (std::uint32_t n = 0; n < kPerKind; n += kRoundsPerBatch) {
    if (n >= kPerKind / 2 && stamp == 0) {
      stamp = ui::message_stamp();
      write(a, stamp, "through the flood");
      long_stamp = stamp + 1000;
      write(a, long_stamp, long_text);
    }
    for (std::uint32_t i = n; i < n + kRoundsPerBatch; ++i) {
      for (FloodKind kind : kFloodKinds) sent += sockets->send(datagrams.make(kind, i), bs_port()) ? 1 : 0;
    }
    ASSERT_TRUE(drained()) << "B's network thread stopped taking datagrams after " << sent;
  }
  ASSERT_GE(sent, kPerKind * kFloodKinds.size() * 9 / 10);

  // B answered the strangers' Reflects, but at most at the rate one source may have.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic_now() - flood_start).count();
  const auto answers = std::ranges::count_if(sockets->take_received(), [](const base::Bytes& d) {
    auto m = network::wire::from_qxd_bytes(d);
    return m && std::holds_alternative<network::wire::ReflectResp>(*m);
  });
  EXPECT_GE(answers, 1);
  EXPECT_LE(answers, static_cast<std::ptrdiff_t>(network::status::kReflectsPerSource * (1 + seconds)));

  // B holds the contact's announcements up to the per-key cap and no more.
  b.app->tick(b.ctx);
  const auto [held, held_by_flooder] = bs_network->held()->with([&](network::pt::PtState& s) {
    return std::pair{s.inbound.size(), s.inbound.held_for(flooder.public_key())};
  });
  EXPECT_EQ(held_by_flooder, network::pt::kMaxInboundPerKey);
  EXPECT_LE(held, network::pt::kMaxInboundTransfers);

  ASSERT_TRUE(tick_until({&a, &b}, [&] { return delivered(a, stamp) && delivered(a, long_stamp); }))
      << "B holds " << rows_with(b, "through the flood") << " and " << rows_with(b, long_text) << " rows of A's messages";
  EXPECT_EQ(rows_with(b, "through the flood"), 1u);
  EXPECT_EQ(rows_with(b, long_text), 1u);
  ASSERT_TRUE(base::testing::eventually([&] {
    const auto stored = stored_rows(b);
    return std::ranges::count(stored, std::string("through the flood"), &conversation::MessageRow::content) == 1 &&
           std::ranges::count(stored, long_text, &conversation::MessageRow::content) == 1;
  }));

  // Each refusal is written once per kind and source, not once per datagram.
  const std::size_t written = records() - records_before;
  EXPECT_LE(written, 200u) << "the flood of " << sent << " datagrams wrote " << written << " records";
  EXPECT_TRUE(bs_init_logged()) << "the run's start is gone from the log";
  EXPECT_LE(logging::log_size(), logging::LogSink::kTrimAbove);

  // B ends every idle connection itself: none holds a slot for good.
  EXPECT_TRUE(base::testing::eventually([&] { return idle.closed_by_peer() == idle.size(); }));
}

}  // namespace program_flood
}  // namespace qorvat::testing
