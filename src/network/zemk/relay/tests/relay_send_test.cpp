// relay_send against the in-process service: refusals made before anything is
// sent, the request it signs, each kind of reply, and signing that runs on the
// blocking pool while the caller's runtime goes on.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/zemk/relay/http_reasons.hpp"
#include "qorvat/network/zemk/relay/relay_envelope.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/header.hpp"
#include "qxd/signing.hpp"
#include "qxd/verified.hpp"
#include "zemk/testing/fake_relay.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::network::zemk {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using ::zemk::testing::FakeRelay;
using ::zemk::testing::FakeZemkService;

using Outcome = RelayOutcome;

wire::FrameSigner signer_of(std::uint8_t fill) {
  return wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(filled(fill)));
}

// A key set with post-quantum schemes whose Ed25519 egg is real and whose other
// eggs are filler of the right lengths; its signing waits while it is gated.
class GatedKeySet final : public qxd::DeviceKeys {
 public:
  explicit GatedKeySet(std::uint8_t fill) : pair_(primitives::Ed25519KeyPair::from_seed(filled(fill))) {}

  bool has_post_quantum_keys() const override { return true; }
  std::array<std::uint8_t, 32> ed25519_public_key() const override { return pair_.public_key(); }
  std::vector<qxd::KeyBundleEntry> device_key_bundle() const override {
    const auto key = pair_.public_key();
    return {{0, base::Bytes(key.begin(), key.end())}, {1, base::Bytes(897, 1)}, {2, base::Bytes(32, 2)}};
  }
  qxd::EggList sign_ed25519_egg(base::ByteView message) const override {
    const auto sig = pair_.sign(message);
    return {qxd::Egg{0, base::Bytes(sig.begin(), sig.end())}};
  }
  qxd::EggList sign_with_device_keys(base::ByteView message, std::uint16_t mask) const override {
    {
      std::unique_lock lock(mu_);
      signing_ = true;
      cv_.notify_all();
      cv_.wait_for(lock, 20s, [&] { return !gated_; });
    }
    qxd::EggList eggs = sign_ed25519_egg(message);
    for (std::uint8_t scheme = 1; scheme < 3; ++scheme) {
      if (mask & (1u << scheme)) eggs.push_back(qxd::Egg{scheme, base::Bytes(qxd::egg_length_for_scheme[scheme], 0xAB)});
    }
    return eggs;
  }

  void gate() {
    std::lock_guard lock(mu_);
    gated_ = true;
  }
  void open() {
    std::lock_guard lock(mu_);
    gated_ = false;
    cv_.notify_all();
  }
  bool wait_signing(std::chrono::seconds limit) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return signing_; });
  }

 private:
  primitives::Ed25519KeyPair pair_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  mutable bool gated_ = false;
  mutable bool signing_ = false;
};

struct RelaySendTest : base::testing::SandboxTest {
  FakeZemkService service;
  FakeRelay relay{service};
  std::shared_ptr<LockedOutDevices> locked = std::make_shared<LockedOutDevices>();
  wire::FrameSigner keys = signer_of(0x11);
  Key32 friend_key = filled(0xA1);

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }

  RelayEndpoint endpoint() { return RelayEndpoint{service.endpoint(), locked}; }

  Outcome send(const Key32& to, base::Bytes frame, const RelayEndpoint& ep) {
    boost::asio::io_context io;
    auto done = boost::asio::co_spawn(io, relay_send(ep, {}, keys, to, std::move(frame)), boost::asio::use_future);
    io.run();
    return done.get();
  }
  Outcome send(const Key32& to, base::Bytes frame = {1, 2, 3}) { return send(to, std::move(frame), endpoint()); }

  // Answers every relay request with `reply`.
  void answer(service_client::HttpReply reply) {
    service.on("relay", [reply](FakeZemkService&, const ::zemk::testing::ServiceRequest&) { return reply; });
  }
  service_client::HttpReply ack_with(std::optional<qxd::QxdType> reach) {
    qxd::QxdSection s("relay_ack");
    if (reach) s.add_value("reach", *reach);
    return service.reply(std::move(s));
  }
};

TEST_F(RelaySendTest, AFrameForThisDeviceItselfIsRefusedWithoutARequest) {
  EXPECT_EQ(send(keys.public_key), relay_failure(std::string(kRelayOwnDevice)));
  EXPECT_EQ(service.count("relay"), 0u);
}

