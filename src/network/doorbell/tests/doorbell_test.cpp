// Rings against the in-process discovery service, through libcurl against a
// plain HTTP server on the loopback interface, and against a closed port.

#include "qorvat/network/doorbell/doorbell.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/thread.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/loopback_http.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signatures.hpp"
#include "service_client/curl_transport.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::network {
namespace {

using base::testing::filled;
using zemk::testing::FakeZemkService;

// The ring and the expected public key are both derived from this fill, so the signature test can
// compute the device key independently.
constexpr std::uint8_t kSeedFill = 0x42;
// The first four bytes differ from the rest because the log shows only them, as "deadbeef".
const Key32 kTarget = {0xde, 0xad, 0xbe, 0xef, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                       7,    7,    7,    7,    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

// Built anew for each call, since ring_doorbell takes the ring over and wipes its secret.
DoorbellRing a_ring() {
  const auto seed = filled(kSeedFill);
  return DoorbellRing{base::Secret<32>(std::span<const std::uint8_t, 32>(seed)), kTarget};
}

qxd::QxdSection ring_ack(qxd::QxdType rung) {
  qxd::QxdSection s("ring_ack");
  s.add_value("rung", std::move(rung));
  return s;
}

// Takes raw bytes rather than checked text, so a case can put invalid UTF-8 into the reply.
qxd::QxdType rung_bytes(std::string_view bytes) {
  return qxd::QxdType::v(0x72, base::Bytes(bytes.begin(), bytes.end()));
}

struct DoorbellTest : base::testing::SandboxTest {
  // Lines left behind would be counted by a later test: some tests compare the whole log without
  // clearing it first.
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() {
    // Records may still be on their way to the log, so they are flushed before it is read.
    logging::flush_log();
    return logging::read_log_texts();
  }
  // The one line a ring wrote.
  std::string ring_line(const service_client::ZemkEndpoint& endpoint) {
    // Emptying the log first makes the count of one below mean this ring alone.
    logging::clear_log();
    clock.advance(std::chrono::seconds(1));  // a new document: the service takes each one once
    ring_doorbell(endpoint, a_ring(), clock);
    const auto lines = logged();
    EXPECT_EQ(lines.size(), 1u);
    // EXPECT_EQ does not stop the test, so an empty log has to be caught here before back() is
    // called.
    return lines.empty() ? std::string() : lines.back();
  }

  base::ManualClock clock;
  FakeZemkService service;
};

// Each row sets how the service answers and the exact line that must follow. The rows cover both
// outcomes, including replies that count as rung with "?" and the cutting of long texts.
TEST_F(DoorbellTest, TheServicesAnswerBecomesTheLogLine) {
  // An empty handler stands for the plain "ok" answer; a fault, when present, is injected on top
  // of it.
  struct Case {
    const char* what;
    FakeZemkService::Handler handler;
    std::optional<FakeZemkService::Fault> fault;
    std::string want;
  };
  const Case cases[] = {
      {"rung ok", [](FakeZemkService& s, const auto&) { return s.reply(ring_ack(rung_bytes("ok"))); }, {},
       "DOORBELL: rang deadbeef \u2014 ok"},
      {"unavailable", {}, FakeZemkService::Fault::unavailable, "DOORBELL: ring deadbeef failed: transport 503"},
      {"no ring_ack", [](FakeZemkService& s, const auto&) { return s.reply(qxd::QxdSection("ring_nack")); }, {},
       "DOORBELL: rang deadbeef \u2014 ?"},
      {"rung not UTF-8",
       [](FakeZemkService& s, const auto&) { return s.reply(ring_ack(rung_bytes("\xff\xfe"))); }, {},
       "DOORBELL: rang deadbeef \u2014 ?"},
      {"rung without raw bytes",
       [](FakeZemkService& s, const auto&) { return s.reply(ring_ack(qxd::QxdType::x("ok"))); }, {},
       "DOORBELL: rang deadbeef \u2014 ?"},
      {"rung without values",
       [](FakeZemkService& s, const auto&) {
         // Built by hand because the ring_ack helper adds a value, and this row needs the field
         // present with none.
         qxd::QxdSection ack("ring_ack");
         ack.add_field("rung", {});
         return s.reply(std::move(ack));
       },
       {}, "DOORBELL: rang deadbeef \u2014 ?"},
      {"error reply", [](FakeZemkService& s, const auto&) { return s.refuse("locked", "too many rings"); }, {},
       "DOORBELL: ring deadbeef failed: locked: too many rings"},
      {"error reply without detail", [](FakeZemkService& s, const auto&) { return s.refuse("not_found"); }, {},
       "DOORBELL: ring deadbeef failed: not_found: "},
      {"status outside 2xx with a readable body",
       [](FakeZemkService& s, const auto&) { return s.reply(ring_ack(rung_bytes("ok")), 300); }, {},
       "DOORBELL: ring deadbeef failed: transport 300"},
      {"a long rung",
       [](FakeZemkService& s, const auto&) {
         // The 255 letters and the two-byte é make 257 bytes, so a cut at 256 would fall inside
         // the é. The whole character is dropped instead, leaving 255 letters.
         return s.reply(ring_ack(rung_bytes(std::string(255, 'a') + "\u00e9" + std::string(100, 'b'))));
       },
       {}, "DOORBELL: rang deadbeef \u2014 " + std::string(255, 'a')},
      {"a long refusal",
       [](FakeZemkService& s, const auto&) { return s.refuse(std::string(300, 'r'), std::string(300, 'd')); }, {},
       "DOORBELL: ring deadbeef failed: " + std::string(256, 'r') + ": " + std::string(256, 'd')},
      {"a reply the service did not sign",
       [](FakeZemkService&, const auto&) {
         // The acknowledgement is well formed but comes from a second service with another key,
         // while the endpoint still names the first one's. The ring therefore logs "?" rather than
         // "ok".
         FakeZemkService other(0x11);
         return other.reply(ring_ack(rung_bytes("ok")));
       },
       {}, "DOORBELL: rang deadbeef \u2014 ?"},
  };
  for (const Case& c : cases) {
    // The handler is set again for every row, so no row inherits the answer of the one before.
    service.on("ring", c.handler ? c.handler : [](FakeZemkService& s, const auto&) {
      return s.reply(ring_ack(rung_bytes("ok")));
    });
    // The fault has to be used up by this row's ring, since the next row expects an ordinary
    // answer.
    if (c.fault) service.inject(*c.fault, "ring");
    EXPECT_EQ(ring_line(service.endpoint()), c.want) << c.what;
  }
}

// Checks the request as its receiver sees it: who signed the document, which fields it has in
// which order, and that the inner signature covers exactly the target and the timestamp sent with
// it.
TEST_F(DoorbellTest, TheRequestIsSignedByTheDeviceAndItsMessageCarriesTheTimestamp) {
  // Moves the clock well away from its start, so a timestamp left at the starting value would fail
  // the comparison below.
  clock.advance(std::chrono::hours(24 * 400));
  service.on("ring", [](FakeZemkService& s, const auto&) { return s.reply(ring_ack(rung_bytes("ok"))); });
  ring_doorbell(service.endpoint(), a_ring(), clock);
  const auto received = service.received("ring");
  // An assertion that stops the test, because the next line takes the first element.
  ASSERT_EQ(received.size(), 1u);
  const auto& request = received[0];
  const auto device = primitives::Ed25519KeyPair::from_seed(filled(kSeedFill));
  // The service only records a signer whose document signature verified.
  ASSERT_TRUE(request.signer.has_value());
  EXPECT_EQ(*request.signer, device.public_key());
  ASSERT_TRUE(qxd::verify_qxd_signature(request.bytes).value_or(false));

  const auto& fields = request.section.fields;
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "target");
  EXPECT_EQ(fields[1].name, "timestamp");
  EXPECT_EQ(fields[2].name, "signature");
  EXPECT_EQ(fields[0].values.at(0), qxd::QxdType::v(0x72, base::Bytes(kTarget.begin(), kTarget.end())));
  const auto stamp = qxd::OrvenTime::from_value(fields[1].values.at(0));
  ASSERT_TRUE(stamp.has_value());
  ASSERT_EQ(stamp->backing(), qxd::OrvenTime::Backing::e6);
  // The manual clock stands still unless advanced, so reading it after the ring gives the same
  // ticks the ring used.
  EXPECT_EQ(stamp->as_e6(), qxd::OrvenTime::now(clock));
  const auto& signature = fields[2].values.at(0);
  // The kind is settled before the checks below dereference the signature's raw bytes.
  ASSERT_EQ(signature.kind(), qxd::Kind::ge);

  // The message is rebuilt from the timestamp in the request, not from the clock, which proves
  // that the field alone is enough to verify the signature.
  const auto message = ring_message(kTarget, stamp->as_e6());
  EXPECT_TRUE(primitives::ed25519_verify(device.public_key(), message, *signature.crypto_bytes()));
  // Another tick count, or another target, is not what was signed.
  EXPECT_FALSE(primitives::ed25519_verify(device.public_key(), ring_message(kTarget, stamp->as_e6() + 1),
                                          *signature.crypto_bytes()));
  EXPECT_FALSE(primitives::ed25519_verify(device.public_key(), ring_message(filled(7), stamp->as_e6()),
                                          *signature.crypto_bytes()));
  const auto header = qxd::QxdHeader::parse(request.bytes);
  ASSERT_TRUE(header.has_value());
  ASSERT_TRUE(header->creation_time.has_value());
  // The builder reads the clock separately for the header; the two times agree here because the
  // manual clock did not move between the reads.
  EXPECT_EQ(header->creation_time->time()->as_e6(), stamp->as_e6());
}

TEST(RingMessage, IsFortyFourBytesWithTheTicksLittleEndian) {
  // Every tick byte is different, so a swapped or repeated byte would show: 0x0102030405060708
  // must come out as 8 down to 1.
  const auto m = ring_message(kTarget, 0x0102030405060708);
  const base::Bytes want = base::testing::cat({base::testing::text("ring"), base::Bytes(kTarget.begin(), kTarget.end()),
                                               {8, 7, 6, 5, 4, 3, 2, 1}});
  EXPECT_EQ(base::Bytes(m.begin(), m.end()), want);
  // A negative count keeps its two's complement form. The ticks start at 36, after the 4-byte tag
  // and the 32-byte target.
  const auto negative = ring_message(kTarget, -2);
  EXPECT_EQ(base::Bytes(negative.begin() + 36, negative.end()), base::Bytes({0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
}

// Replaces the transport three times: a real HTTP exchange, a connection that cannot be made, and
// a client that cannot be created. Each failure must carry the prefix of its own step.
TEST_F(DoorbellTest, RingsThroughLibcurlAndFailsToSendToAClosedPort) {
  // The server plays back one canned reply, prepared and signed by the fake service, which itself
  // is not asked.
  base::testing::LoopbackHttpServer server({{200, service.reply(ring_ack(rung_bytes("ok"))).body}});
  service_client::ZemkEndpoint endpoint;
  // This must be the key that signed the canned body, or the ring would log "?" instead of "ok".
  endpoint.service_key = service.service_key();
  const std::string url = server.url("/");
  endpoint.blocking_for_call = [url] { return service_client::make_curl_transport(url); };
  EXPECT_EQ(ring_line(endpoint), "DOORBELL: rang deadbeef \u2014 ok");
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 1u);
  // rfind with position 0 tests for a prefix: it yields 0 only when the request starts with this
  // line.
  EXPECT_EQ(seen[0].head.rfind("POST / HTTP/1.1\r\n", 0), 0u) << seen[0].head;
  EXPECT_TRUE(qxd::verify_qxd_signature(seen[0].body).value_or(false));

  endpoint.blocking_for_call = [] { return service_client::make_curl_transport(std::string("http://127.0.0.1:1")); };
  const std::string closed = ring_line(endpoint);
  // Only the prefix is fixed, since the rest is the transport's own error text; the next check
  // makes sure that text is not empty.
  EXPECT_EQ(closed.rfind("DOORBELL: ring deadbeef failed: send: ", 0), 0u) << closed;
  EXPECT_GT(closed.size(), std::string("DOORBELL: ring deadbeef failed: send: ").size());

  endpoint.blocking_for_call = [] {
    return std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string>(
        std::unexpected(std::string("no TLS library")));
  };
  EXPECT_EQ(ring_line(endpoint), "DOORBELL: ring deadbeef failed: client: no TLS library");
}

// The handler notes the name of the thread it is called on, which shows that the whole exchange,
// and not just its start, runs on the ring's thread.
TEST_F(DoorbellTest, RingsOnAThreadOfItsOwn) {
  std::string thread;
  service.on("ring", [&thread](FakeZemkService& s, const auto&) {
    thread = base::thread_name();
    return s.reply(ring_ack(rung_bytes("ok")));
  });
  // The join orders the handler's write before the reads below and ensures the log line has been
  // written. This ring uses the system clock, not the fixture's.
  spawn_ring_doorbell(service.endpoint(), a_ring()).join();
  EXPECT_EQ(thread, "doorbell");
  EXPECT_EQ(logged(), std::vector<std::string>{"DOORBELL: rang deadbeef \u2014 ok"});
}

// No handler is set, so the fake service answers by itself and records the target, which must
// arrive whole and not just as the four logged bytes.
TEST_F(DoorbellTest, TheServicesOwnRingAnswerKeepsTheTarget) {
  ring_doorbell(service.endpoint(), a_ring(), clock);
  EXPECT_EQ(logged(), std::vector<std::string>{"DOORBELL: rang deadbeef \u2014 ok"});
  EXPECT_EQ(service.rings(), std::vector<Key32>{kTarget});
}

}  // namespace
}  // namespace qorvat::network
