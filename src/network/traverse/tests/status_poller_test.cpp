// The connectivity poller against scripted status answers on a manual clock,
// and once through libcurl against a plain HTTP server on the loopback interface.

#include "qorvat/network/traverse/status_poller.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <mutex>
#include <random>

#include "base/testing/loopback_http.hpp"
#include "base/testing/sandbox.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "service_client/curl_transport.hpp"

namespace qorvat::network::traverse {
namespace {

using namespace std::chrono_literals;
using service_client::HttpReply;
using service_client::PostResult;
using service_client::TransportCause;
using service_client::TransportFailure;

// Answers GETs from a script and asks the poller to stop once it is spent.
class ScriptedStatus final : public service_client::ZemkTransport {
 public:
  // Copies of a stop_source share one state, so a request made through this copy reaches the token
  // given to the poller.
  ScriptedStatus(base::Clock& clock, std::stop_source stop, std::deque<PostResult> answers)
      : clock_(clock), stop_(std::move(stop)), answers_(std::move(answers)) {}

  PostResult post(base::ByteView, std::chrono::milliseconds) override {
    ADD_FAILURE() << "the poller only gets";
    return std::unexpected(TransportFailure{});
  }
  PostResult get(std::string_view path, std::chrono::milliseconds timeout) override {
    // When the poller runs on its own thread, the test reads these records under the same mutex.
    std::lock_guard lock(mu);
    paths.emplace_back(path);
    timeouts.push_back(timeout);
    times.push_back(clock_.monotonic_now());
    threads.push_back(base::thread_name());
    // A poll made after the script has run out gets a failure.
    PostResult answer = std::unexpected(TransportFailure{});
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
    // Requested while the last answer is being returned, so the poller still judges and reports
    // that answer, then leaves at its next wait.
    if (answers_.empty()) stop_.request_stop();
    return answer;
  }

  std::mutex mu;
  std::vector<std::string> paths;
  std::vector<std::chrono::milliseconds> timeouts;
  std::vector<base::Clock::Monotonic> times;
  std::vector<std::string> threads;

 private:
  base::Clock& clock_;
  std::stop_source stop_;
  std::deque<PostResult> answers_;
};

// The body stays empty because the poller looks only at the status.
PostResult status(std::uint16_t code) { return HttpReply{{}, code}; }
PostResult failure(TransportCause cause) { return std::unexpected(TransportFailure{cause, "scripted"}); }

struct StatusPollerTest : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() {
    logging::flush_log();
    return logging::read_log_texts();
  }

  // Runs the poller on this thread over `answers`; what reached the UI side.
  struct Run {
    std::vector<bool> flags;
    std::vector<std::uint32_t> codes;
    std::shared_ptr<ScriptedStatus> service;
  };
  // Runs the poller to the end of the script, then gathers what it sent. With `drop_receiver` the
  // channel has no reader from the start, and `flags` stays empty.
  Run run(std::deque<PostResult> answers, bool drop_receiver = false) {
    std::stop_source stop;
    auto service = std::make_shared<ScriptedStatus>(clock, stop, std::move(answers));
    auto [tx, rx] = base::channel<bool>();
    // Shared because the callback is moved into the poller and destroyed with its context; the
    // test keeps its own handle to the codes.
    auto codes = std::make_shared<std::vector<std::uint32_t>>();
    PollerContext ctx{std::move(tx),
                      std::make_shared<const std::function<void(std::uint32_t)>>(
                          [codes](std::uint32_t code) { codes->push_back(code); }),
                      [service]() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
                        // The poller destroys the client it owns on return. Giving it a forwarder
                        // leaves the recorder alive for the test to inspect.
                        return std::make_unique<Forward>(*service);
                      },
                      &clock, [this] { return next_draw(); }};
    if (drop_receiver) {
      // Moving the receiver into this local destroys it at the end of the block, before the first
      // poll.
      auto gone = std::move(rx);
    }
    status_poll_thread(std::move(ctx), stop.get_token());
    Run out{{}, *codes, service};
    if (!drop_receiver) {
      while (auto flag = rx.try_recv()) out.flags.push_back(*flag);
    }
    return out;
  }

  // The poller owns its client; this one hands the calls to the test's.
  class Forward final : public service_client::ZemkTransport {
   public:
    explicit Forward(ScriptedStatus& to) : to_(to) {}
    PostResult post(base::ByteView body, std::chrono::milliseconds timeout) override { return to_.post(body, timeout); }
    PostResult get(std::string_view path, std::chrono::milliseconds timeout) override { return to_.get(path, timeout); }