TEST_F(RelaySendTest, ALockedOutDeviceIsRefusedUntilTheListIsReplacedWithoutIt) {
  set_locked_out_devices(*locked, {filled(0x01), friend_key});
  EXPECT_EQ(send(friend_key), relay_failure(std::string(kRelayLockedOut)));
  EXPECT_EQ(service.count("relay"), 0u);
  set_locked_out_devices(*locked, {filled(0x01)});
  EXPECT_EQ(send(friend_key), relay_offline()) << "no pipe: the service drops it";
  EXPECT_EQ(service.count("relay"), 1u);
}

TEST_F(RelaySendTest, TheRequestIsASignedRelayDocumentAddressedToTheRecipient) {
  const base::Bytes frame = {0x52, 9, 8, 7};
  (void)send(friend_key, frame);
  const auto got = service.received("relay");
  ASSERT_EQ(got.size(), 1u);
  const auto& r = got[0];
  EXPECT_EQ(r.signer, keys.public_key) << "the signature verified for our key";
  EXPECT_EQ(r.header.version, 9u);
  ASSERT_EQ(r.section.fields.size(), 2u);
  EXPECT_EQ(r.section.fields[0].name, "recipient");
  EXPECT_EQ(r.section.fields[0].values.at(0).kind(), qxd::Kind::kx);
  EXPECT_EQ(r.section.fields[0].values.at(0).as_bytes32().value(), friend_key);
  EXPECT_EQ(r.section.fields[1].name, "payload");
  const auto* wrapped = r.section.fields[1].values.at(0).get_if<qxd::Wrapped>();
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->algorithm, 'r');
  EXPECT_EQ(wrapped->bytes, frame);
  // The service hands these very bytes to the pipe, which takes the frame back out.
  const auto envelope = open_relay_envelope(r.bytes);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->sender, keys.public_key);
  EXPECT_EQ(envelope->inner, frame);
  EXPECT_EQ(relay_egg_mask(keys), 1u) << "the Ed25519 egg alone without the key set";
}

