#include "qorvat/network/tcp/tcp_receiver.hpp"

#include <unistd.h>

#include <optional>
#include <string>

#include "../../wire/tests/wire_fixture.hpp"
#include "base/channel.hpp"
#include "base/encoding.hpp"
#include "base/testing/open_sockets.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/tcp/listener.hpp"
#include "qorvat/network/tcp/tcp_send.hpp"
#include "qorvat/network/udp/memory_socket.hpp"
#include "qxd/value.hpp"
#include "tcp_fixture.hpp"

namespace qorvat::network::tcp::testing {
namespace {

namespace wt = wire::testing;
using boost::asio::ip::tcp;
using qxd::QxdType;

// A blocking client socket on loopback: connects, writes what it is given, and
// closes when told (or when it goes).
class RawClient {
 public:
  explicit RawClient(const SocketAddr& to, std::uint8_t source = 1) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{};  // 127.0.0.`source`: loopback has a source address per test peer
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + source);
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) ADD_FAILURE() << "bind";
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(to.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "connect";
  }
  void write(base::ByteView b) {
    if (::write(fd_.get(), b.data(), b.size()) != static_cast<ssize_t>(b.size())) ADD_FAILURE() << "write";
  }
  void close() { fd_.reset(); }

 private:
  base::UniqueFd fd_;
};

// The first bytes of a document: magic, z, y, b and then `fourth`, padded to `n`.
base::Bytes prefix_with(const QxdType& fourth, std::size_t n = kTcpPrefix) {
  base::Bytes b(qxd::qxd_magic, qxd::qxd_magic + 4);
  for (const QxdType& v : {QxdType::z(9), QxdType::y(9), QxdType::b(60), fourth}) v.encode_into(b);
  b.resize(std::max(n, b.size()), 0);
  return b;
}

struct TcpReceiverTest : TcpTest {
  std::shared_ptr<status::ContactKeys> contacts = std::make_shared<status::ContactKeys>();
  std::shared_ptr<status::FrameGuard> guard = std::make_shared<status::FrameGuard>();
  std::optional<base::Receiver<status::StatusUpdate>> events;
  status::StatusSender sender;
  std::shared_ptr<TcpReceiver> receiver;

  void SetUp() override {
    TcpTest::SetUp();
    contacts->replace({wt::sender_key().public_key()});
    clock.set_wall(wt::frames_written_at());  // the frames' own time
    auto [tx, rx] = base::channel<status::StatusUpdate>();
    events.emplace(std::move(rx));
    sender.events.emplace(std::move(tx));
    auto listener = open_tcp_listener(io, 0);
    ASSERT_TRUE(listener) << listener.error().message();
    receiver = tcp_receiver_task(io, std::move(*listener), status::GateTables{contacts, nullptr, guard, nullptr}, sender, timers);
  }
  void TearDown() override {
    receiver->close();
    poll();
    TcpTest::TearDown();
  }
  // The receiver's port on 127.0.0.1 (it listens on every address).
  SocketAddr loopback() const { return SocketAddr::v4({127, 0, 0, 1}, receiver->local_addr().port); }
  std::vector<status::StatusUpdate> taken() {
    std::vector<status::StatusUpdate> out;
    while (auto e = events->try_recv()) out.push_back(std::move(*e));
    return out;
  }
  // Sends `doc` with the program's own send and runs the loop until the receiver
  // has finished with it (`others` connections stay open meanwhile).
  void send_and_wait(base::Bytes doc, std::size_t others = 0) {
    std::optional<std::expected<void, std::string>> sent;
    const std::uint64_t ended = receiver->connections_ended();
    tcp_send_with_timeout(io, timers, std::move(doc), loopback(),
                          [&](std::expected<void, std::string> r) { sent = std::move(r); });
    ASSERT_TRUE(run_until([&] {
      return sent.has_value() && receiver->open_connections() == others && receiver->connections_ended() > ended;
    }));
    ASSERT_TRUE(sent->has_value()) << sent->error();
  }
  // Lines after the connection line, the connection lines left out.
  std::vector<std::string> lines_after_connect() {
    std::vector<std::string> out;
    for (auto& l : logged()) {
      if (!l.starts_with("Status: TCP connection from") && !l.starts_with("Status: TCP receiver task started")) {
        out.push_back(std::move(l));
      }
    }
    return out;
  }
};

