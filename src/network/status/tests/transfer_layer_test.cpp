// Two devices on loopback, each with its receive task and transfer layer, each
// the other's contact: large frames travel as transfers and arrive as events.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"
#include "qorvat/network/status/transfer_layer.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

using qxd::QxdType;

struct Device {
  std::shared_ptr<udp::AsioUdpSocket> udp;
  std::shared_ptr<pt::testing::LossySocket> lossy;
  std::shared_ptr<pt::SharedPtState> pt;
  StatusChecker state;
  std::optional<base::Receiver<StatusUpdate>> events;
  std::shared_ptr<UdpReceiveTask> task;
  std::uint64_t data_in = 0;   // DATA datagrams that reached it while a transfer was open
  std::uint64_t acks_out = 0;  // acknowledgements of DATA it sent
  std::uint64_t failed_out = 0;  // pt_done with ok = 0 it sent

  SocketAddr address() const { return udp->local_addr(); }
  std::vector<StatusUpdate> taken() {
    std::vector<StatusUpdate> out;
    while (auto e = events->try_recv()) out.push_back(std::move(*e));
    return out;
  }
};

bool is_failed_done(base::ByteView d) {
  auto header = qxd::QxdHeader::parse(d);
  if (!header) return false;
  auto m = pt::find_pt_control(*header);
  return m && m->kind == pt::ControlKind::done && !m->values.empty() && m->values[0].try_u64().value_or(1) == 0;
}

bool is_data_ack(base::ByteView d) {
  auto header = qxd::QxdHeader::parse(d);
  if (!header) return false;
  auto m = pt::find_pt_control(*header);
  return m && m->kind == pt::ControlKind::ack && m->values.size() >= 2 &&
         m->values[1].try_u64().value_or(0) != pt::kSpecIndex;
}

struct TransferLayerTest : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  Device a, b;

  void open(Device& d, const primitives::Ed25519KeyPair& keys, const Key32& contact, std::uint64_t seed) {
    auto bound = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(bound);
    d.udp = std::move(*bound);
    d.lossy = std::make_shared<pt::testing::LossySocket>(*d.udp, seed);
    d.pt = std::make_shared<pt::SharedPtState>(keys, clock, [x = seed]() mutable { return x += 0x9E3779B97F4A7C15ull; });
    auto [tx, rx] = base::channel<StatusUpdate>();
    d.events.emplace(std::move(rx));
    d.state.status = StatusSender{std::move(tx), nullptr};
    d.state.socket = d.lossy;
    d.state.clock = &clock;
    d.state.local_ip = std::make_shared<FixedLocalIp>();
    d.state.contact_pubkeys->replace({contact});
    d.state.transfer = std::make_shared<PtTransferLayer>(d.pt, d.state.socket, d.state.gate_tables(), d.state.status);
    d.lossy->incoming.drop_if = [&d](base::ByteView bytes, const SocketAddr&) {
      // Late repeats of a finished transfer find nothing to acknowledge.
      const bool open = !d.pt->with([](pt::PtState& s) { return s.inbound.empty(); });
      if (open && !bytes.empty() && pt::is_stream_letter(bytes[0])) ++d.data_in;
      return false;
    };
    d.lossy->outgoing.drop_if = [&d](base::ByteView bytes, const SocketAddr&) {
      if (is_data_ack(bytes)) ++d.acks_out;
      if (is_failed_done(bytes)) ++d.failed_out;
      return false;
    };
    d.task = UdpReceiveTask::spawn(io, d.state, seed);
  }

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    clock.set_wall(wt::frames_written_at());  // the frames' own time
    open(a, wt::sender_key(), wt::other_key().public_key(), 11);
    open(b, wt::other_key(), wt::sender_key().public_key(), 22);
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // a sends `payload` to b as the command loop would: the first datagram now,
  // the rest as answers come and as the timer pass asks.
  void send(const base::Bytes& payload) {
    const base::Bytes first = a.pt->with([&](pt::PtState& s) {
      return pt::pt_send_or_queue(s, b.address(), std::nullopt, payload, wt::other_key().public_key());
    });
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(a.lossy->send_to(first, b.address()));
  }
  // Runs both devices until `done`, at most `steps` rounds; between rounds the
  // held datagrams go out and, when the round found nothing to do, the clock
  // moves on for the timer pass: a slow machine then cannot make a time-out
  // fire while datagrams are still waiting to be read.
  bool run(const std::function<bool()>& done, int steps = 400) {
    for (int i = 0; i < steps; ++i) {
      io.restart();
      std::size_t handled = io.run_for(std::chrono::milliseconds(2));
      io.restart();
      handled += io.poll();
      if (done()) return true;
      a.lossy->flush();
      b.lossy->flush();
      if (handled == 0) clock.advance(std::chrono::milliseconds(50));
      for (auto& action : a.pt->with([](pt::PtState& s) { return pt::pt_outbound_tick(s); })) {
        (void)udp::udp_send_to(*a.lossy, action.datagram, action.destination);
      }
    }
    return false;
  }
  std::size_t count_logged(std::string_view needle) {
    logging::flush_log();
    const auto lines = logging::read_log_texts();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
  }
};

