// The upload through libcurl against a small HTTP server on the loopback
// interface: the real transport, no outside network.

#include <gtest/gtest.h>

#include "base/testing/loopback_http.hpp"
#include "qorvat/diagnostics/diagnostics_upload.hpp"
#include "qxd/orven_time.hpp"
#include "upload_testing.hpp"

namespace qorvat::diagnostics {
namespace {

using namespace qorvat::testing;

using base::testing::SeenRequest;

// Takes the threaded path: a refusal carrying a server time, then a success, with the re-anchored
// stamp read back from the bytes the server received.
TEST(DiagnosticsLoopback, UploadRetriesOnceAfterAStampRefusal) {
  base::ManualClock clock;
  network::TimeBase time_base(clock);
  // Seven seconds ahead of the manual clock, so the corrected stamp can be told from the first
  // one.
  const std::int64_t server_now = qxd::OrvenTime::now(clock) + 7 * qxd::OrvenTime::ticks_per_second;
  const base::Bytes refusal = error_reply("stale", "server_now=" + std::to_string(server_now));
  // Replies are played in order. The empty second body is no refusal document, so its status 200
  // decides.
  base::testing::LoopbackHttpServer server({{401, refusal}, {200, base::Bytes{}}});
  auto [tx, rx] = base::channel<DiagnosticOutcome>();
  DiagnosticUpload up(std::move(tx));
  up.signer = make_signer(0x19);
  up.log_seed = base::Secret<32>();
  DiagnosticUploadEnv env = diagnostic_upload_env(server.url("/zemk"));
  env.time_base = &time_base;
  env.clock = &clock;
  const base::Bytes log(64 * 1024, 0x6C);
  env.read_log = [log] { return std::optional<base::Bytes>(log); };
  // Joining first means the outcome has been sent before try_recv looks, and that the thread is
  // done with the local clock and time base.
  spawn_diagnostic_upload(std::move(up), std::move(env)).join();
  const auto outcome = rx.try_recv();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(*outcome) << outcome->error();
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 2u);
  auto stamp_of = [](const SeenRequest& r) {
    const auto section = first_section(r.body);
    const auto* v = field_value(section, "timestamp");
    // A missing timestamp reads as 0, which fails the comparison with server_now.
    return v ? qxd::OrvenTime::from_value(*v)->as_e6() : 0;
  };
  // Exact equality holds because the manual clock stands still: the elapsed time is 0 ticks and
  // nothing is added to server_now.
  EXPECT_EQ(stamp_of(seen[1]), server_now);
  EXPECT_NE(stamp_of(seen[0]), stamp_of(seen[1]));
  // No note was given, so the retry carries the five standing fields and no sixth.
  EXPECT_EQ(first_section(seen[1].body).fields.size(), 5u);
}

TEST(DiagnosticsLoopback, RequestsArriveAsPostedDocuments) {
  base::ManualClock clock;
  network::TimeBase time_base(clock);
  base::testing::LoopbackHttpServer server({{503, base::Bytes{}}});
  auto [tx, rx] = base::channel<DiagnosticOutcome>();
  DiagnosticUpload up(std::move(tx));
  up.signer = make_signer(0x19);
  DiagnosticUploadEnv env = diagnostic_upload_env(server.url("/zemk"));
  env.time_base = &time_base;
  env.clock = &clock;
  env.read_log = [] { return std::optional<base::Bytes>(base::Bytes(100, 1)); };
  // Called directly, so the outcome is already waiting when this returns.
  submit_diagnostic_log(std::move(up), std::move(env));
  const auto outcome = rx.try_recv();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error(), "Server error: transport 503");
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(seen[0].head.rfind("POST /zemk HTTP/1.1", 0), 0u) << seen[0].head;
  EXPECT_NE(seen[0].head.find("Content-Type: application/octet-stream"), std::string::npos);
  EXPECT_EQ(first_section(seen[0].body).name, "log_put");
  EXPECT_TRUE(seen[0].sockets_close_on_exec);
}

}  // namespace
}  // namespace qorvat::diagnostics
