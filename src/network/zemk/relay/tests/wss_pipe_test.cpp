// The relay pipe's secure WebSocket against the fake service's HTTPS front over
// loopback TLS (CA made here): the login proof, a relayed envelope arriving on
// the recipient's pipe, pings, and the server's close.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/network/zemk/relay/relay_envelope.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"
#include "qorvat/network/zemk/relay/wss_pipe.hpp"
#include "service_client/pipe_login.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "service_client/tls_connect.hpp"
#include "zemk/testing/fake_relay.hpp"

namespace qorvat::network::zemk {
namespace {

using namespace std::chrono_literals;
using base::testing::eventually;
using base::testing::filled;
using ::zemk::testing::FakeRelay;
using ::zemk::testing::FakeZemkService;

constexpr auto kBound = 20s;

// The future's value, or nothing once the bound passed.
template <class T>
std::optional<T> take(std::future<T>& f) {
  if (f.wait_for(kBound) != std::future_status::ready) return std::nullopt;
  return f.get();
}

struct WssPipeTest : base::testing::SandboxTest {
  service_client::testing::TestCa ca{"relay test CA"};
  FakeZemkService service;
  FakeRelay relay{service};
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"}),
                                            service_client::testing::HttpsFront::Mode::serve, relay.pipe_endpoint()};
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{io.get_executor()};
  std::thread runtime{[this] { io.run(); }};
  primitives::Ed25519KeyPair alice = primitives::Ed25519KeyPair::from_seed(filled(0xA1));
  primitives::Ed25519KeyPair bob = primitives::Ed25519KeyPair::from_seed(filled(0xB2));

  ~WssPipeTest() override {
    work.reset();
    io.stop();
    runtime.join();
  }

  service_client::ServiceConfig config() const {
    service_client::ServiceConfig c;
    c.base_url = front.url();
    c.ca_pem = ca.certificate_pem();
    return c;
  }

  std::shared_ptr<PipeConnection> open_pipe(const primitives::Ed25519KeyPair& key) {
    auto connector = make_wss_pipe_connector(io, config(), key);
    EXPECT_TRUE(connector) << connector.error();
    if (!connector) return nullptr;
    std::promise<std::expected<std::shared_ptr<PipeConnection>, std::string>> done;
    auto got = done.get_future();
    (*connector)->connect([&done](auto r) { done.set_value(std::move(r)); });
    auto r = take(got);
    EXPECT_TRUE(r && *r) << (r ? r->error() : "no answer in time");
    return r && *r ? **r : nullptr;
  }

  std::optional<PipeItem> read(PipeConnection& c) {
    std::promise<PipeItem> done;
    auto got = done.get_future();
    boost::asio::post(io, [&] { c.read([&done](PipeItem item) { done.set_value(std::move(item)); }); });
    return take(got);
  }

  RelayOutcome relay_from(const primitives::Ed25519KeyPair& from, const Key32& to, base::Bytes frame) {
    const wire::FrameSigner keys = wire::frame_signer_of(from);
    boost::asio::io_context caller;
    auto sent = boost::asio::co_spawn(caller, relay_send(RelayEndpoint{service.endpoint(), nullptr}, {}, keys, to,
                                                         std::move(frame)),
                                      boost::asio::use_future);
    caller.run();
    return sent.get();
  }

  // A WebSocket handshake for `target` as any client could send it; true when the service accepted it.
  bool handshake(const std::string& target) {
    auto attempt = [&]() -> boost::asio::awaitable<bool> {
      boost::asio::ssl::context tls(boost::asio::ssl::context::tls_client);
      if (!service_client::configure_client_tls(tls, config())) co_return false;
      auto where = service_client::parse_https_url(front.url());
      auto stream = co_await service_client::open_tls_connection(tls, *where, std::chrono::steady_clock::now() + kBound);
      if (!stream) co_return false;
      boost::beast::websocket::stream<service_client::TlsStream&> ws(**stream);
      auto [ec] = co_await ws.async_handshake("127.0.0.1", target,
                                              boost::asio::as_tuple(boost::asio::use_awaitable));
      co_return !ec;
    };
    auto accepted = boost::asio::co_spawn(io, attempt(), boost::asio::use_future);
    return take(accepted).value_or(false);
  }