TEST_F(TransferLayerTest, AHistoryPageArrivesReorderedAndRepeatedAndIsPostedOnce) {
  a.lossy->outgoing.reorder = 0.3;
  a.lossy->outgoing.duplicate = 0.3;
  base::Bytes data(5000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const base::Bytes page = wt::signed_frame(
      "hist_page", {{"tok", {wt::tok(4)}}, {"rid", {wt::hb(5)}}, {"data", {wt::bytes_value(data)}}});
  send(page);
  std::vector<StatusUpdate> got;
  ASSERT_TRUE(run([&] {
    for (auto& e : b.taken()) got.push_back(std::move(e));
    return !got.empty() && count_logged("PT: → " + b.address().to_text() + " OK") == 1;
  }));
  run([] { return false; }, 5);  // nothing more arrives
  // What reached b before the last round is answered, however slowly the rounds ran.
  ASSERT_TRUE(run([&] { return b.acks_out == b.data_in; }));
  for (auto& e : b.taken()) got.push_back(std::move(e));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<HistoryPageReceived>(got[0]),
            (HistoryPageReceived{std::nullopt, std::nullopt, data, a.address(), filled(4), filled(5),
                                 wt::sender_key().public_key()}));
  EXPECT_GT(a.lossy->sent_counts.duplicated, 0u);
  EXPECT_GT(a.lossy->sent_counts.reordered, 0u);
  EXPECT_EQ(b.acks_out, b.data_in);  // every DATA datagram, repeats included, answered on its own
  EXPECT_GT(b.data_in, pt::packet_count(page.size()));
  EXPECT_EQ(count_logged("PT: ← " + a.address().to_text() + " OK | "), 1u);
  EXPECT_EQ(count_logged("PT: Transfer verified successfully"), 1u);
}

TEST_F(TransferLayerTest, BytesThatDoNotHashToTheAnnouncementAreAnsweredNotOkAndNeverPosted) {
  const base::Bytes page = wt::signed_frame("hist_page", {{"tok", {wt::tok(4)}}, {"rid", {wt::hb(5)}},
                                                          {"data", {wt::bytes_value(base::Bytes(3000, 7))}}});
  send(page);
  // The sender's copy changes after its announcement went out.
  a.pt->with([](pt::PtState& s) { s.outbound.front().payload[100] ^= 1; });
  ASSERT_TRUE(run([&] { return b.failed_out == 1 && count_logged("PT: Transfer FAILED from") == 1; }));
  EXPECT_EQ(count_logged("PT: Hash mismatch - expected "), 1u);
  // A later DATA datagram of that stream is answered not ok again.
  const auto [letter, token] =
      a.pt->with([](pt::PtState& s) { return std::pair{s.outbound.front().letter, s.outbound.front().token}; });
  ASSERT_TRUE(a.lossy->send_to(pt::build_data_packet(base::Bytes(10, 1), 0, letter, token), b.address()));
  ASSERT_TRUE(run([&] { return b.failed_out == 2; }));
  EXPECT_TRUE(b.taken().empty());
}

}  // namespace
}  // namespace qorvat::network::status::testing
