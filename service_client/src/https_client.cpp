#include "service_client/https_client.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <mutex>
#include <vector>

#include "base/format.hpp"
#include "service_client/tls_connect.hpp"

namespace service_client {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using Stream = TlsStream;

struct State {
  State(asio::io_context& io_, ServiceConfig config_, HttpsTarget target_)
      : io(io_), config(std::move(config_)), target(std::move(target_)), tls(asio::ssl::context::tls_client) {}

  asio::io_context& io;
  const ServiceConfig config;
  const HttpsTarget target;
  asio::ssl::context tls;

  std::mutex mu;
  std::vector<std::unique_ptr<Stream>> idle;

  std::unique_ptr<Stream> take_idle() {
    std::lock_guard lock(mu);
    if (idle.empty()) return nullptr;
    auto s = std::move(idle.back());
    idle.pop_back();
    return s;
  }
  void put_idle(std::unique_ptr<Stream> s) {
    std::lock_guard lock(mu);
    idle.push_back(std::move(s));
  }
};

struct Exchange {
  PostResult result;
  bool keep_alive = false;
  bool nothing_back = false;  // the connection ended before any reply byte
};

asio::awaitable<Exchange> exchange(State& s, Stream& stream, const base::Bytes& body,
                                   std::chrono::steady_clock::time_point deadline) {
  beast::get_lowest_layer(stream).expires_at(deadline);
  http::request<http::span_body<const std::uint8_t>> req{http::verb::post, "/", 11};
  req.set(http::field::host, s.target.host);
  req.set(http::field::content_type, kZemkContentType);
  req.body() = {body.data(), body.size()};
  req.prepare_payload();
  auto [write_ec, written] = co_await http::async_write(stream, req, kTuple);
  if (write_ec) {
    co_return Exchange{transport_failed(write_ec, "send"), false,
                       write_ec == asio::error::broken_pipe || write_ec == asio::error::connection_reset};
  }
  beast::flat_buffer buffer;
  http::response_parser<http::vector_body<std::uint8_t>> parser;
  parser.body_limit(s.config.max_reply_bytes);
  auto [read_ec, read] = co_await http::async_read(stream, buffer, parser, kTuple);
  if (read_ec == http::error::body_limit) {
    co_return Exchange{std::unexpected(TransportFailure{
        TransportCause::other, base::format("reply body past {} bytes", s.config.max_reply_bytes)})};
  }
  if (read_ec) {
    const bool nothing = read == 0 && (read_ec == http::error::end_of_stream || read_ec == asio::error::eof ||
                                       read_ec == asio::ssl::error::stream_truncated ||
                                       read_ec == asio::error::connection_reset);
    co_return Exchange{transport_failed(read_ec, "read"), false, nothing};
  }
  auto res = parser.release();
  HttpReply reply;
  reply.status = static_cast<std::uint16_t>(res.result_int());
  reply.body = std::move(res.body());
  co_return Exchange{std::move(reply), res.keep_alive(), false};
}

asio::awaitable<PostResult> run(std::shared_ptr<State> s, base::Bytes body, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + request_deadline(timeout, s->config.async_timeout);
  // An idle connection first; when the server has closed it before any reply
  // came back, once more on a new one.
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<Stream> stream = attempt == 0 ? s->take_idle() : nullptr;
    const bool reused = stream != nullptr;
    if (!stream) {
      auto opened = co_await open_tls_connection(s->tls, s->target, deadline);
      if (!opened) co_return std::unexpected(opened.error());
      stream = std::move(*opened);
    }
    Exchange ex = co_await exchange(*s, *stream, body, deadline);
    if (!ex.result && reused && ex.nothing_back && attempt == 0) continue;
    if (ex.result && ex.keep_alive) {
      beast::get_lowest_layer(*stream).expires_never();
      s->put_idle(std::move(stream));
    }
    co_return std::move(ex.result);
  }
}

class HttpsClient final : public AsyncZemkTransport {
 public:
  explicit HttpsClient(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void async_post(base::Bytes body, std::chrono::milliseconds timeout, Done done) override {
    asio::co_spawn(asio::make_strand(state_->io), run(state_, std::move(body), timeout),
                   [done = std::move(done)](std::exception_ptr e, PostResult result) mutable {
                     if (e) result = std::unexpected(TransportFailure{TransportCause::other, "request task failed"});
                     done(std::move(result));
                   });
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

std::expected<HttpsTarget, std::string> parse_https_url(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (!url.starts_with(scheme)) return std::unexpected(base::format("not an https URL: {}", url));
  std::string_view rest = url.substr(scheme.size());
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty() || rest.find_first_of("/?#@") != std::string_view::npos) {
    return std::unexpected(base::format("a base URL is a host and port alone: {}", url));
  }
  HttpsTarget t;
  std::string_view host = rest;
  std::string_view port = "443";
  if (rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::unexpected(base::format("unclosed IPv6 address: {}", url));
    host = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected(base::format("bad port: {}", url));
      port = after.substr(1);
    }
  } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (host.empty() || port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 ||
      value > 65535) {
    return std::unexpected(base::format("bad host or port: {}", url));
  }
  t.host = std::string(host);
  t.port = std::string(port);
  error_code addr_ec;
  asio::ip::make_address(t.host, addr_ec);
  t.ip_literal = !addr_ec;
  return t;
}

std::expected<std::unique_ptr<AsyncZemkTransport>, std::string> make_https_client(asio::io_context& io,
                                                                                 const ServiceConfig& config) {
  auto target = parse_https_url(config.base_url);
  if (!target) return std::unexpected(target.error());
  auto state = std::make_shared<State>(io, config, std::move(*target));
  if (auto tls = configure_client_tls(state->tls, config); !tls) return std::unexpected(tls.error());
  return std::make_unique<HttpsClient>(std::move(state));
}

}  // namespace service_client