TEST_F(TcpReceiverTest, AContactsClosingFramePostsItsEventWithTheConnectionsAddress) {
  send_and_wait(wt::clutch_complete_doc(wt::sender_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2), wt::filled(3)));
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  const auto& e = std::get<status::ClutchCompleteReceived>(got[0]);
  EXPECT_EQ(e.tok, wt::filled(1));
  EXPECT_EQ(e.eggs_proof, wt::filled(2));
  EXPECT_EQ(e.hp, wt::filled(3));
  EXPECT_EQ(e.signer, wt::sender_key().public_key());
  EXPECT_EQ(e.from.normalized().ip, IpAddr::v4({127, 0, 0, 1}));  // as accepted: IPv4-mapped on a dual-stack port
  EXPECT_EQ(count_logged("Status: TCP connection from " + e.from.to_text()), 1u);
  const auto lines = lines_after_connect();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Status: Received ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" bytes via TCP from " + e.from.to_text())) << lines[0];
  EXPECT_EQ(lines[1], "Status: Received ClutchComplete via TCP (QXD verified)");
}

TEST_F(TcpReceiverTest, DocumentsThatAreNotTakenSayWhy) {
  const base::Bytes complete = wt::clutch_complete_doc(wt::sender_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2),
                                                       wt::filled(3));
  base::Bytes not_magic = complete;
  not_magic[0] = 0x53;
  const std::string other8 = base::to_hex(base::ByteView(wt::other_key().public_key().data(), 8));
  struct Case {
    const char* what;
    base::Bytes bytes;
    std::string line;
  };
  const Case cases[] = {
      {"63 bytes, then the close", base::Bytes(complete.begin(), complete.begin() + 63),
       "Status: TCP recv error: End of file"},
      {"another magic", not_magic, "Status: TCP recv error: Invalid QXD magic number"},
      {"another value where the length belongs", prefix_with(QxdType::u(5)),
       "Status: TCP recv error: TCP recv: Expected L for file length, got "},
      {"a declared length one past 64 MiB", prefix_with(QxdType::l(kMaxTcpDocument + 1)),
       "Status: TCP recv error: QXD file too large: 67108865 bytes"},
      {"a signed frame that is no ceremony frame",
       wt::signed_frame("hist_req", {{"tok", {wt::tok()}}, {"before", {wt::e6(5)}}, {"limit", {QxdType::u(9)}},
                                     {"rid", {wt::hb(8)}}}),
       "Status: Failed to parse TCP QXD as CLUTCH message"},
      {"a ceremony frame signed outside the contacts",
       wt::clutch_complete_doc(wt::other_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2), wt::filled(3)),
       "TCP: CLUTCH message REJECTED before parse - sender not in contacts (pubkey: " + other8 + ")"},
  };
  for (const auto& c : cases) {
    timers.advance(std::chrono::minutes(1));  // each case's lines are the first of their minute
    logging::clear_log();
    RawClient client(loopback());
    client.write(c.bytes);
    client.close();
    ASSERT_TRUE(run_until([&] { return count_logged(c.line) == 1; }, std::chrono::seconds(10))) << c.what;
    EXPECT_TRUE(run_until([&] { return receiver->open_connections() == 0; })) << c.what;
    EXPECT_TRUE(taken().empty()) << c.what;
  }
}

TEST_F(TcpReceiverTest, ADocumentOfExactlySixtyFourMebibytesIsReadWhole) {
  base::Bytes doc = prefix_with(QxdType::l(kMaxTcpDocument));
  doc.resize(kMaxTcpDocument, 0xA5);
  send_and_wait(std::move(doc));
  const auto lines = lines_after_connect();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Status: Received 67108864 bytes via TCP from ")) << lines[0];
  EXPECT_EQ(lines[1], "Status: Failed to parse TCP QXD as CLUTCH message");
}

