#include "service_client/testing/https_front.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <thread>
#include <vector>

#include "base/fatal.hpp"
#include "base/thread.hpp"

namespace service_client::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

}  // namespace

struct HttpsFront::Impl {
  Impl(ZemkTransport& service_, Mode mode_) : service(service_), mode(mode_), acceptor(io) {}

  ZemkTransport& service;
  const Mode mode;
  // Destroyed in reverse: sockets, then the context with the sessions it holds, then TLS.
  asio::ssl::context tls{asio::ssl::context::tls_server};
  asio::io_context io;
  tcp::acceptor acceptor;
  std::atomic<std::size_t> accepts{0};
  std::vector<tcp::socket> held;  // silent mode's connections
  std::thread thread;

  asio::awaitable<void> slow_reply(asio::ssl::stream<tcp::socket>& stream, const HttpReply& reply) {
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " OK\r\nContent-Type: " +
                             kZemkContentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\n\r\n";
    auto [head_ec, n] = co_await asio::async_write(stream, asio::buffer(head), kTuple);
    if (head_ec) co_return;
    asio::steady_timer timer(io);
    for (std::uint8_t byte : reply.body) {
      timer.expires_after(std::chrono::milliseconds(50));
      co_await timer.async_wait(kTuple);
      auto [ec, w] = co_await asio::async_write(stream, asio::buffer(&byte, 1), kTuple);
      if (ec) co_return;
    }
  }

  asio::awaitable<void> session(tcp::socket socket) {
    asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
    auto [hs_ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, kTuple);
    if (hs_ec) co_return;
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::vector_body<std::uint8_t>> parser;
      parser.body_limit(std::uint64_t{1} << 30);
      auto [read_ec, r] = co_await http::async_read(stream, buffer, parser, kTuple);
      if (read_ec) co_return;
      auto request = parser.release();
      const base::Bytes& body = request.body();
      auto reply = service.post(body, std::chrono::seconds(15));
      if (!reply) co_return;  // the service's fault: the connection just ends
      if (mode == Mode::slow_body) {
        co_await slow_reply(stream, *reply);
        co_return;
      }
      http::response<http::vector_body<std::uint8_t>> res{static_cast<http::status>(reply->status), 11};
      res.set(http::field::content_type, kZemkContentType);
      res.keep_alive(request.keep_alive());
      res.body() = std::move(reply->body);
      res.prepare_payload();
      auto [write_ec, w] = co_await http::async_write(stream, res, kTuple);
      if (write_ec || !request.keep_alive()) co_return;
    }
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(kTuple);
      if (ec) co_return;
      accepts.fetch_add(1);
      if (mode == Mode::silent) {
        held.push_back(std::move(socket));
        continue;
      }
      asio::co_spawn(io, session(std::move(socket)), asio::detached);
    }
  }
};

HttpsFront::HttpsFront(ZemkTransport& service, const ServerCertificate& certificate, Mode mode)
    : impl_(std::make_unique<Impl>(service, mode)) {
  impl_->tls.use_certificate_chain(asio::buffer(certificate.certificate_pem));
  impl_->tls.use_private_key(asio::buffer(certificate.key_pem), asio::ssl::context::pem);
  const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(local.protocol());
  impl_->acceptor.bind(local);
  port_ = impl_->acceptor.local_endpoint().port();
  if (mode == Mode::refuse) {
    // Bound and closed: nothing listens on the port.
    impl_->acceptor.close();
    return;
  }
  impl_->acceptor.listen();
  asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
  impl_->thread = base::spawn_named("https-front", [this] { impl_->io.run(); });
}

HttpsFront::~HttpsFront() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string HttpsFront::url(const std::string& host) const {
  return "https://" + host + ":" + std::to_string(port_);
}

std::size_t HttpsFront::accepts() const { return impl_->accepts.load(); }

}  // namespace service_client::testing
