#pragma once
// The plumbing of the TLS servers tests run on 127.0.0.1: the server's TLS
// context from a test certificate, an acceptor on an ephemeral port and the
// thread that runs their I/O. What a server says on a connection is its own.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "service_client/testing/test_ca.hpp"

namespace service_client::testing {

// The completion token of the test servers' coroutines: the error code comes back with the result.
inline constexpr auto kTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

class LoopbackTls {
 public:
  using Socket = boost::asio::ip::tcp::socket;
  using Stream = boost::asio::ssl::stream<Socket>;
  using Session = std::function<boost::asio::awaitable<void>(Stream&)>;

  // Loads the certificate and binds the acceptor (to `port`, or an ephemeral
  // one for 0; a port in use throws); connections are refused until serve().
  explicit LoopbackTls(const ServerCertificate& certificate, std::uint16_t port = 0);
  ~LoopbackTls();
  LoopbackTls(const LoopbackTls&) = delete;
  LoopbackTls& operator=(const LoopbackTls&) = delete;

  std::uint16_t port() const { return port_; }
  // Listens, and hands every accepted connection to `on_accept` on the I/O
  // thread, which is named `thread_name`.
  void serve(std::string thread_name, std::function<void(Socket)> on_accept);
  // Runs `session` on the connection once its TLS handshake succeeded; from
  // `on_accept`.
  void spawn_session(Socket socket, Session session);
  // Stops the I/O and joins its thread. An owner calls it before the members
  // its sessions use go; the sockets it holds go after it, before this.
  void stop();

 private:
  boost::asio::awaitable<void> accept_loop(std::function<void(Socket)> on_accept);

  // Destroyed in reverse: the context with the sessions it holds, then TLS.
  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace service_client::testing
