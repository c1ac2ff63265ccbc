#include "service_client/https_client.hpp"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <mutex>
#include <vector>

#include "base/format.hpp"

namespace service_client {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using Stream = asio::ssl::stream<beast::tcp_stream>;

TransportCause cause_of(const error_code& ec) {
  if (ec == beast::error::timeout || ec == asio::error::timed_out) return TransportCause::timeout;
  if (ec == asio::error::connection_refused || ec == asio::error::host_unreachable ||
      ec == asio::error::network_unreachable || ec == asio::error::host_not_found ||
      ec == asio::error::host_not_found_try_again || ec == asio::error::no_data ||
      ec == asio::error::address_family_not_supported) {
    return TransportCause::connect;
  }
  return TransportCause::other;
}

std::unexpected<TransportFailure> failed(const error_code& ec, std::string_view step) {
  return std::unexpected(TransportFailure{cause_of(ec), base::format("{}: {}", step, ec.message())});
}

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

// The endpoints of the target; a literal address needs no lookup.
asio::awaitable<std::expected<tcp::resolver::results_type, TransportFailure>> resolve(
    State& s, std::chrono::steady_clock::time_point deadline) {
  auto ex = co_await asio::this_coro::executor;
  if (s.target.ip_literal) {
    const auto address = asio::ip::make_address(s.target.host);
    std::uint16_t port = 0;
    std::from_chars(s.target.port.data(), s.target.port.data() + s.target.port.size(), port);
    co_return tcp::resolver::results_type::create(tcp::endpoint(address, port), s.target.host, s.target.port);
  }
  // The lookup runs beside a timer that cancels it at the deadline.
  auto resolver = std::make_shared<tcp::resolver>(ex);
  asio::steady_timer timer(ex, deadline);
  timer.async_wait([resolver](const error_code& ec) {
    if (!ec) resolver->cancel();
  });
  auto [ec, results] = co_await resolver->async_resolve(s.target.host, s.target.port, kTuple);
  const bool expired = timer.cancel() == 0;
  if (ec) {
    if (expired && ec == asio::error::operation_aborted) ec = beast::error::timeout;
    co_return failed(ec, "resolve");
  }
  co_return results;
}

asio::awaitable<std::expected<std::unique_ptr<Stream>, TransportFailure>> open_connection(
    State& s, std::chrono::steady_clock::time_point deadline) {
  auto ex = co_await asio::this_coro::executor;
  auto endpoints = co_await resolve(s, deadline);
  if (!endpoints) co_return std::unexpected(endpoints.error());
  auto stream = std::make_unique<Stream>(ex, s.tls);
  if (!s.target.ip_literal && !SSL_set_tlsext_host_name(stream->native_handle(), s.target.host.c_str())) {
    co_return std::unexpected(TransportFailure{TransportCause::other, "SNI could not be set"});
  }
  stream->set_verify_mode(asio::ssl::verify_peer);
  stream->set_verify_callback(asio::ssl::host_name_verification(s.target.host));
  auto& tcp_stream = beast::get_lowest_layer(*stream);
  tcp_stream.expires_at(deadline);
  auto [connect_ec, endpoint] = co_await tcp_stream.async_connect(*endpoints, kTuple);
  if (connect_ec) co_return failed(connect_ec, "connect");
  auto [hs_ec] = co_await stream->async_handshake(asio::ssl::stream_base::client, kTuple);
  if (hs_ec) co_return failed(hs_ec, "handshake");
  co_return stream;
}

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
    co_return Exchange{failed(write_ec, "send"), false,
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
    co_return Exchange{failed(read_ec, "read"), false, nothing};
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
      auto opened = co_await open_connection(*s, deadline);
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
  error_code ec;
  state->tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1,
                         ec);
  if (!config.ca_pem.empty()) {
    state->tls.add_certificate_authority(asio::buffer(config.ca_pem), ec);
  } else if (!config.ca_file.empty()) {
    state->tls.load_verify_file(config.ca_file, ec);
  } else {
    state->tls.set_default_verify_paths(ec);
  }
  if (ec) return std::unexpected(base::format("certificate authorities: {}", ec.message()));
  return std::make_unique<HttpsClient>(std::move(state));
}

}  // namespace service_client