// A peer that declares the largest document and then says nothing holds only
// its own connection: no 64 MiB buffer, the next connection and the UDP
// receive task on the same loop go on, and its deadline ends it.
TEST_F(TcpReceiverTest, ASilentPeerHoldsNeitherMemoryNorTheOtherConnectionsNorUdp) {
  auto udp = std::make_shared<udp::MemorySocket>(io, SocketAddr::v4({127, 0, 0, 1}, 4383));
  status::StatusChecker udp_state;
  udp_state.socket = udp;
  udp_state.status = sender;
  udp_state.clock = &clock;
  udp_state.local_ip = std::make_shared<FixedLocalIp>();
  udp_state.contact_pubkeys->replace({wt::sender_key().public_key()});
  udp_state.siblings->replace({wt::sender_key().public_key()});  // a chain_sync is a sibling's
  auto udp_task = status::UdpReceiveTask::spawn(io, udp_state, 7);

  RawClient silent(loopback());
  silent.write(prefix_with(QxdType::l(kMaxTcpDocument)));
  ASSERT_TRUE(run_until([&] { return receiver->open_connections() == 1 && count_logged("TCP connection from") == 1; }));
  poll();
  EXPECT_LT(receiver->held_bytes(), std::size_t{1} << 20);

  send_and_wait(wt::clutch_complete_doc(wt::sender_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2), wt::filled(3)), 1);
  auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<status::ClutchCompleteReceived>(got[0]));

  const base::Bytes frame = wt::signed_frame("chain_sync", {{"tok", {wt::tok()}}, {"ek", {QxdType::u(2)}},
                                                            {"data", {wt::bytes_value({4})}}});
  udp->deliver(frame, SocketAddr::v4({10, 0, 0, 5}, 4383));
  ASSERT_TRUE(run_until([&] {
    got = taken();
    return !got.empty();
  }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<status::ChainSyncReceived>(got[0]));

  EXPECT_EQ(receiver->open_connections(), 1u);
  timers.advance(tcp_document_deadline(kMaxTcpDocument) - std::chrono::milliseconds(1));
  poll();
  EXPECT_EQ(receiver->open_connections(), 1u);
  timers.advance(std::chrono::milliseconds(1));
  poll();
  EXPECT_EQ(receiver->open_connections(), 0u);
  EXPECT_EQ(count_logged("Status: TCP recv error: no whole document within 517 s"), 1u);
}

// A program the process starts (an update) inherits none of the listener, a
// send's socket or an accepted connection.
TEST_F(TcpReceiverTest, TheListenerASendAndAnAcceptedConnectionAreClosedOnExec) {
  std::optional<std::expected<void, std::string>> sent;
  tcp_send_with_timeout(io, timers, prefix_with(QxdType::l(kMaxTcpDocument)), loopback(),
                        [&](std::expected<void, std::string> r) { sent = std::move(r); });
  EXPECT_EQ(base::testing::inheritable_sockets(), std::vector<int>()) << "the listener and the send's socket";
  ASSERT_TRUE(run_until([&] {
    return sent.has_value() && receiver->open_connections() == 0 && count_logged("TCP connection from") == 1;
  }));
  RawClient held(loopback());  // stays connected
  held.write(prefix_with(QxdType::l(kMaxTcpDocument)));
  ASSERT_TRUE(run_until([&] { return receiver->open_connections() == 1; }));
  EXPECT_EQ(base::testing::inheritable_sockets(), std::vector<int>()) << "the accepted connection";
}

TEST_F(TcpReceiverTest, ANinthConnectionIsRefusedWhileEightAreRead) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (std::size_t i = 0; i < kMaxTcpConnections; ++i) {
    clients.push_back(std::make_unique<RawClient>(loopback(), static_cast<std::uint8_t>(2 + i)));
  }
  ASSERT_TRUE(run_until([&] { return receiver->open_connections() == kMaxTcpConnections; }));
  RawClient ninth(loopback(), 20);  // a new source, but nobody has been idle a second
  ASSERT_TRUE(run_until([&] { return count_logged("connections are being read") == 1; }));
  EXPECT_EQ(receiver->open_connections(), kMaxTcpConnections);
  clients.clear();  // closed before 64 bytes: each ends with a recv error
  ASSERT_TRUE(run_until([&] { return receiver->open_connections() == 0; }));
  EXPECT_EQ(count_logged("Status: TCP recv error: End of file"), kMaxTcpConnections);
}

TEST_F(TcpReceiverTest, AConnectionWithoutItsFirstBytesEndsAfterTheShortDeadline) {
  RawClient quiet(loopback(), 2);
  base::Bytes part = prefix_with(QxdType::l(kMaxTcpDocument));
  part.resize(kTcpPrefix - 1);
  quiet.write(part);  // one byte short of the frame's start
  ASSERT_TRUE(run_until([&] { return receiver->open_connections() == 1; }));
  timers.advance(kTcpFirstBytesDeadline - std::chrono::milliseconds(1));
  poll();
  EXPECT_EQ(receiver->open_connections(), 1u);
  timers.advance(std::chrono::milliseconds(1));
  poll();
  EXPECT_EQ(receiver->open_connections(), 0u);
  EXPECT_EQ(count_logged("Status: TCP recv error: no frame start within 5 s"), 1u);
}