  static std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
};

TEST_F(WssPipeTest, ARelayedFrameArrivesOnTheRecipientsPipeAsTheSignedEnvelope) {
  auto pipe = open_pipe(bob);
  ASSERT_TRUE(pipe);
  ASSERT_TRUE(eventually([&] { return relay.pipe_open(bob.public_key()); }));
  const base::Bytes frame = {0x52, 0x44, 0x01};
  EXPECT_TRUE(relay_from(alice, bob.public_key(), frame));
  auto item = read(*pipe);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->kind, PipeItem::Kind::binary) << item->error;
  auto envelope = open_relay_envelope(item->bytes);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->sender, alice.public_key());
  EXPECT_EQ(envelope->inner, frame);

  std::promise<std::expected<void, std::string>> pinged;
  auto ping_done = pinged.get_future();
  boost::asio::post(io, [&] { pipe->ping([&](auto r) { pinged.set_value(std::move(r)); }); });
  auto ping = take(ping_done);
  ASSERT_TRUE(ping);
  EXPECT_TRUE(*ping) << ping->error();
  boost::asio::post(io, [&] { pipe->close(); });
  EXPECT_TRUE(eventually([&] { return !relay.pipe_open(bob.public_key()); })) << "the service sees the pipe go";
  EXPECT_EQ(relay_from(alice, bob.public_key(), frame), relay_offline());
}

TEST_F(WssPipeTest, ClosingWhileAReadAndAPingAreInFlightIsSafeFromAnyThread) {
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto pipe = open_pipe(bob);
    ASSERT_TRUE(pipe);
    std::promise<PipeItem> read_done;
    std::promise<std::expected<void, std::string>> ping_done;
    std::promise<void> started;
    auto item = read_done.get_future();
    auto pinged = ping_done.get_future();
    auto in_flight = started.get_future();
    boost::asio::post(io, [&, pipe] {
      pipe->read([&](PipeItem i) { read_done.set_value(std::move(i)); });
      pipe->ping([&](auto r) { ping_done.set_value(std::move(r)); });
      // Every other round the close is asked for on the pipe's own thread, between the two.
      if (round % 2 == 1) pipe->close();
      started.set_value();
    });
    ASSERT_EQ(in_flight.wait_for(kBound), std::future_status::ready);
    pipe->close();  // from this thread, while the read and the ping may still run
    pipe->close();  // a second close does nothing
    pipe.reset();   // the last handle outside the pipe's own operations
    auto read = take(item);
    ASSERT_TRUE(read) << "the read never ended";
    EXPECT_NE(read->kind, PipeItem::Kind::binary);
    ASSERT_TRUE(take(pinged)) << "the ping never ended";
  }
  // The service counts a pipe once its side of the handshake has resumed, which may come after
  // our side closed it: wait for every pipe to be counted, then for the last to be gone.
  EXPECT_TRUE(eventually([&] { return relay.pipes_opened() == static_cast<std::size_t>(kRounds); }))
      << relay.pipes_opened() << " of " << kRounds << " pipes seen by the service";
  EXPECT_TRUE(eventually([&] { return !relay.pipe_open(bob.public_key()); })) << "the service sees the pipes go";
}

