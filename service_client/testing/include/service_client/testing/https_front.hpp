#pragma once
// An HTTPS front for tests: a Beast server on 127.0.0.1 (an ephemeral port)
// that hands every POST body to an in-process service and sends its reply back
// over real TLS, keeping connections open between requests; a GET goes to the
// service's get() with its path. It counts the
// connections it accepts, and can stand for a broken server. A request to
// upgrade to a WebSocket goes to the upgrade handler when one is given.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/vector_body.hpp>

#include "service_client/testing/loopback_tls.hpp"
#include "service_client/testing/test_ca.hpp"
#include "service_client/transport.hpp"

namespace service_client::testing {

class HttpsFront {
 public:
  enum class Mode : std::uint8_t {
    serve,      // answers every request
    refuse,     // the port is closed: connections are refused
    silent,     // accepts connections and never answers, not even the handshake
    slow_body,  // sends the reply's head, then its body a byte every 50 ms
  };

  using Request = boost::beast::http::request<boost::beast::http::vector_body<std::uint8_t>>;
  // Takes over the connection of a WebSocket upgrade request (on the front's thread).
  using Upgrade = std::function<boost::asio::awaitable<void>(Request request, LoopbackTls::Stream& stream)>;

  // On `port`, or an ephemeral one for 0.
  HttpsFront(ZemkTransport& service, const ServerCertificate& certificate, Mode mode = Mode::serve,
             Upgrade upgrade = {}, std::uint16_t port = 0);
  ~HttpsFront();
  HttpsFront(const HttpsFront&) = delete;
  HttpsFront& operator=(const HttpsFront&) = delete;

  std::uint16_t port() const { return port_; }
  // "https://HOST:PORT" for the host name the client should use.
  std::string url(const std::string& host = "127.0.0.1") const;
  // TCP connections accepted so far.
  std::size_t accepts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

}  // namespace service_client::testing
