/*
 * Collects whole TCP payloads on a background thread for tests to inspect. The socket is bound and
 * listening before the thread starts, so a client can connect as soon as open returns. The thread
 * polls the listening socket together with a pipe, and the destructor writes to that pipe to end
 * the loop before joining. Received payloads are shared under the mutex, and the condition
 * variable wakes waiting tests.
 */
#include "qorvat/network/pt/testing/tcp_listener.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::pt::testing {

namespace {
// Reads errno, so it has to be called straight after the call that failed.
std::string error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

std::expected<std::unique_ptr<TcpListener>, std::string> TcpListener::open(std::uint16_t port) {
  base::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(error_text("socket"));
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::unexpected(error_text("bind"));
  if (::listen(fd.get(), 16) != 0) return std::unexpected(error_text("listen"));
  // With port 0 the kernel picks the port, so the real number is read back from the socket.
  socklen_t len = sizeof a;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
  return std::unique_ptr<TcpListener>(new TcpListener(std::move(fd), ntohs(a.sin_port)));
}

TcpListener::TcpListener(base::UniqueFd fd, std::uint16_t port) : fd_(std::move(fd)), port_(port) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) == 0) {
    wake_read_.reset(p[0]);
    wake_write_.reset(p[1]);
  }
  // Started last, because run() uses the descriptors set up above.
  thread_ = std::thread([this] { run(); });
}

TcpListener::~TcpListener() {
  const char c = 0;
  (void)!::write(wake_write_.get(), &c, 1);
  thread_.join();
}

void TcpListener::run() {
  for (;;) {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before accept, so a stop request wins over a connection that is also waiting.
    if (fds[1].revents) return;
    base::UniqueFd conn(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn) continue;
    base::Bytes payload;
    std::uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::read(conn.get(), buf, sizeof buf);
      if (n > 0) {
        payload.insert(payload.end(), buf, buf + n);
        // The cap is tested after the append, so a stored payload can exceed kMaxTransferBytes by
        // up to one read.
        if (payload.size() > kMaxTransferBytes) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    // Taken after the connection has been read to its end, so a slow sender never blocks
    // received() or wait_for().
    std::lock_guard lock(mu_);
    received_.push_back(std::move(payload));
    cv_.notify_all();
  }
}

std::vector<base::Bytes> TcpListener::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

bool TcpListener::wait_for(std::size_t n, int seconds) const {
  std::unique_lock lock(mu_);
  // The predicate is tested before sleeping and after each wake-up, so payloads already in count,
  // and a timeout returns its final value.
  return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return received_.size() >= n; });
}

std::expected<void, std::string> tcp_send_blocking(base::ByteView payload, const SocketAddr& to) {
  namespace ip = boost::asio::ip;
  boost::asio::io_context io;
  ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(ip::tcp::endpoint(udp::to_endpoint(to.normalized()).address(), to.port), ec);
  if (ec) return std::unexpected("connect: " + ec.message());
  // Loops until the whole buffer is written. Closing the socket on return then marks the end of
  // the payload for the reader.
  boost::asio::write(socket, boost::asio::buffer(payload.data(), payload.size()), ec);
  if (ec) return std::unexpected("write: " + ec.message());
  return {};
}

}  // namespace qorvat::network::pt::testing
