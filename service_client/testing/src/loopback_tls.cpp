#include "service_client/testing/loopback_tls.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/thread.hpp"

namespace service_client::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The stream lives in this coroutine's frame, so a session may use its reference only until it
// finishes. A failed handshake ends here without running the session.
asio::awaitable<void> handshake_then(LoopbackTls::Socket socket, asio::ssl::context& tls,
                                     LoopbackTls::Session session) {
  LoopbackTls::Stream stream(std::move(socket), tls);
  auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, kTuple);
  if (ec) co_return;
  co_await session(stream);
}

}  // namespace

LoopbackTls::LoopbackTls(const ServerCertificate& certificate, std::uint16_t port) {
  tls_.use_certificate_chain(asio::buffer(certificate.certificate_pem));
  tls_.use_private_key(asio::buffer(certificate.key_pem), asio::ssl::context::pem);
  const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), port);
  acceptor_.open(local.protocol());
  // A fixed port is taken again at once after a restart.
  if (port != 0) acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(local);
  // Port 0 lets the system choose at bind, so the real number is read back.
  port_ = acceptor_.local_endpoint().port();
}

LoopbackTls::~LoopbackTls() { stop(); }

void LoopbackTls::serve(std::string thread_name, std::function<void(Socket)> on_accept) {
  acceptor_.listen();
  // Spawned before run() starts, which would otherwise find no work and return at once.
  asio::co_spawn(io_, accept_loop(std::move(on_accept)), asio::detached);
  thread_ = base::spawn_named(std::move(thread_name), [this] { io_.run(); });
}

void LoopbackTls::spawn_session(Socket socket, Session session) {
  asio::co_spawn(io_, handshake_then(std::move(socket), tls_, std::move(session)), asio::detached);
}

void LoopbackTls::stop() {
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

asio::awaitable<void> LoopbackTls::accept_loop(std::function<void(Socket)> on_accept) {
  for (;;) {
    auto [ec, socket] = co_await acceptor_.async_accept(kTuple);
    if (ec) co_return;
    on_accept(std::move(socket));
  }
}

}  // namespace service_client::testing
