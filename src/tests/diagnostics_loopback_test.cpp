// The upload through libcurl against a small HTTP server on the loopback
// interface: the real transport, no outside network.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "qorvat/diagnostics/diagnostics_upload.hpp"
#include "qxd/orven_time.hpp"
#include "upload_testing.hpp"

namespace qorvat::diagnostics {
namespace {

using namespace qorvat::testing;

// One request as the server read it: head is the text before the blank line, without the blank
// line itself. A request cut off early is still recorded, with an empty body.
struct SeenRequest {
  std::string head;
  base::Bytes body;
  bool sockets_close_on_exec = false;  // every socket of the process, the client's included
};

// Walks the process's open descriptors through /proc, so it needs Linux. Entries that are not
// sockets, or that were closed before fstat reached them, are passed over; one socket without the
// flag makes the answer false.
bool all_sockets_close_on_exec() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) return false;
  }
  return true;
}

// Serves one scripted (status, body) per connection, then stops.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::vector<std::pair<int, base::Bytes>> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below for url().
    addr.sin_port = 0;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, in the constructor body: the socket already listens, so a client may connect
    // at once, and seen_, declared after thread_, already exists when serve() uses it.
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // The join comes before the close because serve() still uses fd_. After finish() the thread is
    // no longer joinable and this is skipped.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/zemk"; }
  // Waits for the server to have served its replies; the requests it saw.
  std::vector<SeenRequest> finish() {
    // serve() fills seen_ without a lock, so it may be read only once the thread has ended. Call
    // this after the client has made its requests, or it blocks until the poll times out.
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  // A guard against a hung test, not a wait: the client connects at once.
  static bool ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    // False after 20 seconds without input, or on a poll error. A closed peer counts as ready, and
    // the read that follows then returns 0.
    return ::poll(&p, 1, 20'000) == 1;
  }

  void serve() {
    for (const auto& [status, body] : replies_) {
      if (!ready(fd_)) return;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      SeenRequest req;
      // Taken while the client still waits for its reply, so its end of the connection is open in
      // this same process and gets checked too.
      req.sockets_close_on_exec = all_sockets_close_on_exec();
      std::string data;
      char buf[4096];
      // The full request length, head and body; npos until the head has arrived whole.
      std::size_t want = std::string::npos;
      while (true) {
        const auto head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos && want == std::string::npos) {
          req.head = data.substr(0, head_end);
          std::string lower = req.head;
          // Header names are case-insensitive, so the search runs on a lowered copy and req.head
          // keeps the original case.
          for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          const auto cl = lower.find("content-length:");
          // The 15 skips "content-length:" and the 4 is the blank line's "\r\n\r\n". A 200-byte
          // head announcing 100 bytes gives 304; without the header the body counts as empty.
          want = head_end + 4 + (cl == std::string::npos ? 0 : std::stoul(lower.substr(cl + 15)));
        }
        // Tested before reading, since a request that is already complete would leave the next
        // read waiting for bytes that never come.
        if (want != std::string::npos && data.size() >= want) break;
        if (!ready(c)) break;
        const auto n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
      }
      if (want != std::string::npos && data.size() >= want) {
        req.body.assign(data.begin() + static_cast<std::ptrdiff_t>(req.head.size() + 4), data.end());
      }
      seen_.push_back(std::move(req));
      std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/octet-stream\r\n" +
                        "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      out.append(body.begin(), body.end());
      std::size_t sent = 0;
      while (sent < out.size()) {
        // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error return instead of a SIGPIPE that would end the test process.
        const auto n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(c);
    }
  }

  std::vector<std::pair<int, base::Bytes>> replies_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::vector<SeenRequest> seen_;
};

TEST(DiagnosticsLoopback, UploadRetriesOnceAfterAStampRefusal) {
  base::ManualClock clock;
  network::TimeBase time_base(clock);
  // The manual clock stands still, so the server's time is exactly seven seconds ahead and the
  // retry's stamp can be compared for equality.
  const std::int64_t server_now = qxd::OrvenTime::now(clock) + 7 * qxd::OrvenTime::ticks_per_second;
  const base::Bytes refusal = error_reply("stale", "server_now=" + std::to_string(server_now));
  LoopbackServer server({{401, refusal}, {200, base::Bytes{}}});
  auto [tx, rx] = base::channel<DiagnosticOutcome>();
  DiagnosticUpload up(std::move(tx));
  up.signer = make_signer(0x19);
  up.log_seed = base::Secret<32>();
  DiagnosticUploadEnv env = diagnostic_upload_env(server.url());
  env.time_base = &time_base;
  env.clock = &clock;
  const base::Bytes log(64 * 1024, 0x6C);
  env.read_log = [log] { return std::optional<base::Bytes>(log); };
  // The join makes the outcome available to try_recv, which does not wait, and keeps the upload
  // from outliving the clock and time base it points to.
  spawn_diagnostic_upload(std::move(up), std::move(env)).join();
  const auto outcome = rx.try_recv();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(*outcome) << outcome->error();
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 2u);
  auto stamp_of = [](const SeenRequest& r) {
    const auto section = first_section(r.body);
    const auto* v = field_value(section, "timestamp");
    // A missing timestamp becomes 0, which fails the comparison with server_now.
    return v ? qxd::OrvenTime::from_value(*v)->as_e6() : 0;
  };
  EXPECT_EQ(stamp_of(seen[1]), server_now);
  EXPECT_NE(stamp_of(seen[0]), stamp_of(seen[1]));
  EXPECT_EQ(first_section(seen[1].body).fields.size(), 5u);
}

TEST(DiagnosticsLoopback, RequestsArriveAsPostedDocuments) {
  base::ManualClock clock;
  network::TimeBase time_base(clock);
  LoopbackServer server({{503, base::Bytes{}}});
  auto [tx, rx] = base::channel<DiagnosticOutcome>();
  DiagnosticUpload up(std::move(tx));
  up.signer = make_signer(0x19);
  DiagnosticUploadEnv env = diagnostic_upload_env(server.url());
  env.time_base = &time_base;
  env.clock = &clock;
  env.read_log = [] { return std::optional<base::Bytes>(base::Bytes(100, 1)); };
  submit_diagnostic_log(std::move(up), std::move(env));
  const auto outcome = rx.try_recv();
  ASSERT_TRUE(outcome.has_value());
  // The outer optional says that an outcome was reported, the inner value whether the upload
  // succeeded; here a failure must be reported.
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error(), "Server error: transport 503");
  const auto seen = server.finish();
  ASSERT_EQ(seen.size(), 1u);
  // rfind from position 0 can match only at the start, so this is a prefix test on the request
  // line.
  EXPECT_EQ(seen[0].head.rfind("POST /zemk HTTP/1.1", 0), 0u) << seen[0].head;
  EXPECT_NE(seen[0].head.find("Content-Type: application/octet-stream"), std::string::npos);
  EXPECT_EQ(first_section(seen[0].body).name, "log_put");
  EXPECT_TRUE(seen[0].sockets_close_on_exec);
}

}  // namespace
}  // namespace qorvat::diagnostics
