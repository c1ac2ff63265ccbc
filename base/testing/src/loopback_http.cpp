#include "base/testing/loopback_http.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <filesystem>

namespace base::testing {
namespace {

// A guard against a hung test, not a wait: the client connects at once.
bool ready(int fd) {
  // One descriptor is polled, so 1 means ready; a timeout (0) and an error (-1) both count as not
  // ready.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 20'000) == 1;
}

}  // namespace

bool all_sockets_close_on_exec() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    struct stat st {};
    // A descriptor may have closed since it was listed, so a failed fstat is passed over like a
    // non-socket.
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) return false;
  }
  return true;
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<std::pair<int, Bytes>> replies) : replies_(std::move(replies)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so parallel tests do not collide; getsockname reads
  // back which one.
  addr.sin_port = 0;
  EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::listen(fd_, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because serve() uses the listening socket and the replies. Clients may connect
  // before it runs, as the socket already listens.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Joined before the listening socket is closed, since the thread still polls and accepts on it.
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> LoopbackHttpServer::finish() {
  if (thread_.joinable()) thread_.join();
  return seen_;
}

void LoopbackHttpServer::serve() {
  for (const auto& [status, body] : replies_) {
    if (!ready(fd_)) return;
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    SeenRequest req;
    // Checked while the connection is open, so that a client in this same process still has its
    // socket in the list.
    req.sockets_close_on_exec = all_sockets_close_on_exec();
    std::string data;
    char buf[4096];
    // npos means the head is not complete yet; afterwards this is the full request length in
    // bytes.
    std::size_t want = std::string::npos;
    while (true) {
      const auto head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos && want == std::string::npos) {
        req.head = data.substr(0, head_end);
        std::string lower = req.head;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const auto cl = lower.find("content-length:");
        // The header name with its colon is 15 characters, and stoul skips the space after it. A
        // 50-byte head with a length of 10 gives 50 + 4 + 10 = 64. Without the header the request
        // ends at the blank line.
        want = head_end + 4 + (cl == std::string::npos ? 0 : std::stoul(lower.substr(cl + 15)));
      }
      if (want != std::string::npos && data.size() >= want) break;
      if (!ready(c)) break;
      const auto n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<std::size_t>(n));
    }
    // A request cut short by a timeout or a close keeps an empty body, but is still recorded and
    // answered.
    if (want != std::string::npos && data.size() >= want) {
      req.body.assign(data.begin() + static_cast<std::ptrdiff_t>(req.head.size() + 4), data.end());
    }
    seen_.push_back(std::move(req));
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/octet-stream\r\n" +
                      "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    out.append(body.begin(), body.end());
    std::size_t sent = 0;
    while (sent < out.size()) {
      // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE that
      // would end the test process. send may take part of the data, hence the loop.
      const auto n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(c);
  }
}

}  // namespace base::testing
