// The blocking and async clients against an HTTPS front on the loopback
// interface, with certificates the test makes: no outside network.

#include <gtest/gtest.h>

#include <mutex>

#include "base/testing/bytes.hpp"
#include "service_client/async_call.hpp"
#include "service_client/https_client.hpp"
#include "service_client/service_clients.hpp"
#include "service_client/testing/https_front.hpp"

namespace service_client {
namespace {

using testing::HttpsFront;
using testing::TestCa;

// The exact texts a failed call must give: a refused connection, an expired time-out, and the
// catch-all that also covers a rejected certificate and an oversized body.
constexpr const char* kNoConnection = "No connection to ZEMK";
constexpr const char* kTimedOut = "ZEMK didn't answer in time (reach ZEMK)";
constexpr const char* kCouldNot = "Couldn't reach ZEMK";

// Answers every request with `reply` and keeps what it was sent.
class ScriptedService final : public ZemkTransport {
 public:
  PostResult post(base::ByteView body, std::chrono::milliseconds) override {
    // Tests take the same lock before they read `seen`, as the front may still be running then.
    // `reply` has no such cover, so a test that changes it does so before it starts a front.
    std::lock_guard lock(mu);
    seen.emplace_back(body.begin(), body.end());
    return reply;
  }
  std::mutex mu;
  std::vector<base::Bytes> seen;
  HttpReply reply{base::testing::text("reply document"), 200};
};

// Most tests loop over both kinds, so the two clients are held to the same results and the same
// error texts.
enum class Kind { blocking, async };
const char* name(Kind k) { return k == Kind::blocking ? "blocking" : "async"; }

// One request on the shared client of `kind`.
std::expected<HttpReply, std::string> call(ServiceClients& clients, Kind kind, const base::Bytes& doc) {
  const ZemkEndpoint endpoint = clients.endpoint();
  if (kind == Kind::blocking) return zemk_request(endpoint, doc);
  // block_on runs the awaitable to its end, so an async call returns a plain result just as the
  // blocking one does.
  return clients.process_runtime().block_on(zemk_async_request(endpoint, doc));
}

// One request on a client built for it.
std::expected<HttpReply, std::string> call_per_call_client(ServiceClients& clients, Kind kind, const base::Bytes& doc) {
  if (kind == Kind::blocking) {
    // The client is kept in a local until the reply is in, because the builder is handed a
    // reference to it.
    auto client = clients.blocking_client();
    if (!client) return std::unexpected(client.error());
    auto reply = zemk_post(zemk_request_builder(**client, kBlobCallTimeout), doc).send();
    // zemk_post yields a transport failure rather than a text, so it is worded here to compare
    // equal to what call() returns.
    if (!reply) return std::unexpected(describe_zemk_error(reply.error()));
    return std::move(*reply);
  }
  auto client = clients.async_client();
  if (!client) return std::unexpected(client.error());
  auto reply = clients.process_runtime().block_on(
      send_async(zemk_async_post(zemk_async_request_builder(**client, kAsyncCallTimeout), doc)));
  if (!reply) return std::unexpected(describe_zemk_error(reply.error()));
  return std::move(*reply);
}

// Certificates are made once for the suite and shared, while googletest builds a new fixture
// object for each test, so `service_` starts with an empty `seen` and the default reply every
// time.
class HttpsClients : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca_ = new TestCa("Qorvat test CA");
    other_ca_ = new TestCa("Another test CA");
    certificate_ = new testing::ServerCertificate(ca_->issue({"DNS:localhost", "IP:127.0.0.1"}));
  }
  static void TearDownTestSuite() {
    delete certificate_;
    delete other_ca_;
    delete ca_;
  }

  // A generous time-out, so a loaded machine never turns a good exchange into a
  // timed-out one; the tests of time-outs give a short one.
  ServiceConfig config_for(const HttpsFront& front, const std::string& host = "127.0.0.1",
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    ServiceConfig config;
    config.base_url = front.url(host);
    // Trusts `ca_` alone; a certificate from `other_ca_` must therefore fail.
    config.ca_pem = ca_->certificate_pem();
    // Both time-outs get the same value, so one table of cases can drive either kind.
    config.blocking_timeout = timeout;
    config.async_timeout = timeout;
    return config;
  }

