#include "qorvat/network/zemk/relay/wss_pipe.hpp"

#include <atomic>
#include <functional>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "qorvat/network/zemk/relay/pipe_read.hpp"
#include "service_client/https_client.hpp"
#include "service_client/pipe_login.hpp"
#include "service_client/tls_connect.hpp"

namespace qorvat::network::zemk {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::seconds kConnectDeadline{10};

class WssConnection final : public PipeConnection, public std::enable_shared_from_this<WssConnection> {
 public:
  WssConnection(std::unique_ptr<service_client::TlsStream> tls, std::size_t max_message)
      : tls_(std::move(tls)), ws_(*tls_) {
    configure_pipe_stream(ws_, max_message);
  }

  websocket::stream<service_client::TlsStream&>& ws() { return ws_; }

  void read(std::function<void(PipeItem)> done) override {
    buffer_.clear();
    read_pipe_message(ws_, buffer_, shared_from_this(), [this] { capacity_.store(buffer_.capacity()); }, std::move(done));
  }

  std::size_t read_capacity() const override { return capacity_.load(); }

  void ping(std::function<void(std::expected<void, std::string>)> done) override {
    ws_.async_ping({}, [self = shared_from_this(), done = std::move(done)](error_code ec) {
      if (ec) {
        done(std::unexpected(ec.message()));
      } else {
        done({});
      }
    });
  }

  void on_control(std::function<void()> heard) override {
    ws_.control_callback([heard = std::move(heard)](websocket::frame_type, beast::string_view) { heard(); });
  }

  // Runs on the stream's own executor, which keeps the connection alive until
  // then; a second close finds it closed and does nothing.
  void close() override {
    asio::post(tls_->get_executor(), [self = shared_from_this()] { self->close_now(); });
  }

 private:
  void close_now() {
    if (closed_) return;
    closed_ = true;
    error_code ignored;
    beast::get_lowest_layer(*tls_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(*tls_).close();
  }

  std::unique_ptr<service_client::TlsStream> tls_;
  websocket::stream<service_client::TlsStream&> ws_;
  beast::flat_buffer buffer_;
  bool closed_ = false;
  std::atomic<std::size_t> capacity_{0};
};

// What a connection asks for: the request target (made anew for each
// connection) and the largest message it reads.
struct Socket {
  std::function<std::string()> request_target;
  std::size_t max_message = kMaxPipeMessageBytes;
};

class WssConnector final : public PipeConnector, public std::enable_shared_from_this<WssConnector> {
 public:
  WssConnector(asio::io_context& io, service_client::HttpsTarget target, Socket socket)
      : io_(io), target_(std::move(target)), socket_(std::move(socket)) {}

  asio::ssl::context& tls() { return tls_; }

  void connect(std::function<void(std::expected<std::shared_ptr<PipeConnection>, std::string>)> done) override {
    asio::co_spawn(io_, open(shared_from_this()), [done = std::move(done)](std::exception_ptr e, std::expected<std::shared_ptr<PipeConnection>, std::string> r) {
      if (e) r = std::unexpected(std::string("connect task failed"));
      done(std::move(r));
    });
  }

 private:
  // The connector stays alive while it connects.
  static asio::awaitable<std::expected<std::shared_ptr<PipeConnection>, std::string>> open(
      std::shared_ptr<WssConnector> self) {
    const auto deadline = std::chrono::steady_clock::now() + kConnectDeadline;
    auto tls = co_await service_client::open_tls_connection(self->tls_, self->target_, deadline);
    if (!tls) co_return std::unexpected(tls.error().detail);
    auto conn = std::make_shared<WssConnection>(std::move(*tls), self->socket_.max_message);
    const std::string target = self->socket_.request_target();
    const std::string host =
        self->target_.port == "443" ? self->target_.host : self->target_.host + ":" + self->target_.port;
    auto [ec] = co_await conn->ws().async_handshake(host, target, kTuple);
    if (ec) co_return std::unexpected("handshake: " + ec.message());
    beast::get_lowest_layer(conn->ws()).expires_never();
    co_return conn;
  }

  asio::io_context& io_;
  const service_client::HttpsTarget target_;
  const Socket socket_;
  asio::ssl::context tls_{asio::ssl::context::tls_client};
};

std::expected<std::shared_ptr<PipeConnector>, std::string> make_connector(asio::io_context& io,
                                                                          const service_client::ServiceConfig& config,
                                                                          Socket socket) {
  auto target = service_client::parse_https_url(config.base_url);
  if (!target) return std::unexpected(target.error());
  auto connector = std::make_shared<WssConnector>(io, std::move(*target), std::move(socket));
  if (auto tls = service_client::configure_client_tls(connector->tls(), config); !tls) {
    return std::unexpected(tls.error());
  }
  return connector;
}

}  // namespace

std::expected<std::shared_ptr<PipeConnector>, std::string> make_wss_pipe_connector(
    asio::io_context& io, const service_client::ServiceConfig& config, primitives::Ed25519KeyPair device,
    base::Clock& clock) {
  // Every connection logs in with a fresh proof.
  auto login = [device = std::move(device), &clock] {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(clock.wall_now().time_since_epoch()).count();
    return service_client::pipe_target(service_client::sign_pipe_login(device, now));
  };
  return make_connector(io, config, Socket{std::move(login), kMaxPipeMessageBytes});
}

std::expected<std::shared_ptr<PipeConnector>, std::string> make_wss_notice_connector(
    asio::io_context& io, const service_client::ServiceConfig& config) {
  return make_connector(io, config, Socket{[] { return std::string("/ws"); }, kMaxNoticeBytes});
}

}  // namespace qorvat::network::zemk
