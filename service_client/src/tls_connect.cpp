/*
 * Opens a verified TLS connection to an HTTPS target: look up the host, try its addresses in turn,
 * then shake hands. One absolute deadline spans all three steps, so time spent on one is lost to
 * the next. Failures come back as a cause plus a text naming the step. The TLS context has to be
 * given its certificate authorities by configure_client_tls beforehand, or the peer check has
 * nothing to check against.
 */
#include "service_client/tls_connect.hpp"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <charconv>
#include <tuple>

#include "base/close_on_exec.hpp"
#include "base/format.hpp"

namespace service_client {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Sorts errors by what a caller can tell the user. Anything not listed, such as a reset connection
// or a rejected certificate, counts as other.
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

// The endpoints of the target; a literal address needs no lookup.
asio::awaitable<std::expected<tcp::resolver::results_type, TransportFailure>> resolve(
    const HttpsTarget& target, std::chrono::steady_clock::time_point deadline) {
  auto ex = co_await asio::this_coro::executor;
  if (target.ip_literal) {
    // This overload throws on text that isn't an address, so ip_literal may be set only for hosts
    // that parse as one.
    const auto address = asio::ip::make_address(target.host);
    std::uint16_t port = 0;
    std::from_chars(target.port.data(), target.port.data() + target.port.size(), port);
    co_return tcp::resolver::results_type::create(tcp::endpoint(address, port), target.host, target.port);
  }
  // The lookup runs beside a timer that cancels it at the deadline.
  auto resolver = std::make_shared<tcp::resolver>(ex);
  asio::steady_timer timer(ex, deadline);
  timer.async_wait([resolver](const error_code& ec) {
    if (!ec) resolver->cancel();
  });
  auto [ec, results] = co_await resolver->async_resolve(target.host, target.port, kTuple);
  // cancel() returns how many waits it stopped. Zero means the timer had already fired, so an
  // aborted lookup was ended by the deadline and is reported as a timeout; with one wait stopped,
  // the abort came from elsewhere and keeps its own code.
  const bool expired = timer.cancel() == 0;
  if (ec) {
    if (expired && ec == asio::error::operation_aborted) ec = beast::error::timeout;
    co_return transport_failed(ec, "resolve");
  }
  co_return results;
}

}  // namespace

TransportFailure transport_failure(const error_code& ec, std::string_view step) {
  return TransportFailure{cause_of(ec), base::format("{}: {}", step, ec.message())};
}

std::expected<void, std::string> configure_client_tls(asio::ssl::context& tls, const ServiceConfig& config) {
  error_code ec;
  // Leaves TLS 1.2 and later.
  tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1,
                  ec);
  // Inline PEM wins over a file, and the system's authorities are used only when neither is set. A
  // configured authority therefore replaces the system's list rather than adding to it.
  if (!config.ca_pem.empty()) {
    tls.add_certificate_authority(asio::buffer(config.ca_pem), ec);
  } else if (!config.ca_file.empty()) {
    tls.load_verify_file(config.ca_file, ec);
  } else {
    tls.set_default_verify_paths(ec);
  }
  if (ec) return std::unexpected(base::format("certificate authorities: {}", ec.message()));
  return {};
}

// The returned stream still carries the deadline, so a caller that keeps using it must set a new
// expiry.
asio::awaitable<std::expected<std::unique_ptr<TlsStream>, TransportFailure>> open_tls_connection(
    asio::ssl::context& tls, const HttpsTarget& target, std::chrono::steady_clock::time_point deadline) {
  auto ex = co_await asio::this_coro::executor;
  auto endpoints = co_await resolve(target, deadline);
  if (!endpoints) co_return std::unexpected(endpoints.error());
  auto stream = std::make_unique<TlsStream>(ex, tls);
  // SNI carries host names, not addresses, so a literal target skips it.
  if (!target.ip_literal && !SSL_set_tlsext_host_name(stream->native_handle(), target.host.c_str())) {
    co_return std::unexpected(TransportFailure{TransportCause::other, "SNI could not be set"});
  }
  stream->set_verify_mode(asio::ssl::verify_peer);
  // verify_peer alone would accept any certificate from a known authority; this also ties it to
  // the target's name or address.
  stream->set_verify_callback(asio::ssl::host_name_verification(target.host));
  auto& tcp_stream = beast::get_lowest_layer(*stream);
  // Each attempt's socket is opened close-on-exec before it connects, so no
  // child started meanwhile inherits it.
  error_code connect_ec = asio::error::host_not_found;
  for (const auto& entry : *endpoints) {
    error_code ec;
    // Drops the socket of a failed attempt, since the next address may need another protocol, IPv4
    // after IPv6 for instance. The error is ignored: open() sets ec anew.
    tcp_stream.socket().close(ec);
    tcp_stream.socket().open(entry.endpoint().protocol(), ec);
    if (ec) {
      connect_ec = ec;
      continue;
    }
    base::set_close_on_exec(tcp_stream.socket().native_handle());
    tcp_stream.expires_at(deadline);
    std::tie(connect_ec) = co_await tcp_stream.async_connect(entry.endpoint(), kTuple);
    // A refused address leads on to the next one, and the last error is the one reported. A
    // timeout ends the loop, because the shared deadline has passed for the remaining addresses
    // too.
    if (!connect_ec || cause_of(connect_ec) == TransportCause::timeout) break;
  }
  if (connect_ec) co_return transport_failed(connect_ec, "connect");
  // The expiry set on the TCP layer in the loop limits the handshake as well.
  auto [hs_ec] = co_await stream->async_handshake(asio::ssl::stream_base::client, kTuple);
  if (hs_ec) co_return transport_failed(hs_ec, "handshake");
  co_return stream;
}

}  // namespace service_client