TEST_F(RelaySendTest, EachReplyGivesItsOutcome) {
  struct Case {
    const char* name;
    std::function<service_client::HttpReply()> reply;
    Outcome want;
    std::vector<std::string> lines;
  };
  const std::string delivered = "RELAY: delivered for a1a1a1a1... (3 bytes)";
  const std::string dropped = "RELAY: DROPPED — recipient's pipe is closed, no mailbox to hold it for a1a1a1a1... (3 bytes)";
  const std::vector<Case> cases = {
      {"reach 0", [&] { return ack_with(qxd::QxdType::u3(0)); }, relay_offline(), {dropped}},
      {"reach 1", [&] { return ack_with(qxd::QxdType::u3(1)); }, Outcome{}, {delivered}},
      {"reach 7", [&] { return ack_with(qxd::QxdType::u6(7)); }, Outcome{}, {delivered}},
      {"reach as text", [&] { return ack_with(qxd::QxdType::x("0")); }, Outcome{}, {delivered}},
      {"no reach", [&] { return ack_with(std::nullopt); }, Outcome{}, {delivered}},
      // An answer that says nothing about the frame is no delivery.
      {"empty 200", [] { return service_client::HttpReply{{}, 200}; }, relay_failure(std::string(kRelayUnreadable)), {}},
      {"a page", [] { return service_client::HttpReply{base::testing::text("<html>ok</html>"), 200}; },
       relay_failure(std::string(kRelayUnreadable)), {}},
      {"another section", [&] { return service.reply(qxd::QxdSection("pong")); },
       relay_failure(std::string(kRelayUnreadable)), {}},
      // Signed well, but not by the service this endpoint pins.
      {"an ack from another signer",
       [] {
         FakeZemkService stranger(0x77);
         qxd::QxdSection s("relay_ack");
         s.add_value("reach", qxd::QxdType::u3(1));
         return stranger.reply(std::move(s));
       },
       relay_failure(std::string(kRelayUnreadable)), {}},
      {"503 bare", [] { return service_client::HttpReply{{}, 503}; },
       relay_failure(std::string("Relay failed (transport 503 Service Unavailable)")), {}},
      {"599 bare", [] { return service_client::HttpReply{{}, 599}; },
       relay_failure(std::string("Relay failed (transport <unknown status code>)")), {}},
      {"refusal without detail", [&] { return service.refuse("locked"); },
       relay_failure(std::string("Relay failed (locked): ")), {}},
      {"refusal with detail", [&] { return service.refuse("bad_request", "no payload"); },
       relay_failure(std::string("Relay failed (bad_request): no payload")), {}},
      {"refusal with 200", [&] { return service.refuse("locked", "x", 200); },
       relay_failure(std::string("Relay failed (locked): x")), {}},
      // The service's own words that the recipient has no pipe are the discard's kind.
      {"refusal saying the recipient is offline", [&] { return service.refuse("gone", "recipient offline"); },
       std::unexpected(RelayError{RelayError::Kind::offline, "Relay failed (gone): recipient offline"}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    answer(c.reply());
    EXPECT_EQ(send(friend_key), c.want);
    EXPECT_EQ(logging::read_log_texts(), c.lines);
  }
}

TEST_F(RelaySendTest, TransportAndClientFailuresAreNamed) {
  service.inject(FakeZemkService::Fault::connect, "relay");
  EXPECT_EQ(send(friend_key), relay_failure(std::string("Failed to send relay: refused")));
  RelayEndpoint ep = endpoint();
  ep.service.async_for_call = []() -> std::expected<std::unique_ptr<service_client::AsyncZemkTransport>, std::string> {
    return std::unexpected(std::string("no TLS"));
  };
  EXPECT_EQ(send(friend_key, {1}, ep), relay_failure(std::string("Failed to create client: no TLS")));
}

TEST_F(RelaySendTest, ReasonPhrasesComeFromOurOwnTable) {
  EXPECT_EQ(http_status_text(503), "503 Service Unavailable");
  EXPECT_EQ(http_status_text(404), "404 Not Found");
  EXPECT_EQ(http_status_text(418), "418 I'm a teapot");
  EXPECT_EQ(http_status_text(511), "511 Network Authentication Required");
  EXPECT_EQ(http_status_text(100), "100 Continue");
  EXPECT_EQ(http_status_text(299), "<unknown status code>");
  EXPECT_EQ(http_status_text(0), "<unknown status code>");
}

TEST_F(RelaySendTest, WithTheWholeKeySetEverySchemeSignsOnTheBlockingPoolWhileTheRuntimeGoesOn) {
  auto set = std::make_shared<GatedKeySet>(0x11);
  keys.keys = set;
  EXPECT_EQ(relay_egg_mask(keys), 7u) << "Ed25519, Falcon-512 and the hash-based scheme";
  set->gate();

  boost::asio::io_context io;
  boost::asio::thread_pool pool(1);
  // A datagram waits on the same runtime as the relay send.
  boost::asio::ip::udp::socket rx(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  boost::asio::ip::udp::socket tx(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  std::promise<void> datagram_read;
  std::array<std::uint8_t, 16> buf{};
  rx.async_receive(boost::asio::buffer(buf), [&](boost::system::error_code, std::size_t) { datagram_read.set_value(); });
  auto sent = boost::asio::co_spawn(io, relay_send(endpoint(), pool.get_executor(), keys, friend_key, {4, 5, 6}),
                                    boost::asio::use_future);
  std::thread runtime([&] {
    auto guard = boost::asio::make_work_guard(io);
    io.run_for(30s);
  });
  ASSERT_TRUE(set->wait_signing(20s)) << "the request is being signed";
  const std::uint8_t ping[1] = {0x52};
  tx.send_to(boost::asio::buffer(ping), rx.local_endpoint());
  const bool read_while_signing = datagram_read.get_future().wait_for(20s) == std::future_status::ready;
  set->open();
  const bool relay_done = sent.wait_for(20s) == std::future_status::ready;
  io.stop();
  runtime.join();
  pool.join();
  EXPECT_TRUE(read_while_signing) << "the runtime read the datagram while the signature was being made";
  ASSERT_TRUE(relay_done);
  EXPECT_EQ(sent.get(), relay_offline());
  const auto got = service.received("relay");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].signer, keys.public_key);
  auto header = qxd::parse_verified_header(got[0].bytes);
  ASSERT_TRUE(header);
  ASSERT_TRUE(header->signature);
  const auto list = header->signature->bytes_payload();
  ASSERT_TRUE(list);
  auto eggs = qxd::parse_egg_list(*list);
  ASSERT_TRUE(eggs);
  std::vector<std::uint8_t> schemes;
  for (const auto& e : *eggs) schemes.push_back(e.scheme);
  EXPECT_EQ(schemes, (std::vector<std::uint8_t>{0, 1, 2}));
}

}  // namespace
}  // namespace qorvat::network::zemk