   private:
    // Only a reference: the maker callback, which lives in the poller's context, shares ownership
    // of the target for as long as the client exists.
    ScriptedStatus& to_;
  };

  // Hands out the scripted draws in order, then 0, which is the shortest wait. Each draw is
  // recorded so that a test can recompute the waits.
  std::uint64_t next_draw() {
    draws_used.push_back(draws.empty() ? 0 : draws.front());
    if (!draws.empty()) draws.pop_front();
    return draws_used.back();
  }

  base::ManualClock clock;
  std::deque<std::uint64_t> draws;
  std::vector<std::uint64_t> draws_used;
};

// Each case is a run of one poll, so even an offline answer has to be reported. 200 and 299 are
// the ends of the online range; 199 and 300 lie just outside it.
TEST_F(StatusPollerTest, OnlyA2xxStatusIsOnlineAndTheFirstPollIsAlwaysReported) {
  const std::pair<PostResult, bool> cases[] = {
      {status(200), true},  {status(299), true},  {status(204), true},
      {status(199), false}, {status(300), false}, {status(404), false},
      {status(503), false}, {failure(TransportCause::timeout), false},
      {failure(TransportCause::connect), false}, {failure(TransportCause::other), false},
  };
  for (const auto& [answer, online] : cases) {
    // The runs share one log, so it is emptied before each case.
    logging::clear_log();
    const std::string what = answer ? std::to_string(answer->status) : "failure";
    const Run r = run({answer});
    EXPECT_EQ(r.flags, std::vector<bool>{online}) << what;
    EXPECT_EQ(r.codes, std::vector<std::uint32_t>{online ? 1u : 0u}) << what;
    EXPECT_EQ(logged(), std::vector<std::string>{online ? "Connectivity: ZEMK ONLINE (GET /status)"
                                                         : "Connectivity: ZEMK offline (GET /status)"})
        << what;
  }
}