  static TestCa* ca_;
  static TestCa* other_ca_;
  static testing::ServerCertificate* certificate_;
  ScriptedService service_;
  const base::Bytes doc_ = base::testing::text("request document");
};
TestCa* HttpsClients::ca_ = nullptr;
TestCa* HttpsClients::other_ca_ = nullptr;
testing::ServerCertificate* HttpsClients::certificate_ = nullptr;

TEST_F(HttpsClients, SharedClientsReuseOneConnection) {
  for (Kind kind : {Kind::blocking, Kind::async}) {
    // A new front for each kind keeps the count of accepted connections apart. `service_` is
    // shared by both rounds, so `seen` grows and the check below looks at its last entry.
    HttpsFront front(service_, *certificate_);
    ServiceClients clients(config_for(front));
    for (int i = 0; i < 2; ++i) {
      auto reply = call(clients, kind, doc_);
      ASSERT_TRUE(reply) << name(kind) << ": " << reply.error();
      EXPECT_EQ(reply->status, 200);
      EXPECT_EQ(reply->body, service_.reply.body);
    }
    // Two calls and one accept: the second call went out on the connection the first one left
    // open.
    EXPECT_EQ(front.accepts(), 1u) << name(kind);
    std::lock_guard lock(service_.mu);
    EXPECT_EQ(service_.seen.back(), doc_);
  }
}

TEST_F(HttpsClients, ClientsBuiltPerCallEachMakeTheirOwnConnection) {
  for (Kind kind : {Kind::blocking, Kind::async}) {
    HttpsFront front(service_, *certificate_);
    ServiceClients clients(config_for(front));
    for (int i = 0; i < 2; ++i) {
      auto reply = call_per_call_client(clients, kind, doc_);
      ASSERT_TRUE(reply) << name(kind) << ": " << reply.error();
      EXPECT_EQ(reply->body, service_.reply.body);
    }
    // The same two calls as in the shared case, but with a client each, so the front accepts
    // twice.
    EXPECT_EQ(front.accepts(), 2u) << name(kind);
  }
}

TEST_F(HttpsClients, HostNamesGoOutBySniAndMustMatchTheCertificate) {
  // Signed by the trusted authority but for a name no client asks for, so the name check is the
  // one thing that can refuse it.
  const auto elsewhere = ca_->issue({"DNS:zemk.invalid"});
  for (Kind kind : {Kind::blocking, Kind::async}) {
    HttpsFront front(service_, *certificate_);
    // Connects by name instead of address; the certificate's DNS entry has to match here, not its
    // IP entry.
    ServiceClients by_name(config_for(front, "localhost"));
    auto reply = call(by_name, kind, doc_);
    EXPECT_TRUE(reply) << name(kind) << ": " << reply.error();

    HttpsFront wrong_name(service_, elsewhere);
    ServiceClients clients(config_for(wrong_name));
    EXPECT_EQ(call(clients, kind, doc_).error(), kCouldNot) << name(kind);
  }
}

TEST_F(HttpsClients, FailuresReadAsTheirCause) {
  // A refused connection fails at once, however long the time-out: the generous one keeps a
  // starved machine from turning it into a time-out. A silent server and a body that trickles
  // in for longer than the short time-out can only end in one, however slow the machine.
  struct Case {
    const char* what;
    HttpsFront::Mode mode;
    std::chrono::milliseconds timeout;
    const char* want;
  };
  const Case cases[] = {
      {"closed port", HttpsFront::Mode::refuse, std::chrono::seconds(10), kNoConnection},
      {"silent server", HttpsFront::Mode::silent, std::chrono::milliseconds(200), kTimedOut},
      {"slow body", HttpsFront::Mode::slow_body, std::chrono::milliseconds(200), kTimedOut},
  };
  for (const Case& c : cases) {
    for (Kind kind : {Kind::blocking, Kind::async}) {
      // The front misbehaves as the case's mode says, and a new one is made for each kind so
      // neither round inherits the other's connections.
      HttpsFront front(service_, *certificate_, c.mode);
      ServiceClients clients(config_for(front, "127.0.0.1", c.timeout));
      auto reply = call(clients, kind, doc_);
      ASSERT_FALSE(reply) << c.what << ", " << name(kind);
      EXPECT_EQ(reply.error(), c.want) << c.what << ", " << name(kind);
    }
  }
}