// Eight idle connections renewed from a few addresses cannot keep a friend out:
// one address holds at most two slots, and a new source takes the slot of the
// connection idle longest.
TEST_F(TcpReceiverTest, IdleConnectionsFromFewAddressesLeaveAFriendASlot) {
  const base::Bytes held = prefix_with(QxdType::l(kMaxTcpDocument));
  std::vector<std::unique_ptr<RawClient>> hogs;
  for (std::uint8_t i = 0; i < 3; ++i) {  // a third from one address is refused
    hogs.push_back(std::make_unique<RawClient>(loopback(), 2));
    hogs.back()->write(held);
  }
  ASSERT_TRUE(run_until([&] { return count_logged("2 connections from its address are being read") == 1; }));
  EXPECT_EQ(receiver->open_connections(), kMaxTcpConnectionsPerSource);
  for (std::uint8_t i = 3; hogs.size() < kMaxTcpConnections + 1; ++i) {
    hogs.push_back(std::make_unique<RawClient>(loopback(), i));
    hogs.back()->write(held);
    ASSERT_TRUE(run_until([&] { return receiver->open_connections() == std::min(hogs.size() - 1, kMaxTcpConnections); }));
  }
  timers.advance(kTcpIdleBeforeDisplaced);
  poll();
  EXPECT_EQ(receiver->open_connections(), kMaxTcpConnections);

  // The friend's frame arrives from an address with no connection.
  RawClient friend_peer(loopback(), 40);
  friend_peer.write(wt::clutch_complete_doc(wt::sender_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2), wt::filled(3)));
  std::vector<status::StatusUpdate> got;
  ASSERT_TRUE(run_until([&] {
    for (auto& e : taken()) got.push_back(std::move(e));
    return !got.empty();
  }));
  EXPECT_TRUE(std::holds_alternative<status::ClutchCompleteReceived>(got[0]));
  EXPECT_EQ(count_logged("gives its slot to"), 1u);
  EXPECT_EQ(count_logged("Status: TCP recv error: displaced while idle"), 1u);
  EXPECT_EQ(receiver->open_connections(), kMaxTcpConnections - 1);
}

// Connections that each cost the sender a handshake and 64 bytes write one line
// of each kind per address a minute, then one line with the count; a friend's
// frame sent after the flood still arrives and is logged.
TEST_F(TcpReceiverTest, AFloodOfBadConnectionsWritesEachKindOfLineOncePerAddressAMinute) {
  const base::Bytes garbage(kTcpPrefix, 0x20);
  constexpr std::uint64_t kFlood = 200;
  for (std::uint64_t i = 0; i < kFlood; ++i) {
    RawClient flood(loopback(), 2);
    flood.write(garbage);
    flood.close();
    ASSERT_TRUE(run_until([&] { return receiver->connections_ended() == i + 1; })) << i;
  }
  EXPECT_EQ(count_logged("Status: TCP connection from"), 1u);
  EXPECT_EQ(count_logged("Status: TCP recv error: Invalid QXD magic number"), 1u);
  EXPECT_LE(logged().size(), 3u);  // the start, one connection line, one error

  send_and_wait(wt::clutch_complete_doc(wt::sender_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2), wt::filled(3)));
  const auto got = taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<status::ClutchCompleteReceived>(got[0]));
  EXPECT_EQ(count_logged("Status: Received ClutchComplete via TCP (QXD verified)"), 1u);

  timers.advance(std::chrono::minutes(1));
  RawClient later(loopback(), 2);
  later.write(garbage);
  later.close();
  ASSERT_TRUE(run_until([&] { return receiver->connections_ended() == kFlood + 2; }));
  EXPECT_EQ(count_logged("Status: TCP recv error … and " + std::to_string(kFlood - 1) + " more from 127.0.0.2 in the last minute"),
            1u);
  EXPECT_EQ(count_logged("Status: TCP recv error: Invalid QXD magic number"), 2u);
}

}  // namespace
}  // namespace qorvat::network::tcp::testing