TEST_F(StatusPollerTest, OnlyChangesAreReportedAfterTheFirstPoll) {
  // Five polls, three reports: the second 200 repeats the first, and the timeout after the 503 is
  // still offline.
  const Run r = run({status(200), status(200), status(503), failure(TransportCause::timeout), status(204)});
  EXPECT_EQ(r.flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(r.codes, (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ(logged(), (std::vector<std::string>{"Connectivity: ZEMK ONLINE (GET /status)",
                                                "Connectivity: ZEMK offline (GET /status)",
                                                "Connectivity: ZEMK ONLINE (GET /status)"}));
  // All five polls were made, although two of them led to no report.
  EXPECT_EQ(r.service->paths, std::vector<std::string>(5, "/status"));
  EXPECT_EQ(r.service->timeouts, std::vector<std::chrono::milliseconds>(5, 5'000ms));
}

TEST_F(StatusPollerTest, PollsAreDrawnWaitsApartOnTheClock) {
  // One draw for each of the four gaps: the smallest, the largest, the midpoint and a small value.
  draws = {0, std::numeric_limits<std::uint64_t>::max(), std::uint64_t{1} << 63, 12345};
  const Run r = run({status(200), status(200), status(200), status(200), status(200)});
  const auto& times = r.service->times;
  ASSERT_EQ(times.size(), 5u);
  // The fifth poll also draws a wait before the stop is noticed, so there can be more draws than
  // gaps.
  ASSERT_GE(draws_used.size(), 4u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Exact equality holds although the wait is slept in slices, because the last slice is cut to
    // the time remaining.
    EXPECT_EQ(times[i] - times[i - 1], status_poll_wait(draws_used[i - 1])) << i;
  }
  EXPECT_EQ(times[1] - times[0], 15s);
  // The third draw, 2^63, makes u = 0.5, so the wait is 30 s x 0.75.
  EXPECT_EQ(times[3] - times[2], 22'500ms);
}

TEST(StatusPollWait, EveryWaitLiesInFifteenToThirtySeconds) {
  EXPECT_EQ(status_poll_wait(0), 15s);
  // 2047 is 2^11 - 1, the largest draw that the shift by 11 bits still turns into 0.
  EXPECT_EQ(status_poll_wait(2047), 15s);  // below the top 53 bits
  EXPECT_LT(status_poll_wait(std::numeric_limits<std::uint64_t>::max()), 30s);
  EXPECT_GT(status_poll_wait(std::numeric_limits<std::uint64_t>::max()), 29'999'999'990ns);
  // The fixed seed yields the same draws on each run, so the bounds below cannot fail by chance.
  std::mt19937_64 rng(7);
  // Starting from the opposite ends lets the first wait replace both values.
  std::chrono::nanoseconds low = 30s, high = 0s;
  for (int i = 0; i < 100'000; ++i) {
    const auto w = status_poll_wait(rng());
    low = std::min(low, w);
    high = std::max(high, w);
  }
  EXPECT_GE(low, 15s);
  EXPECT_LT(high, 30s);
  // The draws spread over the whole range.
  EXPECT_LT(low, 15'010ms);
  // Each 10 ms edge band is 1/1500 of the 15 s range, so about 67 of the 100,000 draws are
  // expected in it.
  EXPECT_GT(high, 29'990ms);
}

TEST_F(StatusPollerTest, WithoutAClientEveryPollIsOffline) {
  std::stop_source stop;
  auto [tx, rx] = base::channel<bool>();
  int polls = 0;
  PollerContext ctx{std::move(tx), nullptr,
                    []() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
                      return std::unexpected(std::string("no client"));
                    },
                    &clock, [&] {
                      // With no client there is no scripted answer to end the run. The poller
                      // draws once after each poll, so the draws count the polls and the third one
                      // stops it.
                      if (++polls == 3) stop.request_stop();
                      return std::uint64_t{0};
                    }};
  status_poll_thread(std::move(ctx), stop.get_token());
  EXPECT_EQ(polls, 3);
  // The fallback is the opposite of the expected flag, so an empty channel fails the check too.
  EXPECT_EQ(rx.try_recv().value_or(true), false);
  // The second and third polls were offline as well and therefore sent nothing.
  EXPECT_FALSE(rx.try_recv().has_value());
  EXPECT_EQ(logged(), std::vector<std::string>{"Connectivity: ZEMK offline (GET /status)"});
}

// A failed send must not end the loop or hold back the event codes, which still follow each
// change.
TEST_F(StatusPollerTest, KeepsPollingWhenTheUiThreadIsGone) {
  const Run r = run({status(200), status(500), status(200)}, /*drop_receiver=*/true);
  EXPECT_EQ(r.service->paths.size(), 3u);
  EXPECT_EQ(r.codes, (std::vector<std::uint32_t>{1, 0, 1}));
}

TEST_F(StatusPollerTest, GetsTheStatusPathThroughLibcurl) {
  base::testing::LoopbackHttpServer server({{200, base::Bytes{}}});
  std::stop_source stop;
  auto [tx, rx] = base::channel<bool>();
  // The URL has a path of its own, yet the request checked below is for /status at the root.
  const std::string url = server.url("/zemk");
  PollerContext ctx{std::move(tx), nullptr, [url] { return service_client::make_curl_transport(url); }, &clock, [&] {
                      // The first draw comes right after the first poll, so exactly one request
                      // reaches the server.
                      stop.request_stop();
                      return std::uint64_t{0};
                    }};
  status_poll_thread(std::move(ctx), stop.get_token());
  EXPECT_EQ(rx.try_recv().value_or(false), true);
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(seen[0].head.rfind("GET /status HTTP/1.1\r\n", 0), 0u) << seen[0].head;
}

TEST_F(StatusPollerTest, RunsOnItsOwnNamedThreadUntilStopped) {
  // Not connected to the poller's token, so the spent script cannot end this thread; only `stop`
  // below does.
  std::stop_source never;
  auto service = std::make_shared<ScriptedStatus>(clock, never, std::deque<PostResult>{status(200), status(200)});
  auto [tx, rx] = base::channel<bool>();
  {
    // This start function sets no clock, so the poller waits in real time: it polls at once, and
    // its next poll is at least 15 s away.
    StatusPoller poller = start_status_poller(
        std::move(tx), nullptr,
        [service]() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
          return std::make_unique<Forward>(*service);
        });
    // Blocks until the first poll has been reported, so the thread is known to be running before
    // it is stopped.
    EXPECT_EQ(rx.recv(), std::optional<bool>(true));
    // Cuts the wait within one sleep slice; leaving the block then joins the thread.
    poller.stop();
  }
  // The thread has ended: its sender is gone.
  EXPECT_FALSE(rx.recv().has_value());
  std::lock_guard lock(service->mu);
  ASSERT_FALSE(service->threads.empty());
  EXPECT_EQ(service->threads[0], "status-poll");
}

}  // namespace
}  // namespace qorvat::network::traverse