TEST_F(HttpsClients, ACertificateFromAnotherAuthorityIsRefused) {
  // Carries the right names, so the refusal can come only from the unknown authority.
  const auto foreign = other_ca_->issue({"DNS:localhost", "IP:127.0.0.1"});
  for (Kind kind : {Kind::blocking, Kind::async}) {
    HttpsFront front(service_, foreign);
    ServiceClients clients(config_for(front));
    EXPECT_EQ(call(clients, kind, doc_).error(), kCouldNot) << name(kind);
    // The service never saw the request.
    std::lock_guard lock(service_.mu);
    EXPECT_TRUE(service_.seen.empty());
  }
}

TEST_F(HttpsClients, ABodyPastTheCapFails) {
  // The cap is inclusive: a body of 4096 bytes fails with a cap of 4095 and passes with one of
  // 4096. The reply is set before either front starts.
  service_.reply.body.assign(4096, 0x42);
  for (Kind kind : {Kind::blocking, Kind::async}) {
    HttpsFront front(service_, *certificate_);
    ServiceConfig config = config_for(front);
    config.max_reply_bytes = 4095;
    ServiceClients clients(config);
    EXPECT_EQ(call(clients, kind, doc_).error(), kCouldNot) << name(kind);
    config.max_reply_bytes = 4096;
    // A second set of clients is built for the raised cap, against the same front, so the cap is
    // the one difference between the failure and the success.
    ServiceClients roomy(config);
    auto reply = call(roomy, kind, doc_);
    ASSERT_TRUE(reply) << name(kind) << ": " << reply.error();
    EXPECT_EQ(reply->body.size(), 4096u);
  }
}

// A new user's program: nothing configured, nothing listening.
TEST(ShippedService, CallsFailAtOnceWithNoConnection) {
  // Built without a config, so it must fall back to the shipped URL and signing key. The calls
  // below depend on that address having no listener on the machine running the test.
  ServiceClients clients;
  EXPECT_EQ(clients.config().base_url, kShippedZemkUrl);
  EXPECT_EQ(clients.config().signing_key, kShippedZemkSigningKey);
  const base::Bytes doc = base::testing::text("document");
  for (Kind kind : {Kind::blocking, Kind::async}) {
    EXPECT_EQ(call(clients, kind, doc).error(), kNoConnection) << name(kind);
    EXPECT_EQ(call_per_call_client(clients, kind, doc).error(), kNoConnection) << name(kind);
  }
}

TEST(HttpsUrl, BaseUrlsAreAHostAndPortAlone) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    const char* port;
    bool ip;
  };
  const Case cases[] = {
      {"https://127.0.0.1:1", true, "127.0.0.1", "1", true},
      {"https://zemk.example/", true, "zemk.example", "443", false},
      {"https://[::1]:8443", true, "::1", "8443", true},
      {"http://zemk.example", false, "", "", false},
      {"https://zemk.example/path", false, "", "", false},
      {"https://zemk.example:0", false, "", "", false},
      {"https://zemk.example:70000", false, "", "", false},
      {"https://user@zemk.example", false, "", "", false},
      {"https://", false, "", "", false},
  };
  for (const Case& c : cases) {
    auto t = parse_https_url(c.url);
    ASSERT_EQ(t.has_value(), c.ok) << c.url;
    // The assertion above has already matched the outcome to `ok`, so an empty result here is an
    // expected refusal with no parts to compare.
    if (!t) continue;
    EXPECT_EQ(t->host, c.host) << c.url;
    EXPECT_EQ(t->port, c.port) << c.url;
    EXPECT_EQ(t->ip_literal, c.ip) << c.url;
  }
}

}  // namespace
}  // namespace service_client