TEST_F(WssPipeTest, APipeForAnotherDevicesKeyNeedsThatDevicesFreshProof) {
  const auto login = service_client::sign_pipe_login(bob, now_seconds());
  auto forged = service_client::sign_pipe_login(alice, now_seconds());
  forged.device = bob.public_key();
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"the key alone", "/pipe?dev=" + base::to_hex(bob.public_key())},
      {"signed by another key", service_client::pipe_target(forged)},
      {"stale", service_client::pipe_target(service_client::sign_pipe_login(bob, now_seconds() - 700))},
      {"from the future", service_client::pipe_target(service_client::sign_pipe_login(bob, now_seconds() + 700))},
      {"another path", "/pipes" + service_client::pipe_target(login).substr(5)},
  };
  for (const auto& [name, target] : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(handshake(target));
  }
  EXPECT_EQ(relay.logins_refused(), refused.size());
  EXPECT_FALSE(relay.pipe_open(bob.public_key()));
  EXPECT_EQ(relay_from(alice, bob.public_key(), {1}), relay_offline())
      << "nobody took bob's frames";
  EXPECT_EQ(relay.pipes_opened(), 0u);
  EXPECT_TRUE(handshake(service_client::pipe_target(login))) << "the same handshake with bob's proof";
  EXPECT_TRUE(eventually([&] { return relay.pipes_opened() == 1; }));
}

TEST_F(WssPipeTest, TheServersCloseReachesTheReader) {
  relay.set_pipe_mode(FakeRelay::PipeMode::close);
  auto pipe = open_pipe(bob);
  ASSERT_TRUE(pipe);
  auto item = read(*pipe);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->kind, PipeItem::Kind::close);
}

TEST_F(WssPipeTest, AConnectionToAServerWithoutTheTrustedCertificateFails) {
  service_client::testing::TestCa other("other CA");
  service_client::ServiceConfig c = config();
  c.ca_pem = other.certificate_pem();
  auto connector = make_wss_pipe_connector(io, c, bob);
  ASSERT_TRUE(connector);
  std::promise<std::expected<std::shared_ptr<PipeConnection>, std::string>> done;
  auto got = done.get_future();
  (*connector)->connect([&done](auto r) { done.set_value(std::move(r)); });
  auto r = take(got);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_FALSE(relay.pipe_open(bob.public_key()));
}

TEST(PipeLogin, TheTargetReadsBackAndItsProofHoldsForSixHundredSeconds) {
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(0x33));
  const auto login = service_client::sign_pipe_login(key, 1'000'000);
  const std::string target = service_client::pipe_target(login);
  EXPECT_TRUE(target.starts_with("/pipe?dev=" + base::to_hex(key.public_key()) + "&ts=1000000&sig="));
  EXPECT_EQ(service_client::parse_pipe_target(target), login);
  EXPECT_EQ(service_client::parse_pipe_target(target + "&extra=1"), login) << "unknown keys are ignored";
  EXPECT_FALSE(service_client::parse_pipe_target("/pipe?dev=" + base::to_hex(key.public_key())));
  EXPECT_TRUE(service_client::pipe_login_valid(login, 1'000'599));
  EXPECT_FALSE(service_client::pipe_login_valid(login, 1'000'600));
  EXPECT_TRUE(service_client::pipe_login_valid(login, 999'401));
  EXPECT_FALSE(service_client::pipe_login_valid(login, 999'400));
  auto changed = login;
  changed.stamp += 1;
  EXPECT_FALSE(service_client::pipe_login_valid(changed, 1'000'001)) << "the stamp is signed";
}

TEST_F(WssPipeTest, AMessageDeclaringManyBytesGrowsTheBufferOnlyWithTheBytesThatArrive) {
  // An empty non-final binary frame, then a final continuation declaring 64 MiB,
  // of which 100 KiB come.
  base::Bytes raw = {0x02, 0x00, 0x80, 0x7F, 0, 0, 0, 0, 0x04, 0, 0, 0};
  raw.resize(raw.size() + 100 * 1024, 0x5A);
  relay.set_pipe_mode(FakeRelay::PipeMode::raw);
  relay.set_pipe_raw(raw);
  auto pipe = open_pipe(bob);
  ASSERT_TRUE(pipe);
  boost::asio::post(io, [pipe] { pipe->read([](PipeItem) {}); });
  ASSERT_TRUE(eventually([&] { return pipe->read_capacity() >= 100 * 1024; }));
  EXPECT_LE(pipe->read_capacity(), std::size_t{1} << 20);
  boost::asio::post(io, [pipe] { pipe->close(); });
}

}  // namespace
}  // namespace qorvat::network::zemk
