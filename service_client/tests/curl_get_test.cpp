// GET of a path on the service's host through the libcurl clients, against a
// plain HTTP server on the loopback interface.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/loopback_http.hpp"
#include "service_client/curl_transport.hpp"

namespace service_client {
namespace {

TEST(ServiceUrlForPath, ThePathReplacesAnyPathOfTheBaseUrl) {
  // Scheme, host and port are kept, with the brackets of an IPv6 address, while path and query go.
  // The last case has a query but no path, so the cut can't rely on finding a slash after the
  // host.
  const std::pair<const char*, const char*> cases[] = {
      {"https://127.0.0.1:1", "https://127.0.0.1:1/status"},
      {"https://zemk.example/", "https://zemk.example/status"},
      {"http://127.0.0.1:8080/zemk", "http://127.0.0.1:8080/status"},
      {"https://[::1]:8443/a/b?q=1", "https://[::1]:8443/status"},
      {"https://zemk.example?x", "https://zemk.example/status"},
  };
  for (const auto& [base_url, want] : cases) EXPECT_EQ(service_url_for_path(base_url, "/status"), want) << base_url;
}

TEST(CurlGet, BothClientsGetThePathOnTheServicesHost) {
  // One scripted answer for each client; the different statuses show which client got which.
  base::testing::LoopbackHttpServer server({{204, base::Bytes{}}, {200, base::testing::text("up")}});
  ServiceConfig config;
  // The base URL has a path of its own, so the request line checked below also proves that
  // "/status" replaced it.
  config.base_url = server.url("/zemk");
  auto own = make_curl_transport(config);
  ASSERT_TRUE(own.has_value()) << own.error();
  auto first = (*own)->get("/status", std::chrono::seconds(5));
  auto shared = make_shared_curl_client(config);
  auto second = shared->get("/status", std::chrono::seconds(5));
  ASSERT_TRUE(first.has_value()) << first.error().detail;
  ASSERT_TRUE(second.has_value()) << second.error().detail;
  EXPECT_EQ(first->status, 204);
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(second->body, base::testing::text("up"));
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& request : seen) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(request.head.rfind("GET /status HTTP/1.1\r\n", 0), 0u) << request.head;
    EXPECT_TRUE(request.body.empty());
  }
}

TEST(CurlGet, AClosedPortIsNoConnection) {
  // Making the client succeeds even with nothing listening, since the failure belongs to the get()
  // that connects.
  auto client = make_curl_transport(std::string("http://127.0.0.1:1"));
  ASSERT_TRUE(client.has_value());
  const auto got = (*client)->get("/status", std::chrono::seconds(5));
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().cause, TransportCause::connect);
}

}  // namespace
}  // namespace service_client
