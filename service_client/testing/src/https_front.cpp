/*
 * Serves an in-process ZemkTransport over loopback TLS and misbehaves on request. The constructor
 * binds the port and, unless it is to refuse, starts the I/O thread; each accepted socket is
 * counted, then held or given a session. A session reads requests in a loop, passes them to the
 * service and writes the replies until one side is done. The service and the upgrade handler are
 * called on the front's thread, and the service must outlive the front.
 */
#include "service_client/testing/https_front.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <thread>
#include <vector>

#include "service_client/testing/loopback_tls.hpp"

namespace service_client::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

}  // namespace

struct HttpsFront::Impl {
  Impl(ZemkTransport& service_, Mode mode_, const ServerCertificate& certificate, Upgrade upgrade_,
       std::uint16_t port)
      : service(service_), mode(mode_), upgrade(std::move(upgrade_)), server(certificate, port) {}

  ZemkTransport& service;
  const Mode mode;
  const Upgrade upgrade;
  // Atomic because the I/O thread counts while a test reads from its own thread.
  std::atomic<std::size_t> accepts{0};
  LoopbackTls server;
  std::vector<tcp::socket> held;  // silent mode's connections, closed before the server goes

  // The head promises the full length, so the client keeps waiting as bytes trickle in: a 40-byte
  // body takes about two seconds. This tells a limit on the whole reply from one on idle time.
  asio::awaitable<void> slow_reply(asio::ssl::stream<tcp::socket>& stream, const HttpReply& reply) {
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " OK\r\nContent-Type: " +
                             kZemkContentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\n\r\n";
    auto [head_ec, n] = co_await asio::async_write(stream, asio::buffer(head), kTuple);
    if (head_ec) co_return;
    asio::steady_timer timer(stream.get_executor());
    for (std::uint8_t byte : reply.body) {
      timer.expires_after(std::chrono::milliseconds(50));
      co_await timer.async_wait(kTuple);
      auto [ec, w] = co_await asio::async_write(stream, asio::buffer(&byte, 1), kTuple);
      if (ec) co_return;
    }
  }

  asio::awaitable<void> session(LoopbackTls::Stream& stream) {
    // Kept across requests, since one read may already take in the start of the next request.
    beast::flat_buffer buffer;
    for (;;) {
      // A parser handles a single message, so each round needs a new one.
      http::request_parser<http::vector_body<std::uint8_t>> parser;
      // Raises Beast's default limit for request bodies, 1 MiB, to 1 GiB.
      parser.body_limit(std::uint64_t{1} << 30);
      auto [read_ec, r] = co_await http::async_read(stream, buffer, parser, kTuple);
      if (read_ec) co_return;
      auto request = parser.release();
      // Without a handler, an upgrade request is served like an ordinary GET.
      if (upgrade && beast::websocket::is_upgrade(request)) {
        co_await upgrade(std::move(request), stream);
        co_return;
      }
      // The call blocks the I/O thread, so other connections wait until the service returns. A
      // service that keeps the default get() fails here, and the client sees its connection end
      // without a reply.
      auto reply = request.method() == http::verb::get
                       ? service.get(std::string_view(request.target().data(), request.target().size()),
                                     std::chrono::seconds(15))
                       : service.post(request.body(), std::chrono::seconds(15));
      if (!reply) co_return;  // the service's fault: the connection just ends
      if (mode == Mode::slow_body) {
        co_await slow_reply(stream, *reply);
        co_return;
      }
      http::response<http::vector_body<std::uint8_t>> res{static_cast<http::status>(reply->status), 11};
      res.set(http::field::content_type, kZemkContentType);
      res.keep_alive(request.keep_alive());
      res.body() = std::move(reply->body);
      // Derives Content-Length from the body, so it must come after the body is set.
      res.prepare_payload();
      auto [write_ec, w] = co_await http::async_write(stream, res, kTuple);
      if (write_ec || !request.keep_alive()) co_return;
    }
  }

  void accept(tcp::socket socket) {
    accepts.fetch_add(1);
    if (mode == Mode::silent) {
      // Letting the socket go would close it, and the client would see an error at once instead of
      // running into its timeout.
      held.push_back(std::move(socket));
      return;
    }
    server.spawn_session(std::move(socket), [this](LoopbackTls::Stream& stream) { return session(stream); });
  }
};

HttpsFront::HttpsFront(ZemkTransport& service, const ServerCertificate& certificate, Mode mode, Upgrade upgrade,
                       std::uint16_t port)
    : impl_(std::make_unique<Impl>(service, mode, certificate, std::move(upgrade), port)) {
  port_ = impl_->server.port();
  // In refuse mode the port stays bound and nothing listens: connections are refused.
  if (mode == Mode::refuse) return;
  // The lambda's raw pointer stays valid because Impl lives on the heap and the destructor stops
  // the thread before freeing it.
  impl_->server.serve("https-front", [impl = impl_.get()](tcp::socket socket) { impl->accept(std::move(socket)); });
}

// Joins the I/O thread while Impl is still whole; its sessions use the service, the mode and the
// upgrade handler.
HttpsFront::~HttpsFront() { impl_->server.stop(); }

std::string HttpsFront::url(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_);
}

std::size_t HttpsFront::accepts() const { return impl_->accepts.load(); }

}  // namespace service_client::testing
